/*
 * Connects the attachment, signature and avatar classes to the mail-common kit by handing it
 * makers and providers. The makers are lambdas, so a file module or signature list is built when
 * the kit asks for one, not during installation. `InstallMailCommonKit` comes last, once these
 * hooks are in place.
 */
#include "src/mail_common/file/attachments_kit.h"

#include <memory>

#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/root/avatar_download.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/signature/signature_sync_entity.h"
#include "src/mail_common/signature/signatures.h"

namespace wan {

namespace {

// Adapts the preview service to the avatar provider interface. The account selects the cached
// builder and is passed again because the address method takes its server from its argument.
class PreviewAvatarURLs final : public AvatarURLProvider {
public:
    std::string GetAvatarURL(const std::string& accountEmail, const std::string& email, int32_t avatarSpec,
                             int32_t quality) override {
        return PreviewService::CreateForAccount(accountEmail)->GetAvatarURL(accountEmail, email, avatarSpec, quality);
    }
};

}  // namespace

void InstallAttachmentsKit() {
    CommonBizFactory::SetFileModuleMaker([](const std::shared_ptr<SDKContext>& context) {
        auto module = std::make_shared<FileModule>(context);
        // Protocol 0 is also the fallback in `FileModule::GetSyncAgent`, so this factory serves
        // each protocol that has none of its own.
        module->RegisterSyncAgentFactory(0, std::make_shared<QuenrakAttachmentSyncAgentFactory>());
        return std::static_pointer_cast<BaseObject>(module);
    });
    // The registry does not own its factories: this one lives as long as
    // the process.
    static auto* signatureEntities = new SignatureSyncEntityFactory();
    CommonBizFactory::SetSignatureEntityFactory(signatureEntities);
    MailRoot::SetSignaturesMaker([](const std::shared_ptr<Account>& account) {
        auto signatures = std::make_shared<Signatures>(account);
        // Runs before the list is handed out, so the receiver gets it already initialised.
        signatures->Init();
        return std::static_pointer_cast<zorvel_gen::Signatures>(signatures);
    });
    AvatarDownload::SetDefaultAvatarURLProvider(std::make_shared<PreviewAvatarURLs>());
    InstallMailCommonKit();
}

}  // namespace wan
