// The compose page's side of the core: the object behind the bundled
// compose page shown in a web view, and the compose window's delegate it
// tells about sends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "web_container/zorvel_gen/ajax_callback.h"

namespace zorvel_gen {

class AttachmentsUI;

// Implemented by the desktop interface's compose window.
class WebComposeDelegate {
public:
    virtual ~WebComposeDelegate() = default;
    // The page is about to send or save an item: called on the thread of
    // the page's request (the interface's main thread), before the request
    // is passed on.
    virtual void beforeSend() = 0;
    // A save the compose page asked for has ended; called on "main".
    virtual void composeDone() = 0;
};

class WebCompose {
public:
    virtual ~WebCompose() = default;

    // A new compose object for the signed-in account of the address, every
    // call a fresh one with fresh attachment lists and handlers. Without
    // such an account it answers every request {"code": 400, "msg": "no
    // account"} and has no attachment lists.
    static std::shared_ptr<WebCompose> GetWebCompose(const std::string& email, int32_t type);

    // Every operation is called on the interface's main thread.
    virtual void AddDelegate(const std::shared_ptr<WebComposeDelegate>& delegate) = 0;
    // The mail's attachment list.
    virtual std::shared_ptr<AttachmentsUI> attachmentManager() = 0;
    // The list of a signature being edited; empty until editing was first
    // switched on, kept when it is switched off.
    virtual std::shared_ptr<AttachmentsUI> signatureAttachmentManager() = 0;
    virtual bool isSignatureEditing() = 0;
    virtual void setSignatureEditing(bool editing) = 0;
    // "email", "loginEmail", "displayName", "defaultSenderEmail",
    // "avatarAddr" and "aliases" (a JSON array text) of the account.
    virtual std::map<std::string, std::string> GetUserProfile() = 0;
    // One page request; the callback gets exactly one answer text.
    virtual void AjaxRequest(const std::string& module, const std::string& method, const std::string& data,
                             const std::shared_ptr<AjaxCallback>& callback) = 0;
};

}  // namespace zorvel_gen
