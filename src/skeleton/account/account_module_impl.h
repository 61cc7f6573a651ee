// The accounts kit's account module: login by password and its variants,
// by OAuth with PKCE and through answered challenges; service location;
// binding of further mailboxes; saving of accounts; the set-up of each
// signed-in user's database; loading, switching and logout.
//
// State it owns: the loaded accounts (the master account and those bound to
// it, what getAllAccounts answers, and the count of its changes), the
// observers told of logins and ready user databases, the authentication
// proxy, the database-key callback, the user databases opened by this
// process, and the flags `loginInProgress`, `accountsLoaded`, `autoBinding`
// and which addresses have been located.
//
// At most one login runs at a time: a login started while another runs
// fails at once with 1171 ("Is logining now."). Every login answers exactly
// once; a login ends before its user database is set up (a new one may
// start then), and its success function is called once the user database is
// ready and every observer has been told, or its failure when the user
// database cannot be opened or set up. A login that waits on an
// authentication proxy or on the sign-in page fails after `loginTimeout`.
//
// Tokens and passwords live only in the encrypted account database (and in
// the RPC clients' memory); they are never logged and never copied into a
// user database.
//
// Threads: operations are called on the platform thread "main"; answers of
// the service and of the databases are moved to "main" before they touch
// the module. The module's lists and flags are additionally guarded (the
// kits may read the account list from their own threads); no lock is held
// while a callback or an observer runs. Continuations hold the module weakly
// and end silently once it is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/skeleton/account/account_module.h"

namespace gem {
class Connection;
class Context;
}  // namespace gem

namespace wan {

class ApiLoginRequest;
class ApiLoginResponse;

class AccountModuleImpl final : public AccountModule, public std::enable_shared_from_this<AccountModuleImpl> {
public:
    using LoginFailure = std::shared_ptr<zorvel_gen::LoginFailureCallBack>;
    // The end of a user database's set-up: null when the database is ready,
    // else why it is not usable.
    using SetupDone = std::function<void(const ErrorPtr&)>;

    // Codes of the failures this module finds itself (made without
    // translation). Login and OAuth codes of the service keep theirs. The
    // local failures share 300; their messages say what failed.
    static constexpr int32_t kErrorNotSaved = 300;          // a row could not be written
    static constexpr int32_t kErrorPasswordUnprotected = 300;  // no way to encrypt the password
    static constexpr int32_t kErrorUserDatabase = 300;      // a user database cannot be opened or set up
    static constexpr int32_t kErrorMissingValue = 100142;   // a required answer value is empty
    static constexpr int32_t kErrorAnswerNotObject = 100141;
    // The service's code for a login refused because another one runs.
    static constexpr int32_t kLoginRunningCode = 1171;

    AccountModuleImpl(std::shared_ptr<SDKContext> sdkContext, SDKRoot* sdkRoot);
    ~AccountModuleImpl() override;

    // ---- frame
    void Setup() override;
    void LoadStoredAccounts() override;
    void AddLoginObserver(const std::shared_ptr<ILoginObserver>& observer) override;
    void RemoveLoginObserver(const std::shared_ptr<ILoginObserver>& observer) override;
    void AddAccountDBObserver(const std::shared_ptr<IAccountDBObserver>& observer) override;
    void RemoveAccountDBObserver(const std::shared_ptr<IAccountDBObserver>& observer) override;
    void setDatabaseEncryptCallback(const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& callback) override;
    void SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy) override;
    void SetAccountAutoBinding(bool enabled) override;
    void NotifyLoginObservers(const AccountPtr& account);

