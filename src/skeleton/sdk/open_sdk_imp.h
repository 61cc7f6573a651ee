// The one process-wide entry object of the core. It owns the SDK root,
// starts and stops it, and offers a user-centred view of the account layer:
// users built from the account database's rows, the live list of users, the
// import of a login obtained elsewhere, the login, logout and captcha
// operations (forwarded to the account module), and a few small services.
//
// Threads: GetSDK may be called from any thread (made once). The other
// operations come from the user interface's main thread or from tasks on
// "main"; answers arrive where the account module completes its work, and
// callbacks are called without any lock of the facade held.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/skeleton/zorvel_gen/open_sdk.h"

namespace wan {

class AccountModule;
class NotificationRegistration;
class SDKRoot;

class OpenSDKImp final : public zorvel_gen::OpenSDK, public std::enable_shared_from_this<OpenSDKImp> {
public:
    OpenSDKImp();
    ~OpenSDKImp() override;

    void Load() override;
    void Unload() override;
    void SetupSDK(const std::string& appName, const std::string& appKey) override;
    void SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>& proxy) override;
    void SetupUserData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void SetRPCHostConfig(const std::unordered_map<std::string, std::string>& hosts, const std::string& email) override;
    std::shared_ptr<zorvel_gen::User> GetUserFromEmail(const std::string& email) override;
    std::vector<std::shared_ptr<zorvel_gen::User>> GetActiveUsers() override;
    std::shared_ptr<acd::FilterSortSQLModel<User, Account>> GetUserSQLModel() override;
    void ImportUser(const zorvel_gen::AuthResponse& response,
                    const std::shared_ptr<zorvel_gen::UserCallback>& callback) override;
    void Login(const std::string& authCode, const std::shared_ptr<zorvel_gen::UserCallback>& callback) override;
    void LoginWithUser(const std::string& email, const std::string& password,
                       const std::shared_ptr<zorvel_gen::UserCallback>& callback) override;
    void LoginWithFaceCert(const std::string& faceCertToken,
                           const std::shared_ptr<zorvel_gen::UserCallback>& callback) override;
    void LoginWithInternalToken(const std::string& token,
                                const std::shared_ptr<zorvel_gen::UserCallback>& callback) override;
    void Logout(const std::string& email, const std::shared_ptr<zorvel_gen::UserCallback>& callback) override;
    void LogoutAndClearData(const std::string& email, const std::shared_ptr<zorvel_gen::UserCallback>& callback) override;
    void GetCaptcha(const std::string& sessionId, float width, float height,
                    const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& callback) override;
    void VerifyCaptcha(const std::string& sessionId, const std::string& code,
                       const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& callback) override;
    void setLanguage(const std::string& language) override;
    std::string SanitizeURL(const std::string& url) override;
    std::string GetHostForType(const std::string& serviceKey) override;
    int32_t GetLoginMethodWithEmail(const std::string& email) override;
    void setSystemParam(const zorvel_gen::SystemParam& param) override;
    void SavePreferences() override;

    const std::shared_ptr<SDKRoot>& root() const { return root_; }
    bool loaded() const { return loaded_.load(); }

private:
    std::shared_ptr<AccountModule> module();
    // The answer of a finished login, in the signed-in pattern.
    void answerLogin(const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::UserCallback>& callback,
                     const char* point);
    // The answer of a login with no account module to forward to.
    static void answerNoModule(const std::shared_ptr<zorvel_gen::UserCallback>& callback);
    std::shared_ptr<zorvel_gen::LoginFailureCallBack> loginFailure(
        const std::shared_ptr<zorvel_gen::UserCallback>& callback);

    const std::shared_ptr<SDKRoot> root_;
    std::mutex mutex_;
    std::shared_ptr<acd::FilterSortSQLModel<User, Account>> userSQLModel_;
    std::shared_ptr<NotificationRegistration> beginChangeRegistration_;
    std::shared_ptr<NotificationRegistration> endChangeRegistration_;
    std::atomic<bool> loaded_{false};
};

}  // namespace wan
