// The generated interface of the account module and the callbacks of its
// login and captcha operations, as the user interface sees them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"

namespace zorvel_gen {

// Tokens and identity of a login completed outside the core.
struct AuthResponse {
    std::string email;
    std::string accessToken;
    std::string refreshToken;
    int64_t tokenExpirationTime = 0;
    std::string userId;
    std::string nickName;
    std::string masterAccount;
    std::string avatarId;
    int32_t accountType = 0;
};

class LoginFailureCallBack {
public:
    virtual ~LoginFailureCallBack() = default;
    virtual void call(const std::string& captchaId, const std::string& faceCertifyParam,
                      const std::shared_ptr<Error>& error, const std::string& resultCode, const std::string& questions,
                      const std::string& securityPhone) = 0;
};

class CaptchaSuccessCallback {
public:
    virtual ~CaptchaSuccessCallback() = default;
    virtual void call(const std::string& image, const std::shared_ptr<Error>& error) = 0;
};

class CaptchaFailedCallback {
public:
    virtual ~CaptchaFailedCallback() = default;
    virtual void call(const std::shared_ptr<Error>& error, const std::string& nextSessionID) = 0;
};

// The authentication hooks of the user interface (filled by the accounts kit).
class AuthProxy {
public:
    virtual ~AuthProxy() = default;
};

// The bridged account module; the core's operations are on wan::AccountModule.
class AccountModule {
public:
    virtual ~AccountModule() = default;
};

}  // namespace zorvel_gen
