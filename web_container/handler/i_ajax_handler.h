// The contract of every web-page request handler.
//
// The web-container module (and the compose bridge) keep one handler object
// per (module, method) entry of their handler table and call it on the
// thread that delivered the page's request, the interface's main thread.
// Every slot returns at once; a handler that reads the database or waits for
// the service moves that work to a worker thread and answers later.
//
// A handler answers through the answer function, which it may call more
// than once (once per event of a live list). Work it posts elsewhere holds
// the handler weakly and is dropped once the handler is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace wan {

class Account;

// Writes one answer value to the page (as JSON text).
using AjaxAnswer = std::function<void(const json11::Json& answer)>;

// Shares itself once, here, rather than each handler class deriving from
// `std::enable_shared_from_this` of its own type: one base of it per object
// (a second would leave one of them unset), and `weakSelf` hands each
// handler its own type.
class IAjaxHandler : public std::enable_shared_from_this<IAjaxHandler> {
public:
    explicit IAjaxHandler(std::shared_ptr<Account> account) : account_(std::move(account)) {}
    virtual ~IAjaxHandler() = default;

    IAjaxHandler(const IAjaxHandler&) = delete;
    IAjaxHandler& operator=(const IAjaxHandler&) = delete;

    // An ordinary request (type 0, or type 1 when IsEventRequest is false).
    virtual void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) = 0;
    // A registered request: `event` is the parameters' "quib_event", the
    // identifier the one `unregisterModel` later names. Nothing by default.
    virtual void InterpectAjax(int32_t& type, const std::string& method, const json11::Json& params,
                               const std::string& event, const std::string& identifier, AjaxAnswer answer);
    // Whether this handler takes the request; a refusal sends it to the web
    // mail's open API instead.
    virtual bool AcceptRequest(const json11::Json& params);
    // Whether a type-1 request takes the event form. By default only for
    // types other than 1, so that a handler keeping the default never sees
    // the event form.
    virtual bool IsEventRequest(int32_t& type, const json11::Json& params);
    // Ends the live answers registered under the identifier. Nothing by
    // default.
    virtual void unregisterModel(const std::string& identifier);

    const std::shared_ptr<Account>& account() const { return account_; }

protected:
    template <class Self>
    std::weak_ptr<Self> weakSelf() {
        return std::static_pointer_cast<Self>(shared_from_this());
    }
    // The handler's own serial worker thread, made on first use (on the
    // caller's thread, the only one that asks). Empty when the platform
    // gave no thread factory.
    const std::shared_ptr<zorvel_gen::PlatformThread>& workerThread(const char* name);

private:
    const std::shared_ptr<Account> account_;
    std::shared_ptr<zorvel_gen::PlatformThread> worker_;
};

using AjaxHandlerPtr = std::shared_ptr<IAjaxHandler>;

}  // namespace wan
