// What the compose window hands the attachment list: assets made from chosen
// files, and the core's face of an asset. GUI thread.
#pragma once

#include <QString>
#include <memory>

#include "UI/Mail/Compose/compose_views.h"
#include "driver/zorvel_gen/asset.h"
#include "bridge/presenters/wan_attachments_ui.h"
#include "presenters/zorvel_gen/attachments_ui.h"

namespace compose {

// What the attachment list answers for a big attachment while no cloud
// drive is there (the alert then gives no size advice).
inline constexpr const char* kBigAttachmentsUnavailable = "big attachments not available";
bool isBigAttachmentUnavailableMessage(const QString& message);
// The most the ordinary attachments of a mail may hold in all, as the
// attachment list counts them (50 MiB).
inline constexpr qint64 kMaxAttachmentBytes = 52428800;

// A file on disk (`embedded`: an image put into the body).
AssetPtr makePlainFileAsset(const QString& path, bool embedded);
// The asset as the core reads it; its values are taken now.
std::shared_ptr<zorvel_gen::Asset> toCoreAsset(const AssetPtr& asset);

}  // namespace compose

#include <functional>

#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"

namespace zorvel_gen {
class Signature;
}  // namespace zorvel_gen

namespace compose {

// Serves the pictures of the presenter's current signature to the editor's
// inline-image requests: "cid:" and a resource's content id. A picture
// already downloaded answers at once with its file; one not yet downloaded
// is saved to its own path first and answers when that ends (a failure
// with the core's code). Answers reach `post`, which moves them to the GUI
// thread; none reaches a provider that is gone.
class SignatureImageProvider final : public zorvel::KVMInlineImageProvider {
public:
    SignatureImageProvider(std::function<std::shared_ptr<zorvel_gen::Signature>()> currentSignature,
                           std::function<void(std::function<void()>)> post);
    ~SignatureImageProvider() override;

    bool canProvide(const QString& contentId) override;
    void doDownload(const QString& contentId, Success success, Failure failure) override;

private:
    std::function<std::shared_ptr<zorvel_gen::Signature>()> currentSignature_;
    std::function<void(std::function<void()>)> post_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace compose
