// The generated interface of the account module and the records and
// callbacks of its login, challenge, location and captcha operations, as the
// user interface sees them. Every callback has one operation, `call`, and is
// called once, on the core thread that finished the work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"

namespace zorvel_gen {

// Tokens and identity of a login completed outside the core.
struct AuthResponse {
    std::string email;
    std::string accessToken;
    std::string refreshToken;
    // Absolute expiry of the access token, milliseconds since 1970.
    int64_t tokenExpirationTime = 0;
    std::string userId;
    std::string nickName;
    std::string masterAccount;
    std::string avatarId;
    int32_t accountType = 0;
};

// Whether the located service counts an address as its own.
enum class MailAccountType : int32_t {
    Inside = 0,
    Outside = 1,
};

class LocateSuccessCallback {
public:
    virtual ~LocateSuccessCallback() = default;
    virtual void call(MailAccountType type) = 0;
};

class CheckAccountTypeCallback {
public:
    virtual ~CheckAccountTypeCallback() = default;
    // 0 when the located service reports the address as inside, else 1.
    virtual void call(int64_t type) = 0;
};

// A failed login, with what the service sent along with a challenge:
// "3002" (security phone and questions) and "3003" (questions) come as
// `resultCode`, the questions as JSON text.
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
    // The image as the base64 text the service sent; the error is null.
    virtual void call(const std::string& image, const std::shared_ptr<Error>& error) = 0;
};

class CaptchaFailedCallback {
public:
    virtual ~CaptchaFailedCallback() = default;
    virtual void call(const std::shared_ptr<Error>& error, const std::string& nextSessionID) = 0;
};

// What the user interface is asked to show: for the OAuth sign-in (type 3)
// the page at `oauth2Url`.
struct LoginChallengeInput {
    int32_t challengeType = 0;
    std::string email;
    std::string sessionId;
    std::string phoneNumber;
    std::string oauth2Url;
    std::vector<std::string> questions;
};

// The user interface's answer to a challenge: for the OAuth sign-in the
// whole address the page redirected to, or a non-zero error code.
class LoginChallengeOutput {
public:
    virtual ~LoginChallengeOutput() = default;
    virtual std::string resultStr() = 0;
    virtual std::unordered_map<std::string, std::string> answers() = 0;
    virtual int32_t errorCode() = 0;
    virtual std::string errorMsg() = 0;
};

class LoginChallengeComplete {
public:
    virtual ~LoginChallengeComplete() = default;
    virtual void call(const std::shared_ptr<LoginChallengeOutput>& output) = 0;
};

class LoginChallengeBlock {
public:
    virtual ~LoginChallengeBlock() = default;
    virtual void call(const LoginChallengeInput& input, const std::shared_ptr<LoginChallengeComplete>& complete) = 0;
};

// The authentication hooks a host application may install: it then signs
// in and refreshes sessions itself, and the core reads the result from
// `response` after a callback with code 0.
class AuthProxy {
public:
    virtual ~AuthProxy() = default;
    virtual void Login(const std::string& address, const std::string& password,
                       const std::shared_ptr<UnivseralCallback>& callback) = 0;
    virtual void Logout(const std::string& address) = 0;
    virtual void RefreshSession(const std::string& address, const std::shared_ptr<UnivseralCallback>& callback) = 0;
    virtual AuthResponse response() = 0;
};

// The bridged account module; the core's operations are on wan::AccountModule.
class AccountModule {
public:
    virtual ~AccountModule() = default;
};

}  // namespace zorvel_gen
