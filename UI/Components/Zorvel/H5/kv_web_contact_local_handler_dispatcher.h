// The native side of the web container's local operations: when a page of
// the container asks for something only the desktop can do, the module
// calls this handler on the GUI thread and it opens the window.
//
// The windows themselves belong to other screens (compose, the reading
// window, the contact editor) and the application shell's detached-window
// manager; they are reached through `WebContainerWindows`, which the
// program sets once at start-up.
#pragma once

#include <QString>
#include <memory>

#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_mail.h"
#include "bridge/web_container/wan_web_callbacks.h"

namespace zorvel {

class WebContainerWindows {
public:
    virtual ~WebContainerWindows() = default;
    // The detached-window manager: brings the window held under `key` to the
    // front; false when it holds none.
    virtual bool bringToFront(const QString& key) = 0;
    // A new reply (or reply-all) or forward compose window for the mail,
    // shown and held under `key`.
    virtual void openReplyWindow(const WANMail& mail, bool replyAll, const QString& key) = 0;
    virtual void openForwardWindow(const WANMail& mail, const QString& key) = 0;
    // A new compose window to one recipient, held under no key.
    virtual void openComposeWindow(const QString& email, const QString& name) = 0;
    // The mail in a reading window shown as a popover.
    virtual void showMail(const WANMail& mail) = 0;
    // The contact editor for the contact (a null one: a new contact).
    virtual void showContactEditor(const WANContact& contact, const QString& title) = 0;
};

// The windows the program installed (none until then). GUI thread.
std::shared_ptr<WebContainerWindows> webContainerWindows();
void setWebContainerWindows(std::shared_ptr<WebContainerWindows> windows);

class KVWebContactLocalHanlderDispatcher final : public WANLocalOperationHandler {
public:
    // Without `windows`, the ones installed when an operation comes.
    explicit KVWebContactLocalHanlderDispatcher(std::shared_ptr<WebContainerWindows> windows = nullptr);

    // A null mail opens nothing.
    void ReplayMail(const WANMail& mail, bool replyAll) override;
    void ForwardMail(const WANMail& mail) override;
    void WriteMail(const WANAttendee& attendee) override;
    void ViewMail(const WANMail& mail) override;
    void EditContact(const WANContact& contact) override;
    void AddContact() override;
    void CreateContact() override;

    // The detached-window key of a reply (3), reply-all (4) or forward (5).
    static QString windowKey(int action, const QString& itemID);

private:
    std::shared_ptr<WebContainerWindows> windows() const;

    std::shared_ptr<WebContainerWindows> windows_;
};

}  // namespace zorvel
