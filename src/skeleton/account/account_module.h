// The account module: the process-wide facade for accounts and login, and
// the seam between SDK start-up and the accounts kit.
//
// `AccountModule` is what start-up, the service registry, the business tasks,
// the open SDK facade and the user interface call; `AccountModuleImpl`
// (account_module_impl.h) is the accounts kit's module, which `Make` builds
// unless a test installed another maker with `SetFactory`. `AccountRepository`
// is the narrow view through which tasks and the token-refreshing queue store
// account rows.
//
// The module is made once per SDK entrance, with the SDK context and the
// root, and `Setup` runs once right after. Operations return at once; each
// answers exactly once, through its callbacks, on the platform thread
// "main" unless the operation says otherwise. Operations that a module does
// not provide answer with code 400.
#pragma once

#include <atomic>
#include <cstdint>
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

namespace acd {
template <class Item, class Row>
class FilterSortSQLModel;
}

namespace wan {

class Account;
class MutableAccount;
class SDKContext;
class SDKRoot;

// The view of the account module through which the token-refreshing queue
// and the bound-accounts task store rows.
class AccountRepository {
public:
    using AccountList = std::vector<std::shared_ptr<Account>>;
    using AccountFunction = std::function<void(const std::shared_ptr<Account>&)>;

    // Virtual, so that the repository can be let go of through this view;
    // its operations follow in their fixed order.
    virtual ~AccountRepository() = default;

    // Stores the account of a successful login as the current account, sets
    // up its user database and then calls `done` with the stored row.
    virtual void SaveLoggedInAccount(const std::shared_ptr<MutableAccount>& account, const std::string& email,
                                     AccountFunction done);
    // Stores the accounts the service lists as bound to the master account,
    // then calls `done` (may be empty) with the master and its bound
    // accounts as stored.
    virtual void SaveBindedAccounts(const std::string& masterEmail, const AccountList& accounts,
                                    std::function<void(const AccountList&)> done) = 0;
    // Records an account's login state (0 logged in, -1 bound but never
    // logged in, -2 expired); a state other than 0 is announced with
    // "WANUserSessionExpired".
    virtual void UpdateAccountStatus(const std::string& email, int32_t status);
};

class AccountModule : public zorvel_gen::AccountModule, public AccountRepository {
public:
    using AccountPtr = std::shared_ptr<Account>;
    using ErrorPtr = std::shared_ptr<zorvel_gen::Error>;
    using ErrorFunction = std::function<void(const ErrorPtr&)>;
    using AccountSQLModel = acd::FilterSortSQLModel<Account, Account>;
    using Factory = std::function<std::shared_ptr<AccountModule>(const std::shared_ptr<SDKContext>&, SDKRoot*)>;

    // The code of an operation a module does not provide.
    static constexpr int32_t kNotAvailable = 400;

    // The maker the SDK entrance uses; replaces an earlier one. Null
    // restores the accounts kit's module.
    static void SetFactory(Factory factory);
    // A new module from the installed maker, else the accounts kit's.
    static std::shared_ptr<AccountModule> Make(const std::shared_ptr<SDKContext>& context, SDKRoot* root);

    // The certificate (base64 of its DER form, a start-up setting) whose
    // public key protects passwords on their way to the service.
    static void SetPasswordCertificate(const std::string& certificate);
    static std::string PasswordCertificate();

