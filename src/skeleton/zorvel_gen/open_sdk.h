// The generated interface of the open SDK facade, the one process-wide entry
// object of the core, with the records and callbacks of its operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/skeleton/zorvel_gen/account_module.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace acd {
template <class Item, class Row>
class FilterSortSQLModel;
}

namespace wan {
class User;
class Account;
}  // namespace wan

namespace zorvel_gen {

struct FaceCertParams {
    std::string appId;
    std::string sign;
    std::string params;
};

class UserCallback {
public:
    virtual ~UserCallback() = default;
    virtual void call(const std::shared_ptr<User>& user, const std::string& captchaId,
                      const FaceCertParams& faceCertParam, int64_t code, const std::string& msg) = 0;
};

class OpenSDK {
public:
    virtual ~OpenSDK() = default;

    virtual void Load() = 0;
    virtual void Unload() = 0;
    virtual void SetupSDK(const std::string& appName, const std::string& appKey) = 0;
    virtual void SetAuthProxy(const std::shared_ptr<AuthProxy>& proxy) = 0;
    virtual void SetupUserData(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void SetRPCHostConfig(const std::unordered_map<std::string, std::string>& hosts,
                                  const std::string& email) = 0;
    virtual std::shared_ptr<User> GetUserFromEmail(const std::string& email) = 0;
    virtual std::vector<std::shared_ptr<User>> GetActiveUsers() = 0;
    virtual std::shared_ptr<acd::FilterSortSQLModel<wan::User, wan::Account>> GetUserSQLModel() = 0;
    virtual void ImportUser(const AuthResponse& response, const std::shared_ptr<UserCallback>& callback) = 0;
    virtual void Login(const std::string& authCode, const std::shared_ptr<UserCallback>& callback) = 0;
    virtual void LoginWithUser(const std::string& email, const std::string& password,
                               const std::shared_ptr<UserCallback>& callback) = 0;
    virtual void LoginWithFaceCert(const std::string& faceCertToken, const std::shared_ptr<UserCallback>& callback) = 0;
    virtual void LoginWithInternalToken(const std::string& token, const std::shared_ptr<UserCallback>& callback) = 0;
    virtual void Logout(const std::string& email, const std::shared_ptr<UserCallback>& callback) = 0;
    virtual void LogoutAndClearData(const std::string& email, const std::shared_ptr<UserCallback>& callback) = 0;
    virtual void GetCaptcha(const std::string& sessionId, float width, float height,
                            const std::shared_ptr<CaptchaSuccessCallback>& callback) = 0;
    virtual void VerifyCaptcha(const std::string& sessionId, const std::string& code,
                               const std::shared_ptr<CaptchaFailedCallback>& callback) = 0;
    virtual void setLanguage(const std::string& language) = 0;
    virtual std::string SanitizeURL(const std::string& url) = 0;
    virtual std::string GetHostForType(const std::string& serviceKey) = 0;
    virtual int32_t GetLoginMethodWithEmail(const std::string& email) = 0;
    virtual void setSystemParam(const SystemParam& param) = 0;
    virtual void SavePreferences() = 0;

    // The process-wide facade, made on the first call (once, from any thread).
    static std::shared_ptr<OpenSDK> GetSDK();
};

}  // namespace zorvel_gen
