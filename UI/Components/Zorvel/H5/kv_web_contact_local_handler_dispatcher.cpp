/*
 * Turns the container's local operations into calls on a `WebContainerWindows`, either the one
 * handed to the constructor or the one installed for the whole process. An operation first
 * resolves these windows and does nothing when there are none. Reply and forward then look for a
 * window already held under their key and open a new one only when there is none, so repeating the
 * action on one mail does not stack up windows. The other operations open theirs directly.
 */
#include "UI/Components/Zorvel/H5/kv_web_contact_local_handler_dispatcher.h"

#include "Infrastructure/Category/kvm_localized.h"

namespace zorvel {

namespace {

std::shared_ptr<WebContainerWindows>& installedWindows() {
    static std::shared_ptr<WebContainerWindows> windows;
    return windows;
}

constexpr int kReplyAction = 3;
constexpr int kReplyAllAction = 4;
constexpr int kForwardAction = 5;

}  // namespace

std::shared_ptr<WebContainerWindows> webContainerWindows() { return installedWindows(); }

void setWebContainerWindows(std::shared_ptr<WebContainerWindows> windows) { installedWindows() = std::move(windows); }

KVWebContactLocalHanlderDispatcher::KVWebContactLocalHanlderDispatcher(std::shared_ptr<WebContainerWindows> windows)
    : windows_(std::move(windows)) {}

std::shared_ptr<WebContainerWindows> KVWebContactLocalHanlderDispatcher::windows() const {
    // The installed windows are looked up per operation, so a handler made before they are set
    // still finds them later.
    return windows_ ? windows_ : webContainerWindows();
}

QString KVWebContactLocalHanlderDispatcher::windowKey(int action, const QString& itemID) {
    // The action is part of the key, so one mail can have a reply and a forward open together:
    // item "a7" gives "3:a7" and "5:a7". The id is filled in last, so a percent sign inside it is
    // left alone.
    return QStringLiteral("%1:%2").arg(action).arg(itemID);
}

void KVWebContactLocalHanlderDispatcher::ReplayMail(const WANMail& mail, bool replyAll) {
    auto windows = this->windows();
    if (mail.isNull() || !windows) return;
    const QString key = windowKey(replyAll ? kReplyAllAction : kReplyAction, mail.itemID());
    if (windows->bringToFront(key)) return;
    windows->openReplyWindow(mail, replyAll, key);
}

void KVWebContactLocalHanlderDispatcher::ForwardMail(const WANMail& mail) {
    auto windows = this->windows();
    if (mail.isNull() || !windows) return;
    const QString key = windowKey(kForwardAction, mail.itemID());
    if (windows->bringToFront(key)) return;
    windows->openForwardWindow(mail, key);
}

void KVWebContactLocalHanlderDispatcher::WriteMail(const WANAttendee& attendee) {
    auto windows = this->windows();
    if (!windows) return;
    // A null attendee still opens a compose window, with no recipient filled in.
    windows->openComposeWindow(attendee.isNull() ? QString() : attendee.email(),
                               attendee.isNull() ? QString() : attendee.name());
}

void KVWebContactLocalHanlderDispatcher::ViewMail(const WANMail& mail) {
    auto windows = this->windows();
    if (mail.isNull() || !windows) return;
    windows->showMail(mail);
}

void KVWebContactLocalHanlderDispatcher::EditContact(const WANContact& contact) {
    auto windows = this->windows();
    if (!windows) return;
    windows->showContactEditor(contact, kvm::localized(QStringLiteral("contact.edit")));
}

void KVWebContactLocalHanlderDispatcher::AddContact() {
    auto windows = this->windows();
    if (!windows) return;
    windows->showContactEditor(WANContact(), kvm::localized(QStringLiteral("contact.create")));
}

void KVWebContactLocalHanlderDispatcher::CreateContact() { AddContact(); }

}  // namespace zorvel
