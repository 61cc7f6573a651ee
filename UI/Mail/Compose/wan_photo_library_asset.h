// An asset without content: every text empty, no data, size 0, not
// embedded. No screen makes one; it answers for a picture of the desktop's
// photo library that has not been exported to a file.
#pragma once

#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"

namespace zorvel {

class WANPhotoLibraryAsset final : public WANAsset {
public:
    QString localUrl() const override { return {}; }
    QString thumbnailUrl() const override { return {}; }
    QString resourceName() const override { return {}; }
    qint64 byteSize() const override { return 0; }
    QByteArray contentData() const override { return {}; }
    QString localPath() const override { return {}; }
};

}  // namespace zorvel
