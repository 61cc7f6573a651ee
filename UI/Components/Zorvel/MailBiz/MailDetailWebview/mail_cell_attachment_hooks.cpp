#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_attachment_hooks.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace kvm {

namespace {

MailCellAttachmentHooks defaultHooks() {
    MailCellAttachmentHooks hooks;
    hooks.openEml = [](const QString& mailItemId, const QString& attachmentId, const QString&) {
        zorvel::Logger::info("mail cell: no reader window for attachment " + attachmentId.toStdString() + " of " +
                             mailItemId.toStdString());
    };
    hooks.openDownloadUrl = [](const QUrl& url) { openMailWebLink(url); };
    return hooks;
}

MailCellAttachmentHooks& hooksStore() {
    static MailCellAttachmentHooks hooks = defaultHooks();
    return hooks;
}

}  // namespace

const MailCellAttachmentHooks& mailCellAttachmentHooks() { return hooksStore(); }

void setMailCellAttachmentHooks(MailCellAttachmentHooks hooks) {
    MailCellAttachmentHooks fallback = defaultHooks();
    if (!hooks.openEml) hooks.openEml = std::move(fallback.openEml);
    if (!hooks.openDownloadUrl) hooks.openDownloadUrl = std::move(fallback.openDownloadUrl);
    hooksStore() = std::move(hooks);
}

}  // namespace kvm