    // ---- location, login and challenges
    void locate(const std::string& email, const std::shared_ptr<zorvel_gen::LocateSuccessCallback>& success,
                ErrorFunction failure) override;
    void login(const std::string& email, const std::string& password, const std::string& sessionId,
               const std::string& dynamicCode, const std::string& questionAndAnswers, bool relocate,
               AccountFunction success, const LoginFailure& failure) override;
    void loginWithAuthCode(const std::string& email, const std::string& authCode, AccountFunction success,
                           const LoginFailure& failure) override;
    void loginWithSSOAuthCode(const std::string& email, const std::string& code, AccountFunction success,
                              const LoginFailure& failure) override;
    void loginWithOpenToken(const std::string& token, AccountFunction success, const LoginFailure& failure) override;
    void loginWithFaceCert(const std::string& faceCert, AccountFunction success, const LoginFailure& failure) override;
    void loginWithSSOToken(const std::string& email, const std::string& token, AccountFunction success,
                           const LoginFailure& failure) override;
    void loginWithInternalToken(const std::string& token, AccountFunction success,
                                const LoginFailure& failure) override;
    void loginWithQRCode(const std::string& text, AccountFunction success, ErrorFunction failure) override;
    void LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& email,
                              AccountFunction success) override;
    void LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string& email,
                              AccountFunction success, ErrorFunction failure) override;
    void checkAccountType(const std::string& email,
                          const std::shared_ptr<zorvel_gen::CheckAccountTypeCallback>& callback,
                          ErrorFunction failure) override;
    std::shared_ptr<zorvel_gen::ICancel> getCaptcha(const std::string& sessionId, float width, float height,
                                                    const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& success,
                                                    const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure)
        override;
    std::shared_ptr<zorvel_gen::ICancel> verifyCaptcha(
        const std::string& sessionId, const std::string& code, std::function<void()> success,
        const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& failure) override;
    void loginSubFlowOAuth(const std::string& email, const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& challenge,
                           AccountFunction success, ErrorFunction failure) override;

    // The password as it travels: RSA under the start-up certificate. False
    // when it cannot be protected (no security utility, no usable
    // certificate): the password is then never sent.
    static bool EncryptPassword(const std::string& password, std::string& protectedText);

    // ---- the account repository
    void SaveLoggedInAccount(const std::shared_ptr<MutableAccount>& account, const std::string& email,
                             AccountFunction done) override;
    // As above; `failed` hears when the row could not be written (then
    // nothing else happens).
    void SaveLoggedInAccount(const std::shared_ptr<MutableAccount>& account, const std::string& email,
                             AccountFunction done, ErrorFunction failed);
    void SaveBindedAccounts(const std::string& masterEmail, const AccountList& accounts,
                            std::function<void(const AccountList&)> done) override;
    void UpdateAccountStatus(const std::string& email, int32_t status) override;
    // Inside a job: the master account (the one of `masterEmail`, or with
    // an empty address the first logged-in master) and its bound accounts.
    AccountList QueryBindedAccounts(const std::shared_ptr<gem::Connection>& connection, const std::string& masterEmail);
    // Copies the account's identity and sync state (never its tokens) into
    // its user database, once.
    void SyncAccount2DataContext(const AccountPtr& account, const std::shared_ptr<gem::Context>& userContext);

    // ---- user databases
    void SetupUserData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void SetupLoginAccountData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    // Opens, checks, migrates and registers the account's user database and
    // tells the observers; `done` hears whether the database is usable.
    void SetupUserData(const AccountPtr& account, bool notifyLogin, SetupDone done);
    // The file of an address's user database opened by this process ("" when
    // none).
    std::string UserDatabasePath(const std::string& email);

    // ---- loading and switching
    std::vector<AccountPtr> getAllAccounts() override;
    bool HasLogin(const AccountPtr& account) override;
    std::shared_ptr<AccountSQLModel> GetAccountSQLModel() override;
    void ChangeCurrentAccount(const AccountPtr& account, std::function<void()> completion,
                              ErrorFunction failure = nullptr) override;
    std::shared_ptr<zorvel_gen::ICancel> getAvatar(const AccountPtr& account, const std::string& email,
                                                   int32_t avatarSize, int64_t quality,
                                                   const std::shared_ptr<zorvel_gen::DataCallback>& callback,
                                                   ErrorFunction failure) override;

    // ---- binding
    void Bind(const AccountPtr& account, const std::string& originEmail, const std::string& email,
              const std::string& name, std::function<void()> success, ErrorFunction failure) override;
    void Unbind(const AccountPtr& account, const std::string& originEmail, std::function<void()> success,
                ErrorFunction failure) override;
    void GetAttachedAccounts(const AccountPtr& account, std::function<void(const AccountList&)> done) override;
    void GetAttachedAccounts(const AccountPtr& account, std::function<void(const AccountList&)> success,
                             ErrorFunction failure) override;

    // ---- logout
    void logout(const AccountPtr& account, bool forceClean, std::function<void()> success,
                std::function<void(const ErrorPtr&)> failure) override;
    void logoutOnLocal(const std::string& email, std::function<void()> done) override;
    void clearData(const AccountPtr& account, std::function<void()> completion) override;
    void UserDatabaseCleared(const std::string& email) override;
    void clearFolderSyncKey(const AccountPtr& account) override;

    // How long a login waits for an authentication proxy's answer, or for
    // the answer of the sign-in page it showed, before it fails with 25, so
    // that no login holds the login flag for ever. Ten minutes unless set.
    static constexpr int64_t kDefaultLoginTimeoutSeconds = 600;
    void SetLoginTimeout(int64_t seconds) { loginTimeoutSeconds_ = seconds; }
    int64_t loginTimeout() const { return loginTimeoutSeconds_.load(); }

    // ---- state, as the flows see it
    bool loginInProgress() const { return loginInProgress_.load(); }
    bool accountsLoaded() const { return accountsLoaded_.load(); }
    bool autoBinding() const { return autoBinding_.load(); }
    // Whether the service of the address has been located since the last
    // logout.
    bool serviceLocated(const std::string& email);

