#include "retrieval/login/login_router_impl.h"

#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/log_line.h"
#include "retrieval/login/builtin_server_config.h"
#include "retrieval/login/login_config_requests.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace zorvel_gen {

std::shared_ptr<LoginRouter> LoginRouter::GetInstance() {
    auto root = wan::SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<LoginRouter>(root->Get(wan::kRootSlotLoginRouterImpl)) : nullptr;
}

}  // namespace zorvel_gen

namespace wan {

namespace {

constexpr const char* kLoginRouterModule = "LoginRouterImpl";
// Untranslated codes: the error's translation turns an unlisted positive
// code into 300, the code every caller of the router is told.
constexpr int64_t kRouterRefusal = 122;

using ConfigAnswer = _cbwrapper<zorvel_gen::ServerConfigCallback, void, const zorvel_gen::ServerConfig&>;
using ConfigsAnswer = _cbwrapper<zorvel_gen::ServerConfigsCallback, void, const std::vector<zorvel_gen::ServerConfig>&>;

void refuse(const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure, const char* text) {
    if (failure) failure->call("", "", std::make_shared<Error>(kRouterRefusal, text, true), "", "", "");
}

ErrorPtr replyError(const std::shared_ptr<ApiBaseResponse>& reply) {
    return std::make_shared<Error>(reply ? reply->resultCode : -1, reply ? reply->resultMsg : std::string(), true);
}

}  // namespace

void LoginRouterImpl::Login(const std::string& address, const std::string& password, const std::string& mailboxName,
                            bool checkCertificate, AccountFunction success,
                            const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
    std::weak_ptr<LoginRouterImpl> weak = weak_from_this();
    auto next = [weak, address, password, mailboxName, checkCertificate, success = std::move(success),
                 failure](const zorvel_gen::ServerConfig& config) {
        auto self = weak.lock();
        if (!self) return;
        self->LoginWithConfig(address, password, mailboxName, "", "", "", checkCertificate, config, success, failure);
    };
    QueryServerConfig(address, std::make_shared<ConfigAnswer>(std::move(next)));
}

void LoginRouterImpl::LoginWithConfig(const std::string& address, const std::string& password, const std::string&,
                                      const std::string& sessionId, const std::string& dynamicCode,
                                      const std::string& answers, bool, const zorvel_gen::ServerConfig& config,
                                      AccountFunction success,
                                      const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
    if (!accountModule_) {
        LogError(kLoginRouterModule, "LoginWithConfig", "", "no account module");
        if (failure) failure->call("", "", AccountModule::NotAvailable("LoginWithConfig"), "", "", "");
        return;
    }
    if (config.proto == 0) {
        accountModule_->SetAccountAutoBinding(autoBinding_);
        accountModule_->login(address, password, sessionId, dynamicCode, answers, true, std::move(success), failure);
        return;
    }
    // A standard-protocol mailbox is never signed in here; the caller waits
    // for one answer either way.
    const bool noAccounts = accountModule_->getAllAccounts().empty();
    LogWarning(kLoginRouterModule, "LoginWithConfig", "", "protocol %d refused", config.proto);
    refuse(failure, noAccounts ? kNoMasterAccountText : kStandardProtocolText);
}

void LoginRouterImpl::Logout(const std::shared_ptr<Account>& account, std::function<void()> completion) {
    if (!account || !accountModule_) {
        LogError(kLoginRouterModule, "Logout", "", "no account or no account module");
        if (completion) postToMain(std::move(completion));
        return;
    }
    if (!accountModule_->HasLogin(account) || account->emailProtocolType() != 0) {
        // Not signed in here, or a mailbox of a protocol the service does
        // not sign out: only this device forgets it.
        accountModule_->logoutOnLocal(account->email(), std::move(completion));
        return;
    }
    auto done = std::make_shared<std::function<void()>>(std::move(completion));
    accountModule_->logout(
        account, true, [done] { if (*done) (*done)(); },
        [done](const AccountModule::ErrorPtr&) { if (*done) (*done)(); });
}

void LoginRouterImpl::QueryServerConfig(const std::string& address,
                                        const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) {
    auto found = [callback](const std::vector<zorvel_gen::ServerConfig>& configs) {
        if (!callback) return;
        callback->call(configs.empty() ? zorvel_gen::ServerConfig{} : configs.front());
    };
    auto fallBack = [callback, address](const std::shared_ptr<zorvel_gen::Error>&) {
        if (callback) callback->call(BuiltinServerConfigForEmail(address));
    };
    GetLoginConfigs(DomainOfEmail(address), std::make_shared<ConfigsAnswer>(std::move(found)), std::move(fallBack));
}

void LoginRouterImpl::GetLoginConfigs(const std::string& domain,
                                      const std::shared_ptr<zorvel_gen::ServerConfigsCallback>& callback,
                                      ErrorFunction failure) {
    auto request = std::make_shared<ApiLoginConfigRequest>(domain);
    request->onSuccess = [callback, failure](const std::shared_ptr<ApiBaseResponse>& reply) {
        auto answer = std::dynamic_pointer_cast<ApiLoginConfigResponse>(reply);
        if (!answer || !answer->config()) {
            // A success that names no configuration is no answer: the caller
            // waits for one, so it hears a failure.
            LogWarning(kLoginRouterModule, "GetLoginConfigs", "", "success without a configuration");
            if (failure) failure(std::make_shared<Error>(kRouterRefusal, kNoConfigurationText, true));
            return;
        }
        if (callback) callback->call(answer->config()->ToServerConfigs());
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (failure) failure(replyError(reply));
    };
    RPCClientFactory::sharedInstance()->get_client(RPCClientFactory::kRootAccount)->send(request, nullptr);
}

void LoginRouterImpl::SubmitLoginConfig(const std::string& domain, const zorvel_gen::ServerConfig& config,
                                        std::function<void()> success, ErrorFunction failure) {
    auto request = std::make_shared<ApiSubmitLoginConfigRequest>(RPCLoginConfig::FromServerConfigs({config}, domain));
    request->onSuccess = [success](const std::shared_ptr<ApiBaseResponse>&) {
        if (success) success();
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (failure) failure(replyError(reply));
    };
    const auto master = FindMasterAccount();
    RPCClientFactory::sharedInstance()
        ->get_client(master ? master->email() : std::string(RPCClientFactory::kRootAccount))
        ->send(request, nullptr);
}

std::shared_ptr<Account> LoginRouterImpl::FindMasterAccount() {
    if (!accountModule_) return nullptr;
    for (const auto& account : accountModule_->getAllAccounts()) {
        if (account && account->isMasterAccount()) return account;
    }
    return nullptr;
}

}  // namespace wan
