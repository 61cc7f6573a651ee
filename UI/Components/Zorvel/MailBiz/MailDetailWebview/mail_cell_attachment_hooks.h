// Where a mail cell sends the attachments it opens itself rather than
// leaving them to its attachment list: an attached mail (".eml") opens in a
// reader window of its own, a big attachment's download address in the
// desktop's browser. Hooks, so that the program installs its reader window
// and tests a recorder. GUI thread.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace kvm {

struct MailCellAttachmentHooks {
    // The attached mail `attachmentId` (named `fileName`) of the mail
    // `mailItemId`, in a reader window of its own.
    std::function<void(const QString& mailItemId, const QString& attachmentId, const QString& fileName)> openEml;
    // A big attachment's download address; only web addresses reach the
    // browser.
    std::function<void(const QUrl& url)> openDownloadUrl;
};

const MailCellAttachmentHooks& mailCellAttachmentHooks();
// Installs hooks; an empty member keeps the default (no reader window yet:
// the request is logged; the browser through the mail link dispatch).
void setMailCellAttachmentHooks(MailCellAttachmentHooks hooks);

}  // namespace kvm
