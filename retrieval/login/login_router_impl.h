// `wan::LoginRouterImpl`: the process's login router, kept in slot 21 of the
// SDK root's pool by the standard-protocol factory.
//
// A configuration of the service itself (`proto` 0) goes to the account
// module's password login. This client signs no IMAP or POP mailbox in:
// such a login fails once, with "Should Login Master Account First" while
// no account is signed in and with "IMAP and POP mailboxes cannot be signed
// in" otherwise. A signed-in account of such a protocol is signed out on
// this device only.
//
// Threads: no thread or lock of its own; called on "main". Continuations
// run where the RPC client delivers replies; the one of `Login` holds the
// router weakly and drops a configuration that arrives after it is gone.
// Must be owned by a shared pointer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "retrieval/zorvel_gen/login_router.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class AccountModule;

class LoginRouterImpl final : public zorvel_gen::LoginRouter,
                              public BaseObject,
                              public std::enable_shared_from_this<LoginRouterImpl> {
public:
    static constexpr const char* kNoMasterAccountText = "Should Login Master Account First";
    static constexpr const char* kStandardProtocolText = "IMAP and POP mailboxes cannot be signed in";
    static constexpr const char* kNoConfigurationText = "The service has no login configuration for the domain";

    LoginRouterImpl() = default;

    void SetAccountModule(std::shared_ptr<AccountModule> module) { accountModule_ = std::move(module); }
    const std::shared_ptr<AccountModule>& accountModule() const { return accountModule_; }
    bool autoBinding() const { return autoBinding_; }

    int32_t GetObjectID() override { return kRootSlotLoginRouterImpl; }

    void SetAccountAutoBinding(bool enabled) override { autoBinding_ = enabled; }
    void Login(const std::string& address, const std::string& password, const std::string& mailboxName,
               bool checkCertificate, AccountFunction success,
               const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override;
    void LoginWithConfig(const std::string& address, const std::string& password, const std::string& mailboxName,
                         const std::string& sessionId, const std::string& dynamicCode, const std::string& answers,
                         bool checkCertificate, const zorvel_gen::ServerConfig& config, AccountFunction success,
                         const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override;
    void Logout(const std::shared_ptr<Account>& account, std::function<void()> completion) override;
    void QueryServerConfig(const std::string& address,
                           const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) override;
    void GetLoginConfigs(const std::string& domain, const std::shared_ptr<zorvel_gen::ServerConfigsCallback>& callback,
                         ErrorFunction failure) override;
    void SubmitLoginConfig(const std::string& domain, const zorvel_gen::ServerConfig& config,
                           std::function<void()> success, ErrorFunction failure) override;

    // The first signed-in account marked as master, in the module's order.
    std::shared_ptr<Account> FindMasterAccount();

private:
    std::shared_ptr<AccountModule> accountModule_;
    bool autoBinding_ = true;
};

}  // namespace wan