    // The operations of the interface, in its order.
    virtual void SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy) = 0;
    virtual void locate(const std::string& email, const std::shared_ptr<zorvel_gen::LocateSuccessCallback>& success,
                        ErrorFunction failure);
    virtual void login(const std::string& email, const std::string& password, const std::string& sessionId,
                       const std::string& dynamicCode, const std::string& questionsAndAnswers, bool relocate,
                       AccountFunction success, const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void loginWithAuthCode(const std::string& unused, const std::string& authCode, AccountFunction success,
                                   const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void loginWithSSOAuthCode(const std::string& email, const std::string& code, AccountFunction success,
                                      const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure);
    virtual void loginWithOpenToken(const std::string& token, AccountFunction success,
                                    const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure);
    virtual void loginWithFaceCert(const std::string& token, AccountFunction success,
                                   const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void loginWithSSOToken(const std::string& email, const std::string& token, AccountFunction success,
                                   const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure);
    virtual void loginWithInternalToken(const std::string& token, AccountFunction success,
                                        const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) = 0;
    virtual void loginWithQRCode(const std::string& text, AccountFunction success, ErrorFunction failure);
    virtual void logout(const AccountPtr& account, bool forceClean, std::function<void()> success,
                        std::function<void(const ErrorPtr&)> failure) = 0;
    virtual void logoutOnLocal(const std::string& email, std::function<void()> done);
    virtual void loginSubFlowOAuth(const std::string& email,
                                   const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& challenge,
                                   AccountFunction success, ErrorFunction failure);
    virtual void clearData(const AccountPtr& account, std::function<void()> completion);
    virtual void clearFolderSyncKey(const AccountPtr& account);
    virtual std::vector<AccountPtr> getAllAccounts() = 0;
    virtual void checkAccountType(const std::string& email,
                                  const std::shared_ptr<zorvel_gen::CheckAccountTypeCallback>& callback,
                                  ErrorFunction failure);
    virtual std::shared_ptr<zorvel_gen::ICancel> getAvatar(const AccountPtr& account, const std::string& email,
                                                           int32_t avatarSize, int64_t quality,
                                                           const std::shared_ptr<zorvel_gen::DataCallback>& callback,
                                                           ErrorFunction failure);
    virtual std::shared_ptr<zorvel_gen::ICancel> getCaptcha(
        const std::string& sessionId, float width, float height,
        const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& success,
        const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> verifyCaptcha(
        const std::string& sessionId, const std::string& code, std::function<void()> success,
        const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure) = 0;
    virtual void setDatabaseEncryptCallback(const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback) = 0;
    virtual void SetupUserData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) = 0;
    virtual bool HasLogin(const AccountPtr& account) = 0;
    virtual void SetAccountAutoBinding(bool enabled);
    // The live list of every stored account; null when the module has none.
    virtual std::shared_ptr<AccountSQLModel> GetAccountSQLModel();
    // Marks the account's row as the current one and every other row not.
    // A null account or a write that is not committed changes nothing and
    // answers `failure` (the completion, when no failure is given).
    virtual void ChangeCurrentAccount(const AccountPtr& account, std::function<void()> completion,
                              ErrorFunction failure = nullptr);
    virtual void Bind(const AccountPtr& account, const std::string& originEmail, const std::string& email,
                      const std::string& name, std::function<void()> success, ErrorFunction failure);
    virtual void Unbind(const AccountPtr& account, const std::string& originEmail, std::function<void()> success,
                        ErrorFunction failure);
    // The bound accounts as the service lists them (stored first), without
    // master accounts.
    virtual void GetAttachedAccounts(const AccountPtr& account, std::function<void(const AccountList&)> done) = 0;

    // The module's own operations, after those of the interface, which keep
    // the interface's order (the repository's three come with its base).
    // Completes a login whose tokens were obtained outside the core; with
    // `failure`, a login that cannot be completed is reported there.
    virtual void LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& accountKey,
                                      AccountFunction success) = 0;
    virtual void LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& accountKey,
                                      AccountFunction success, ErrorFunction failure);
    virtual void Setup() = 0;
    // Loads the stored accounts from the account database. Start-up calls it
    // once the account database is open when the module was made before
    // (its own set-up then found no database).
    virtual void LoadStoredAccounts() {}
    virtual void AddLoginObserver(const std::shared_ptr<ILoginObserver>& observer) = 0;
    virtual void RemoveLoginObserver(const std::shared_ptr<ILoginObserver>& observer);
    virtual void AddAccountDBObserver(const std::shared_ptr<IAccountDBObserver>& observer) = 0;
    virtual void RemoveAccountDBObserver(const std::shared_ptr<IAccountDBObserver>& observer);
    // The tables of the address's user database were dropped: the module
    // lets go of the database (its registration and its set-up mark), so
    // that the next login of the address sets a complete one up again.
    virtual void UserDatabaseCleared(const std::string& email);
    // A count that moves each time what getAllAccounts answers changes (the
    // list, a row of it replaced, or the accounts becoming loaded), once the
    // change can be seen. An answer kept together with the count read
    // before asking for it stays current while the count reads the same.
    // 0 for a module that does not count: its callers ask every time.
    uint64_t accountsGeneration() const { return accountsGeneration_.load(std::memory_order_acquire); }
    // GetAttachedAccounts that hears failures too.
    virtual void GetAttachedAccounts(const AccountPtr& account, std::function<void(const AccountList&)> success,
                                     ErrorFunction failure);

    // The error of an operation this module does not provide.
    static ErrorPtr NotAvailable(const std::string& operation);

protected:
    // A module that counts starts at 1 and calls `accountsChanged` after
    // every change of what getAllAccounts answers, never before it: a
    // reader that saw the new count must find the change.
    void countAccountChanges() { accountsGeneration_.store(1, std::memory_order_release); }
    void accountsChanged() { accountsGeneration_.fetch_add(1, std::memory_order_acq_rel); }

private:
    std::atomic<uint64_t> accountsGeneration_{0};
};

}  // namespace wan
