// An avatar image manager for the contact screens' tests: it knows the
// pictures of some addresses in memory and holds the other loads until the
// test answers them.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <map>
#include <memory>

#include "UI/Components/Common/wan_web_image_manager.h"

namespace kvm {

inline QImage filled(QColor color) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

class NoOperation final : public WANImageLoadOperation {
public:
    void cancel() override {}
};

// Knows a picture in memory for one address and loads another's later.
class PictureManager final : public WANWebImageManager {
public:
    bool hasImageDownloader() const override { return true; }
    void useSharedAvatarDownloader() override {}
    QImage memCachedImageForParam(const AvatarDownloadParam& param) override { return memory.value(param.email); }
    std::shared_ptr<WANImageLoadOperation> downloadImageWithParam(const AvatarDownloadParam& param, unsigned,
                                                                  Completion completed) override {
        asked.push_back(param.email);
        pending[param.email] = std::move(completed);
        return std::make_shared<NoOperation>();
    }
    QHash<QString, QImage> memory;
    QStringList asked;
    std::map<QString, Completion> pending;
};

}  // namespace kvm
