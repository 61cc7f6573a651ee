// `wan::InterimLoginRouter`: the login router the presenters use while no
// external-mailbox kit has put its router in the SDK root's slot. It knows
// only the service's own login: every address gets the service's own
// configuration, a login with that configuration goes to the account
// module's password login, and any other protocol fails with 400 "not
// available". Logout follows the router's rules for accounts of the
// service's protocol; a logged-in account of another protocol cannot be
// logged out here: such a logout, and one without an account or account
// module, is logged and ends at once (its completion posted to "main"),
// the account left as it was.
//
// Threads: no state; any thread. Answers come on the thread on which the
// account module answers ("main"); the configuration is answered at once.
#pragma once

#include <memory>
#include <string>

#include "presenters/zorvel_gen/login_router.h"

namespace wan {

class InterimLoginRouter final : public zorvel_gen::LoginRouter {
public:
    static constexpr int32_t kNotAvailableCode = 400;
    static constexpr const char* kNotAvailableMessage = "not available";

    // The process's stand-in, made on first use.
    static std::shared_ptr<InterimLoginRouter> Shared();

    void QueryServerConfig(const std::string& address,
                           const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) override;
    void LoginWithConfig(const std::string& address, const std::string& password, const std::string& mailboxName,
                         const std::string& sessionId, const std::string& dynamicCode, const std::string& answers,
                         bool checkCertificate, const zorvel_gen::ServerConfig& config, AccountFunction success,
                         const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override;
    void Logout(const std::shared_ptr<Account>& account, std::function<void()> completion) override;
};

}  // namespace wan
