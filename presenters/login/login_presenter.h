// `wan::LoginPresenter`: the logic of the login screen. It keeps the form's
// values, proposes whole addresses while a user name is typed, tells the
// screen whether the form may be sent, asks the login router for the
// server configuration of the address's domain (sending OAuth domains to
// the screen's OAuth flow) and hands the login to the router. It runs the
// service's challenge cycle: a login that fails with a session id shows the
// challenge and fetches a captcha; a verified captcha retries the login
// with that session id; a dynamic code retries it directly.
//
// Threads: no lock. The operations and the continuations are expected on
// one thread; the presenter never changes threads, so the screen hears on
// the thread on which the account module or the router answered. The
// continuations hold the presenter weakly, except that the presenter is
// itself the failure callback of the logins it starts, which keeps it
// alive until that login has answered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"
#include "presenters/zorvel_gen/login_ui.h"

namespace wan {

class AccountModule;

class LoginPresenter final : public zorvel_gen::LoginUI,
                             public zorvel_gen::LoginFailureCallBack,
                             public std::enable_shared_from_this<LoginPresenter> {
public:
    // The code of the refusal of an empty captcha (nothing is sent then).
    static constexpr int32_t kEmptyCaptchaCode = 501;
    // A password login while no login router is installed.
    static constexpr int32_t kNoRouterCode = 400;
    static constexpr float kCaptchaWidth = 100.0f;
    static constexpr float kCaptchaHeight = 60.0f;

    // The operator's mail domains proposed for a bare user name, in order
    // (the application sets them from its settings at start-up; the first
    // three are used). Any thread.
    static void SetProposalDomains(std::vector<std::string> domains);
    static std::vector<std::string> ProposalDomains();

    explicit LoginPresenter(std::shared_ptr<AccountModule> accountModule);

    void LoadHistory() override {}
    void UpdateUsername(const std::string& username) override;
    void UpdatePassword(const std::string& password) override;
    void UpdateMailboxName(const std::string& name) override { mailboxName_ = name; }
    void UpdateVerifyCode(const std::string& code) override { verifyCode_ = code; }
    void UpdateCaptcha() override;
    void Login(const std::string& username, const std::string& password, const std::string& sessionId,
               const std::string& dynamicCode, const std::string& answers, bool checkCertificate) override;
    void DoLocate(const std::string& address) override;
    // An empty password argument keeps the password the form holds (the
    // retry after a verified captcha sends that one), but this login goes
    // with the empty argument.
    void DoLogin(const std::string& username, const std::string& password, const std::string& captcha,
                 const std::string& dynamicCode, const std::string& answers, bool checkCertificate) override;
    void DoLoginWithToken(const std::string& address, const std::string& token) override;
    void DoLoginWithAuthCode(const std::string& address, const std::string& authCode) override;
    void DoLoginWithConfig(const std::string& username, const std::string& password, const std::string& sessionId,
                           const std::string& dynamicCode, const std::string& answers, bool checkCertificate,
                           const zorvel_gen::ServerConfig& config) override;
    void DoLoginWithOAuth(const std::string& address,
                          const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& challenge) override;
    void SwitchAccount() override;
    void AddInterface(const std::shared_ptr<zorvel_gen::LoginInterface>& ui) override { ui_ = ui; }
    void AddCaptchaReceiver(const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& receiver) override {
        captchaReceiver_ = receiver;
    }
    void QueryServerConfig(const std::string& address,
                           const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) override;
    void UpdateServerConfig(const zorvel_gen::ServerConfig& config) override { serverConfig_ = config; }
    bool isFormValid() override { return usernameIsAddress_; }
    std::vector<std::string> usernameSuggests() override { return usernameSuggests_; }
    zorvel_gen::ServerConfig serverConfig() override { return serverConfig_; }
    std::string SSOLoginURL() override;
    std::string sessionId() override { return sessionId_; }

    // A login failed: with a session id the service asks for a challenge.
    void call(const std::string& sessionId, const std::string& faceCertifyParam,
              const std::shared_ptr<zorvel_gen::Error>& error, const std::string& resultCode,
              const std::string& questions, const std::string& securityPhone) override;

private:
    void refreshCaptcha();
    void refuseWithoutRouter();
    void verifyCaptcha(const std::string& captcha);
    std::function<void(const std::shared_ptr<Account>&)> successFunction();

    const std::shared_ptr<AccountModule> accountModule_;
    std::shared_ptr<zorvel_gen::LoginInterface> ui_;
    std::shared_ptr<zorvel_gen::CaptchaSuccessCallback> captchaReceiver_;
    std::shared_ptr<zorvel_gen::ICancel> captchaRequest_;
    zorvel_gen::ServerConfig serverConfig_;
    std::vector<std::string> usernameSuggests_;
    std::string username_;
    std::string password_;
    std::string mailboxName_;
    std::string sessionId_;
    std::string verifyCode_;
    std::string dynamicCode_;
    std::string questionAndAnswers_;
    std::string securityPhone_;
    bool usernameIsAddress_ = false;
    bool serverConfigKnown_ = false;
};

}  // namespace wan
