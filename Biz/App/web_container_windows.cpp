/*
 * Turns the requests of web pages into compose and reading windows. Replies and forwards share one
 * path that shows the window and then registers it under the caller's key, which is where a later
 * request to bring it forward looks it up. The collaborators may be missing, and a request that
 * needs a missing one opens nothing.
 */
#include "Biz/App/web_container_windows.h"

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

ProgramWebContainerWindows::ProgramWebContainerWindows(std::shared_ptr<kvm::SessionComposeWindows> compose,
                                                       std::shared_ptr<kvm::SessionReadingWindows> reading,
                                                       ComposeTo composeTo)
    : compose_(std::move(compose)), reading_(std::move(reading)), composeTo_(std::move(composeTo)) {}

// Answers false when no window is registered under the key or there are no compose windows.
bool ProgramWebContainerWindows::bringToFront(const QString& key) {
    QObject* open = biz::DissociateWindowManager::shared().windowControllerWithBizKey(key);
    if (!open || !compose_) return false;
    compose_->bringToFront(open);
    return true;
}

// Does not look the key up itself, so a caller that wants to reuse an open window has to try
// `bringToFront` first.
void ProgramWebContainerWindows::openKept(const QString& key, kvm::SessionComposeWindows::Kind kind,
                                          const WANMail& mail) {
    if (!compose_ || mail.isNull()) return;
    QObject* controller = compose_->controllerFor(kind, mail);
    // Without a controller nothing is registered, so the key stays free for another try.
    if (!controller) return;
    compose_->showWindow(controller);
    biz::DissociateWindowManager::shared().addWindowController(controller, key);
}

void ProgramWebContainerWindows::openReplyWindow(const WANMail& mail, bool replyAll, const QString& key) {
    openKept(key, replyAll ? kvm::SessionComposeWindows::Kind::ReplyAll : kvm::SessionComposeWindows::Kind::Reply,
             mail);
}

void ProgramWebContainerWindows::openForwardWindow(const WANMail& mail, const QString& key) {
    openKept(key, kvm::SessionComposeWindows::Kind::Forward, mail);
}

void ProgramWebContainerWindows::openComposeWindow(const QString& email, const QString& name) {
    if (composeTo_) composeTo_(email, name);
}

void ProgramWebContainerWindows::showMail(const WANMail& mail) {
    if (mail.isNull() || !reading_) return;
    // Under no key: each request shows the mail in a window of its own.
    if (QObject* controller = reading_->controllerForMail(mail, false)) reading_->showWindow(controller);
}

void ProgramWebContainerWindows::showContactEditor(const WANContact& contact, const QString& title) {
    // Read at each request, so the program may set the editor after construction.
    if (contactEditor) {
        contactEditor(contact, title);
        return;
    }
    if (!editorMissingLogged_) {
        // Never reset, so the error is logged at most once for each object, however often pages
        // ask.
        editorMissingLogged_ = true;
        zorvel::Logger::error("web container: the contact editor is not available");
    }
}
