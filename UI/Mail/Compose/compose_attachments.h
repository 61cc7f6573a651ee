// What the compose window hands the attachment list: assets made from chosen
// files, and the core's face of an asset. GUI thread.
#pragma once

#include <QString>
#include <memory>

#include "UI/Mail/Compose/compose_views.h"
#include "driver/zorvel_gen/asset.h"

namespace compose {

// What the attachment list answers for a big attachment while no cloud
// drive is there (the alert then gives no size advice).
inline constexpr const char* kBigAttachmentsUnavailable = "big attachments not available";
bool isBigAttachmentUnavailableMessage(const QString& message);

// A file on disk (`embedded`: an image put into the body).
AssetPtr makePlainFileAsset(const QString& path, bool embedded);
// The asset as the core reads it; its values are taken now.
std::shared_ptr<zorvel_gen::Asset> toCoreAsset(const AssetPtr& asset);

}  // namespace compose
