// The generated interfaces of the login screen: `LoginUI`, the presenter the
// screen drives, and `LoginInterface`, the screen's callback object. Slot
// order is the order below.
//
// The presenter never changes threads: each notice reaches the screen on the
// thread on which the account module or the login router finished (the
// core's task queues run on "main"); the screen moves to its own queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "retrieval/zorvel_gen/login_router.h"
#include "src/skeleton/zorvel_gen/account_module.h"

namespace wan {
class Account;
}

namespace zorvel_gen {

class LoginInterface {
public:
    virtual ~LoginInterface() = default;

    virtual void OnUsernameSuggestsUpdate(const std::vector<std::string>& suggests) = 0;
    virtual void OnFormValidStateUpdate(bool isEmail, bool isEnabled) = 0;
    virtual void OnLocateSuccess(MailAccountType type) = 0;
    virtual void OnLocateFailure(const std::shared_ptr<Error>& error) = 0;
    virtual void OnLoginSuccess(const std::shared_ptr<wan::Account>& account) = 0;
    virtual void OnLoginFailure(const std::shared_ptr<Error>& error) = 0;
    virtual void OnRefreshCaptchaFailure(const std::shared_ptr<Error>& error) = 0;
    virtual void OnSessionIdChanged(bool challenged, const std::string& questions, const std::string& securityPhone) = 0;
    virtual void OnRedirectToQQLogin() = 0;
    virtual void OnRedirectToOAuthLogin(int32_t value) = 0;
    virtual void OnServerConfigInvalid(const ServerConfig& config, const std::shared_ptr<Error>& error) = 0;
    virtual void OnServerCerficateUnsafe(const std::string& text) = 0;
};

class LoginUI {
public:
    virtual ~LoginUI() = default;

    // A presenter over the SDK entrance's account module with the screen
    // attached; null while the SDK is not set up. The account is not used.
    static std::shared_ptr<LoginUI> CreateInstance(const std::shared_ptr<wan::Account>& account,
                                                   const std::shared_ptr<LoginInterface>& ui);

    virtual void LoadHistory() = 0;
    virtual void UpdateUsername(const std::string& username) = 0;
    virtual void UpdatePassword(const std::string& password) = 0;
    virtual void UpdateMailboxName(const std::string& name) = 0;
    virtual void UpdateVerifyCode(const std::string& code) = 0;
    virtual void UpdateCaptcha() = 0;
    virtual void Login(const std::string& username, const std::string& password, const std::string& sessionId,
                       const std::string& dynamicCode, const std::string& answers, bool checkCertificate) = 0;
    virtual void DoLocate(const std::string& address) = 0;
    virtual void DoLogin(const std::string& username, const std::string& password, const std::string& captcha,
                         const std::string& dynamicCode, const std::string& answers, bool checkCertificate) = 0;
    virtual void DoLoginWithToken(const std::string& address, const std::string& token) = 0;
    virtual void DoLoginWithAuthCode(const std::string& address, const std::string& authCode) = 0;
    virtual void DoLoginWithConfig(const std::string& username, const std::string& password,
                                   const std::string& sessionId, const std::string& dynamicCode,
                                   const std::string& answers, bool checkCertificate, const ServerConfig& config) = 0;
    virtual void DoLoginWithOAuth(const std::string& address, const std::shared_ptr<LoginChallengeBlock>& challenge) = 0;
    virtual void SwitchAccount() = 0;
    virtual void AddInterface(const std::shared_ptr<LoginInterface>& ui) = 0;
    virtual void AddCaptchaReceiver(const std::shared_ptr<CaptchaSuccessCallback>& receiver) = 0;
    virtual void QueryServerConfig(const std::string& address, const std::shared_ptr<ServerConfigCallback>& callback) = 0;
    virtual void UpdateServerConfig(const ServerConfig& config) = 0;
    virtual bool isFormValid() = 0;
    virtual std::vector<std::string> usernameSuggests() = 0;
    virtual ServerConfig serverConfig() = 0;
    virtual std::string SSOLoginURL() = 0;
    virtual std::string sessionId() = 0;
};

}  // namespace zorvel_gen
