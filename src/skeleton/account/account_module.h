// The seam between SDK start-up and the accounts kit: the operations of the
// account module that start-up, the service registry, the business tasks and
// the open SDK facade call. The accounts kit implements it and installs its
// maker with `SetFactory` before the SDK is set up; tests install a fake.
//
// The module is made once per SDK entrance, with the SDK context and the
// root, and `Setup` runs once right after. Answers arrive on the thread the
// module completes its work on ("main" in practice), each exactly once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/skeleton/account/account_observers.h"
#include "src/skeleton/zorvel_gen/account_module.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace wan {

class Account;
class SDKContext;
class SDKRoot;

// The view of the account module through which the token-refreshing queue
// and the bound-accounts task reach it.
class AccountRepository {
public:
    using AccountList = std::vector<std::shared_ptr<Account>>;

    virtual ~AccountRepository() = default;

    // Stores the bound accounts of the master account, then calls `done`
    // with the resulting list.
    virtual void SaveBindedAccounts(const std::string& masterAccountKey, const AccountList& accounts,
                                    std::function<void(const AccountList&)> done) = 0;
};

class AccountModule : public zorvel_gen::AccountModule, public AccountRepository {
public:
    using AccountPtr = std::shared_ptr<Account>;
    using AccountFunction = std::function<void(const AccountPtr&)>;
    using ErrorPtr = std::shared_ptr<zorvel_gen::Error>;
    using Factory = std::function<std::shared_ptr<AccountModule>(const std::shared_ptr<SDKContext>&, SDKRoot*)>;

    // The maker the SDK entrance uses; replaces an earlier one.
    static void SetFactory(Factory factory);
    // A new module from the installed maker; null (logged) when none is
    // installed.
    static std::shared_ptr<AccountModule> Make(const std::shared_ptr<SDKContext>& context, SDKRoot* root);

    virtual void Setup() = 0;
    virtual void AddLoginObserver(const std::shared_ptr<ILoginObserver>& observer) = 0;
    virtual void AddAccountDBObserver(const std::shared_ptr<IAccountDBObserver>& observer) = 0;
    virtual void setDatabaseEncryptCallback(const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback) = 0;

    virtual void login(const std::string& email, const std::string& password, const std::string& sessionId,
                       const std::string& dynamicCode, const std::string& questionsAndAnswers, bool relocate,
                       AccountFunction success, const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void loginWithAuthCode(const std::string& unused, const std::string& authCode, AccountFunction success,
                                   const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void loginWithFaceCert(const std::string& token, AccountFunction success,
                                   const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void loginWithInternalToken(const std::string& token, AccountFunction success,
                                        const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void logout(const AccountPtr& account, bool forceClean, std::function<void()> success,
                        std::function<void(const ErrorPtr&)> failure) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> getCaptcha(
        const std::string& sessionId, float width, float height,
        const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& success,
        const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> verifyCaptcha(
        const std::string& sessionId, const std::string& code, std::function<void()> success,
        const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure) = 0;
    virtual void SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy) = 0;
    virtual void SetupUserData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) = 0;
    virtual std::vector<AccountPtr> getAllAccounts() = 0;
    virtual bool HasLogin(const AccountPtr& account) = 0;
    virtual void LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& accountKey,
                                      AccountFunction success) = 0;
    virtual void GetAttachedAccounts(const AccountPtr& account, std::function<void(const AccountList&)> done) = 0;
};

}  // namespace wan
