#include "UI/Components/Zorvel/H5/kv_web_contact_local_handler_dispatcher.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "bridge/records/wan_attendee.h"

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
    return windows_ ? windows_ : webContainerWindows();
}

QString KVWebContactLocalHanlderDispatcher::windowKey(int action, const QString& itemID) {
    return QStringLiteral("%1:%2").arg(action).arg(itemID);
}

void KVWebContactLocalHanlderDispatcher::ReplayMail(const std::shared_ptr<wan::Mail>& mail, bool replyAll) {
    auto windows = this->windows();
    if (!mail || !windows) return;
    const WANMail row(mail);
    const QString key = windowKey(replyAll ? kReplyAllAction : kReplyAction, row.itemID());
    if (windows->bringToFront(key)) return;
    windows->openReplyWindow(row, replyAll, key);
}

void KVWebContactLocalHanlderDispatcher::ForwardMail(const std::shared_ptr<wan::Mail>& mail) {
    auto windows = this->windows();
    if (!mail || !windows) return;
    const WANMail row(mail);
    const QString key = windowKey(kForwardAction, row.itemID());
    if (windows->bringToFront(key)) return;
    windows->openForwardWindow(row, key);
}

void KVWebContactLocalHanlderDispatcher::WriteMail(const std::shared_ptr<wan::Attendee>& attendee) {
    auto windows = this->windows();
    if (!windows) return;
    const WANAttendee recipient = attendee ? WANAttendee(attendee) : WANAttendee();
    windows->openComposeWindow(attendee ? recipient.email() : QString(), attendee ? recipient.name() : QString());
}

void KVWebContactLocalHanlderDispatcher::ViewMail(const std::shared_ptr<wan::Mail>& mail) {
    auto windows = this->windows();
    if (!mail || !windows) return;
    windows->showMail(WANMail(mail));
}

void KVWebContactLocalHanlderDispatcher::EditContact(const std::shared_ptr<wan::Contact>& contact) {
    auto windows = this->windows();
    if (!windows) return;
    windows->showContactEditor(contact ? WANContact(contact) : WANContact(), kvm::localized(QStringLiteral("contact.edit")));
}

void KVWebContactLocalHanlderDispatcher::AddContact() {
    auto windows = this->windows();
    if (!windows) return;
    windows->showContactEditor(WANContact(), kvm::localized(QStringLiteral("contact.create")));
}

void KVWebContactLocalHanlderDispatcher::CreateContact() { AddContact(); }

}  // namespace zorvel
