/*
 * Creates reader windows for the mail list and hands them back as plain QObjects, filled but not
 * yet shown; showWindow later turns such an object back into a widget and raises it. A null mail
 * or session gives nullptr and no window.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reading_windows.h"

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"
#include "bridge/mail/wan_mail_module.h"

namespace kvm {

namespace {

DetachedReaderWindow* makeWindow() {
    auto* window = new DetachedReaderWindow();
    addDetachedWindow(window);
    window->setCoverShown(false);
    return window;
}

}  // namespace

QObject* DetachedReadingWindows::controllerForSession(const WANSession& session) {
    if (session.isNull()) return nullptr;
    DetachedReaderWindow* window = makeWindow();
    window->showSession(session);
    return window;
}

// With showSession set, mode 0 and a session ID, the conversation is opened; in mode 1 the mail
// opens alone.
QObject* DetachedReadingWindows::controllerForMail(const WANMail& mail, bool showSession) {
    if (mail.isNull()) return nullptr;
    const bool conversations = !mailShowMode_ || mailShowMode_() == 0;
    if (showSession && conversations && !mail.sessionID().isEmpty()) {
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        // Without a module or an account the session stays default-constructed. A null session
        // falls through to the single mail, so a failed lookup still opens something.
        const WANSession session =
            module && account ? module->readSession(*account, mail.sessionID()) : WANSession();
        if (!session.isNull()) return controllerForSession(session);
    }
    DetachedReaderWindow* window = makeWindow();
    window->showMail(mail);
    return window;
}

void DetachedReadingWindows::showWindow(QObject* controller) {
    // The cast gives null for a null pointer or a non-widget, so a nullptr from the functions
    // above can be passed in.
    auto* window = qobject_cast<QWidget*>(controller);
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

void DetachedReadingWindows::bringToFront(QObject* controller) { showWindow(controller); }

}  // namespace kvm
