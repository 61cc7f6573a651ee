/*
 * Runs one EML import as a small state machine between a view and a set of replaceable functions.
 * The default set forwards to the mail module for the first account; MailEmlImport adds the state:
 * running_ while an answer is awaited, then either mail_ or failed_. Answers may arrive after the
 * owner is gone, so the callbacks test a weak pointer to alive_ before they use the object.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_eml_import.h"

#include <QCoreApplication>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/mail/wan_mail_module.h"

namespace kvm {

MailEmlImportEnvironment defaultMailEmlImportEnvironment(const MailEmlSource& source) {
    MailEmlImportEnvironment e;
    // A slot shared by both closures: start puts the module's handle in it and cancel reads it
    // later. Cancelling before a start finds it empty and does nothing.
    auto running = std::make_shared<std::shared_ptr<WANICancel>>();
    e.cancel = [running] {
        if (*running) (*running)->cancel();
    };
    e.start = [source, running](std::function<void(const WANMail&)> done, std::function<void()> failed) {
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) {
            failed();
            return;
        }
        // The module answers on the GUI thread, to the application object
        // (the import's owner checks that it is still there).
        auto fail = [failed](const WANError&) { failed(); };
        // A source with both a file path and attachment ids is imported as the file, since
        // isAttachment() looks only at filePath.
        if (source.isAttachment()) {
            *running = module->importAttachmentEML(*account, source.attachmentName, source.attachmentId,
                                                   source.mailId, QCoreApplication::instance(), std::move(done),
                                                   std::move(fail));
        } else {
            *running = module->importFileEML(*account, source.filePath, QCoreApplication::instance(),
                                             std::move(done), std::move(fail));
        }
    };
    e.deleteLocalMail = [](const WANMail& mail) {
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (module && account) module->localDeleteMails({mail}, *account);
    };
    return e;
}

MailEmlImport::MailEmlImport(MailEmlImportView& view, MailEmlImportEnvironment environment)
    : view_(view), environment_(std::move(environment)) {}

MailEmlImport::~MailEmlImport() {
    *alive_ = false;
    // At most one of these two steps applies, because running_ is cleared before mail_ is set;
    // after a failure neither does.
    if (running_ && environment_.cancel) environment_.cancel();
    if (mail_ && environment_.deleteLocalMail) environment_.deleteLocalMail(*mail_);
}

QString MailEmlImport::failureText() { return localized(QStringLiteral("mail.eml.import.failed")); }

void MailEmlImport::start() {
    // A repeated call does nothing while an import runs or once its mail is held; after a failure
    // it starts a new attempt.
    if (running_ || mail_) return;
    // Set before the environment is called, because the default start can report failure from
    // inside that call, and an answer is ignored while running_ is false.
    running_ = true;
    failed_ = false;
    view_.setCoverShown(true);
    const std::weak_ptr<bool> alive = alive_;
    // A mail converted after the import went (its cancel came too late) is
    // nobody's: it goes at once instead of staying in the database.
    auto done = [this, alive, deleteLocalMail = environment_.deleteLocalMail](const WANMail& mail) {
        if (alive.expired()) {
            if (!mail.isNull() && deleteLocalMail) deleteLocalMail(mail);
            return;
        }
        if (!running_) return;
        running_ = false;
        view_.setCoverShown(false);
        if (mail.isNull()) {
            failed_ = true;
            view_.showFailure(failureText());
            return;
        }
        // Kept so that the destructor can delete the temporary mail.
        mail_ = mail;
        view_.showMail(mail);
    };
    auto failed = [this, alive] {
        if (alive.expired() || !running_) return;
        running_ = false;
        failed_ = true;
        // A cover left up would show a spinner for ever over an empty pane.
        view_.setCoverShown(false);
        view_.showFailure(failureText());
    };
    // An environment without a start function takes the ordinary failure path, so the cover just
    // raised comes down again.
    if (!environment_.start) {
        failed();
        return;
    }
    environment_.start(std::move(done), std::move(failed));
}

}  // namespace kvm