private:
    struct LoginOutcome;
    struct OAuthFlow;

    // ---- login steps
    void loginWithPassword(const std::string& sessionId, const std::string& email, const std::string& password,
                           const std::string& dynamicCode, const std::string& questionAndAnswers,
                           AccountFunction success, const LoginFailure& failure);
    void loginWithRequest(const std::shared_ptr<ApiLoginRequest>& request, AccountFunction success,
                          const LoginFailure& failure, const std::string& email);
    void handleLoginAnswer(const std::shared_ptr<ApiLoginResponse>& response, const std::string& email,
                           const std::shared_ptr<LoginOutcome>& outcome);
    void HandleLoginResponse(const std::shared_ptr<ApiLoginResponse>& response, const std::string& email,
                             const std::shared_ptr<LoginOutcome>& outcome);
    // Binds the new row under the loaded master (when auto-binding is on and
    // there is one), then saves it; every outcome goes to `outcome`.
    void bindAndSave(const std::shared_ptr<MutableAccount>& row, const std::string& email,
                     const std::shared_ptr<LoginOutcome>& outcome);
    // Takes the login flag; false (and the caller is refused) when another
    // login holds it.
    bool beginLogin();
    void endLogin();
    void keepDeviceId(const std::string& answered);

    // ---- OAuth steps
    void oauthGetLoginUrl(const std::string& email, const std::function<void(const std::string&)>& continuation);
    zorvel_gen::LoginChallengeInput oauthBuildChallengeInput(const std::string& email, const std::string& loginUrl,
                                                             std::string& codeVerifier, std::string& state);
    void handleOauthChallengeOutput(const std::shared_ptr<OAuthFlow>& flow,
                                    const std::shared_ptr<zorvel_gen::LoginChallengeOutput>& output);
    void oauthGetAccessToken(const std::shared_ptr<OAuthFlow>& flow, const std::string& authCode);
    void oauthGetAccountInfoAndSave(const std::shared_ptr<OAuthFlow>& flow,
                                    const std::shared_ptr<const json11::Json>& tokenAnswer);
    void handleOauthResponse(const std::shared_ptr<OAuthFlow>& flow,
                             const std::shared_ptr<const json11::Json>& tokenAnswer,
                             const std::shared_ptr<const json11::Json>& answer);

    // ---- saving
    // `stored` runs on "main" as soon as the row is stored, before the user
    // database is set up and `done` is called.
    void saveLoggedIn(const std::shared_ptr<MutableAccount>& account, const std::string& email, AccountFunction done,
                      ErrorFunction failed, std::function<void()> stored);

    // ---- user database steps
    // After the integrity check (on "main"): opens the file (a broken one
    // was moved aside) and goes on with the migration.
    void OpenUserDatabase(const AccountPtr& account, bool notifyLogin, const std::string& path,
                          const std::function<std::string()>& key, bool healthy, SetupDone done);
    // Empties the account's sync keys; `then` gets the row to go on with,
    // whose keys are empty whether or not the account database took them.
    void OnAccountDBIntegrateCheckFail(const AccountPtr& account, std::function<void(const AccountPtr&)> then);
    void AfterAccountDBIntegrateCheck(const AccountPtr& account, bool notifyLogin, SetupDone done);
    void AfterMigrateAccount(const AccountPtr& account, bool notifyLogin, SetupDone done);
    std::function<std::string()> userDatabaseKey() const;

    // ---- logout steps
    void HandleLogoutAccount(const std::string& email, bool isMaster, const AccountPtr& account,
                             std::function<void()> done);
    void PostProcessLogout(const std::string& email, bool isMaster, const AccountPtr& account,
                           std::function<void()> completion);
    // Lets go of the address's user database and its set-up mark, and
    // unloads its user (the services made over that database).
    void forgetUserDatabase(const std::string& email);

    std::shared_ptr<gem::Context> accountDatabase() const;
    void setLoadedAccounts(AccountList accounts);
    AccountPtr firstMasterAccount();
    std::vector<std::shared_ptr<ILoginObserver>> loginObserverList();
    std::vector<std::shared_ptr<IAccountDBObserver>> accountDBObserverList();

    SDKRoot* const sdkRoot_;
    const std::shared_ptr<SDKContext> sdkContext_;

    mutable std::mutex mutex_;
    AccountList allAccounts_;
    AccountList loadedAccounts_;
    std::unique_ptr<std::vector<std::shared_ptr<ILoginObserver>>> loginObservers_;
    std::unique_ptr<std::vector<std::shared_ptr<IAccountDBObserver>>> accountDBObservers_;
    std::shared_ptr<zorvel_gen::AuthProxy> authProxy_;
    std::shared_ptr<zorvel_gen::DatabaseEncryptCallback> databaseEncryptCallback_;
    std::unordered_map<std::string, std::string> userDatabasePaths_;
    std::unordered_set<std::string> migratedAddresses_;
    // Addresses whose user database is being set up, with the set-ups that
    // wait for it.
    std::unordered_map<std::string, std::vector<std::function<void()>>> settingUp_;
    // Location is per address: one located address says nothing about the
    // servers of another.
    std::unordered_set<std::string> locatedAddresses_;
    std::shared_ptr<AccountSQLModel> accountSQLModel_;

    std::atomic<bool> loginInProgress_{false};
    std::atomic<bool> accountsLoaded_{false};
    std::atomic<bool> autoBinding_{true};
    std::atomic<int64_t> setupStartTime_{0};
    std::atomic<int64_t> loginTimeoutSeconds_{kDefaultLoginTimeoutSeconds};
};

}  // namespace wan
