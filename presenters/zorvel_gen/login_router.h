// The generated interface of the login router, as the presenters call it:
// the server configuration of an address's domain, the login with such a
// configuration and the logout of an account. The router itself belongs to
// the external-mailbox kit; until that kit puts one in its slot of the SDK
// root, `GetInstance` hands out a stand-in that knows only the service's
// own login (presenters/root/interim_login_router.h).
//
// Every callback is called once, on the thread on which the router (or the
// account module it hands the work to) finishes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/skeleton/zorvel_gen/account_module.h"

namespace wan {
class Account;
}

namespace zorvel_gen {

// A domain's mail-server configuration. `proto` 0 is the service's own
// login; `authType` 1 marks a domain that logs in by OAuth.
struct ServerConfig {
    int32_t proto = 0;
    int32_t authType = 0;
    int32_t mailProvider = 8;
    std::string incomingServer;
    std::string outgoingServer;
    int32_t incomingServerPort = 0;
    int32_t outgoingServerPort = 0;
    bool incomingServerSsl = false;
    bool outgoingServerSsl = false;
};

class ServerConfigCallback {
public:
    virtual ~ServerConfigCallback() = default;
    virtual void call(const ServerConfig& config) = 0;
};

class LoginRouter {
public:
    using AccountFunction = std::function<void(const std::shared_ptr<wan::Account>&)>;

    virtual ~LoginRouter() = default;

    // The router in the SDK root's slot, else the process's stand-in.
    static std::shared_ptr<LoginRouter> GetInstance();

    // Always answers, with the configuration of the address's domain.
    virtual void QueryServerConfig(const std::string& address, const std::shared_ptr<ServerConfigCallback>& callback) = 0;
    // Logs in with the configuration; a challenge comes back as a failure
    // with a non-empty session id.
    virtual void LoginWithConfig(const std::string& address, const std::string& password,
                                 const std::string& mailboxName, const std::string& sessionId,
                                 const std::string& dynamicCode, const std::string& answers, bool checkCertificate,
                                 const ServerConfig& config, AccountFunction success,
                                 const std::shared_ptr<LoginFailureCallBack>& failure) = 0;
    virtual void Logout(const std::shared_ptr<wan::Account>& account, std::function<void()> completion) = 0;
};

}  // namespace zorvel_gen
