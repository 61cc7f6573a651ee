#include "presenters/root/interim_login_router.h"

#include "account.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace zorvel_gen {

std::shared_ptr<LoginRouter> LoginRouter::GetInstance() {
    if (auto root = wan::SDKRoot::Process()) {
        if (auto router = std::dynamic_pointer_cast<LoginRouter>(root->Get(wan::kRootSlotLoginRouterImpl))) {
            return router;
        }
    }
    return wan::InterimLoginRouter::Shared();
}

}  // namespace zorvel_gen

namespace wan {

namespace {

constexpr const char* kInterimLoginRouterModule = "LoginRouter";

std::shared_ptr<AccountModule> accountModule() {
    auto root = SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    return entrance ? entrance->GetAccountModule() : nullptr;
}

void refuse(const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
    if (!failure) return;
    failure->call("", "",
                  std::make_shared<Error>(InterimLoginRouter::kNotAvailableCode,
                                          InterimLoginRouter::kNotAvailableMessage, false),
                  "", "", "");
}

}  // namespace

std::shared_ptr<InterimLoginRouter> InterimLoginRouter::Shared() {
    static const auto* router = new std::shared_ptr<InterimLoginRouter>(std::make_shared<InterimLoginRouter>());
    return *router;
}

void InterimLoginRouter::QueryServerConfig(const std::string&,
                                           const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) {
    if (callback) callback->call(zorvel_gen::ServerConfig{});
}

void InterimLoginRouter::LoginWithConfig(const std::string& address, const std::string& password,
                                         const std::string&, const std::string& sessionId,
                                         const std::string& dynamicCode, const std::string& answers, bool,
                                         const zorvel_gen::ServerConfig& config, AccountFunction success,
                                         const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
    auto module = accountModule();
    if (config.proto != 0 || !module) {
        LogWarning(kInterimLoginRouterModule, "LoginWithConfig", "", "protocol %d not available", config.proto);
        refuse(failure);
        return;
    }
    module->login(address, password, sessionId, dynamicCode, answers, true, std::move(success), failure);
}

void InterimLoginRouter::Logout(const std::shared_ptr<Account>& account, std::function<void()> completion) {
    // Whoever asked waits for the end of the logout: a logout that cannot be
    // done here still ends, on "main" as the account module would end it.
    auto answer = [&completion] {
        if (completion) postToMain(std::move(completion));
    };
    auto module = accountModule();
    if (!account || !module) {
        LogError(kInterimLoginRouterModule, "Logout", "", "no account or no account module");
        answer();
        return;
    }
    if (!module->HasLogin(account)) {
        module->logoutOnLocal(account->email(), std::move(completion));
        return;
    }
    if (account->emailProtocolType() != 0) {
        LogWarning(kInterimLoginRouterModule, "Logout", "", "standard-protocol logout not available (protocol %d)",
                   account->emailProtocolType());
        answer();
        return;
    }
    auto done = std::make_shared<std::function<void()>>(std::move(completion));
    module->logout(
        account, true, [done] { if (*done) (*done)(); },
        [done](const AccountModule::ErrorPtr&) { if (*done) (*done)(); });
}

}  // namespace wan
