#include "UI/Mail/Session/session_mail_rules.h"

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

namespace {

qint64 askFolderModule(qint32 type) {
    auto module = WANFolderModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account) return -1;
    const WANFolder folder = module->getFolderWithType(*account, type);
    return folder.isNull() ? -1 : static_cast<qint64>(folder.rid());
}

FolderRidLookup& installedLookup() {
    static FolderRidLookup lookup;
    return lookup;
}

bool liesIn(const WANMail& mail, qint32 type) {
    if (mail.isNull()) return false;
    const qint64 rid = ridWithFolderType(type);
    return rid >= 0 && static_cast<qint64>(mail.folderRID()) == rid;
}

}  // namespace

qint64 ridWithFolderType(qint32 type) {
    const FolderRidLookup& lookup = installedLookup();
    return lookup ? lookup(type) : askFolderModule(type);
}

void setFolderRidLookup(FolderRidLookup lookup) { installedLookup() = std::move(lookup); }

quint64 flagTypeFromTags(const QStringList& tags) { return tags.contains(QStringLiteral("1")) ? 1 : 0; }

bool mailIsDraft(const WANMail& mail) { return liesIn(mail, kFolderTypeDrafts); }

bool mailIsOutbox(const WANMail& mail) { return liesIn(mail, kFolderTypeOutbox); }

bool mailHasRedFlag(const WANMail& mail) {
    if (mail.isNull()) return false;
    const QStringList tags = mail.tags();
    return !tags.isEmpty() && flagTypeFromTags(tags) == 1;
}

}  // namespace kvm
