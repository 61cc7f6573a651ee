// The generated interface of the login router: the mail-server
// configuration of an address's domain (the service's answer, else a
// built-in rule), the password login routed by that configuration, the
// logout of an account, and the service's configurations of a domain read
// and submitted.
//
// `GetInstance` answers the router in the SDK root's slot 21, or null while
// that slot is empty (before the SDK is set up, or when the standard-
// protocol factory was never installed): every caller checks it.
//
// Every operation returns at once and reports only through its callbacks,
// on the thread on which the RPC client delivers replies or the account
// module answers ("main").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/skeleton/zorvel_gen/account_module.h"

namespace wan {
class Account;
}

namespace zorvel_gen {

// A domain's mail-server configuration. `proto` 0 is the service's own
// login, 1 receiving over IMAP, 2 over POP3 (sending is SMTP for both);
// `authType` 1 marks a domain that logs in by OAuth; `mailProvider` is the
// provider kind (8 the service's own mail, 9 any other provider).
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

    bool operator==(const ServerConfig&) const = default;
};

// The kind of a domain as the service names it; kept, never acted on.
enum class DomainType : int32_t {
    UN_RESOLVE = 0,
    MAROVEX = 1,
    BRISKO = 2,
    NIMBRA_DOMAIN = 3,
    PROXY = 4,
};

// The operator running a domain as the service names it.
enum class DomainOperatorType : int32_t {
    UNKNOWN = 0,
    NIMBRA = 1,
    NETEASE = 2,
    QQ = 3,
    NETEASE_FREE_163 = 4,
    NETEASE_FREE_126 = 5,
    ER_LIU_SAN = 6,
    QQ_SINGLE = 7,
    NETEASE_SINGLE = 8,
    GMAIL = 9,
    OTHER = 99,
};

class ServerConfigCallback {
public:
    virtual ~ServerConfigCallback() = default;
    virtual void call(const ServerConfig& config) = 0;
};

class ServerConfigsCallback {
public:
    virtual ~ServerConfigsCallback() = default;
    virtual void call(const std::vector<ServerConfig>& configs) = 0;
};

class LoginRouter {
public:
    using AccountFunction = std::function<void(const std::shared_ptr<wan::Account>&)>;
    using ErrorFunction = std::function<void(const std::shared_ptr<Error>&)>;

    virtual ~LoginRouter() = default;

    // The router in the SDK root's slot 21, or null.
    static std::shared_ptr<LoginRouter> GetInstance();
    // Registers the standard-protocol factory, which puts the router in its
    // slot when the SDK sets up; a second call changes nothing.
    static void InstallIMAPSMTPSupport();

    // The auto-binding flag handed to the account module before each
    // service login.
    virtual void SetAccountAutoBinding(bool enabled) = 0;
    // Finds the address's configuration, then logs in with it.
    virtual void Login(const std::string& address, const std::string& password, const std::string& mailboxName,
                       bool checkCertificate, AccountFunction success,
                       const std::shared_ptr<LoginFailureCallBack>& failure) = 0;
    // Logs in with the configuration; a challenge comes back as a failure
    // with a non-empty session id. Exactly one of the two is called.
    virtual void LoginWithConfig(const std::string& address, const std::string& password,
                                 const std::string& mailboxName, const std::string& sessionId,
                                 const std::string& dynamicCode, const std::string& answers, bool checkCertificate,
                                 const ServerConfig& config, AccountFunction success,
                                 const std::shared_ptr<LoginFailureCallBack>& failure) = 0;
    // Signs the account out and then calls `completion` once.
    virtual void Logout(const std::shared_ptr<wan::Account>& account, std::function<void()> completion) = 0;
    // Always answers once, with the configuration of the address's domain.
    virtual void QueryServerConfig(const std::string& address, const std::shared_ptr<ServerConfigCallback>& callback) = 0;
    // The service's configurations of the domain (never an empty list), or
    // the failure.
    virtual void GetLoginConfigs(const std::string& domain, const std::shared_ptr<ServerConfigsCallback>& callback,
                                 ErrorFunction failure) = 0;
    // Records the configuration of the domain with the service.
    virtual void SubmitLoginConfig(const std::string& domain, const ServerConfig& config,
                                   std::function<void()> success, ErrorFunction failure) = 0;
};

}  // namespace zorvel_gen
