/*
 * Keeps one process-wide set of hooks for opening attached mails and download addresses. The set
 * is built with defaults at first use and replaced as a whole by the setter.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_attachment_hooks.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"

namespace kvm {

namespace {

MailCellAttachmentHooks defaultHooks() {
    MailCellAttachmentHooks hooks;
    // An attached mail opens imported, in a reading window of its own.
    hooks.openEml = &DetachedReaderWindow::openEmlAttachment;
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
    // Gaps are filled from fresh defaults, not from the hooks installed before, so callers may
    // invoke either member without testing it.
    if (!hooks.openEml) hooks.openEml = std::move(fallback.openEml);
    if (!hooks.openDownloadUrl) hooks.openDownloadUrl = std::move(fallback.openDownloadUrl);
    hooksStore() = std::move(hooks);
}

}  // namespace kvm
