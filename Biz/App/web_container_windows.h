// The windows the web container's pages open through their local
// operations (reply, reply all, forward, write to someone, read a mail,
// edit a contact): the program's compose and reading windows. A reply,
// reply all or forward is kept by the detached-window manager under the
// operation's key, so that asking again brings the open one to the front;
// writing to someone and reading a mail open a new window each time.
//
// The contact editor is the contacts screens': the program gives it as
// `contactEditor`; without one, asking for it is answered "not available"
// (logged once).
// GUI thread.
#pragma once

#include <functional>
#include <memory>

#include "UI/Components/Zorvel/H5/kv_web_contact_local_handler_dispatcher.h"
#include "UI/Mail/Session/session_windows.h"

class ProgramWebContainerWindows final : public zorvel::WebContainerWindows {
public:
    using ContactEditor = std::function<void(const WANContact& contact, const QString& title)>;
    using ComposeTo = std::function<void(const QString& email, const QString& name)>;

    ProgramWebContainerWindows(std::shared_ptr<kvm::SessionComposeWindows> compose,
                               std::shared_ptr<kvm::SessionReadingWindows> reading, ComposeTo composeTo);

    // Shows the contact editor (the contacts screens').
    ContactEditor contactEditor;

    bool bringToFront(const QString& key) override;
    void openReplyWindow(const WANMail& mail, bool replyAll, const QString& key) override;
    void openForwardWindow(const WANMail& mail, const QString& key) override;
    void openComposeWindow(const QString& email, const QString& name) override;
    void showMail(const WANMail& mail) override;
    void showContactEditor(const WANContact& contact, const QString& title) override;

private:
    void openKept(const QString& key, kvm::SessionComposeWindows::Kind kind, const WANMail& mail);

    const std::shared_ptr<kvm::SessionComposeWindows> compose_;
    const std::shared_ptr<kvm::SessionReadingWindows> reading_;
    const ComposeTo composeTo_;
    bool editorMissingLogged_ = false;
};
