// `WANLoginUI`: the Qt face of the login screen's presenter (user-name
// suggestions, form state, locating the account's server, the password,
// token, authorisation-code and single-sign-on logins, captcha, server
// configuration), held by the login window over one core presenter. Texts
// cross as UTF-8 (a result is null only for bytes that are not UTF-8), the
// server configuration as `WANServerConfig`. Calls run on the caller's
// thread; a throw in the core is logged and gives the empty value. The window's callback objects are
// the core's (`zorvel_gen::LoginInterface`, the captcha receiver, the
// server-configuration callback, the single-sign-on challenge).
// (Each of these interfaces has one implementer, its screen: no Qt
// protocol stands between them and the core.)
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "bridge/retrieval/wan_login_router.h"
#include "presenters/zorvel_gen/login_ui.h"

class WANAccount;

class WANLoginUI {
public:
    explicit WANLoginUI(std::shared_ptr<zorvel_gen::LoginUI> core) : core_(std::move(core)) {}
    // A presenter for `account` (a null one: a new sign-in); null when the
    // core makes none.
    static std::shared_ptr<WANLoginUI> CreateInstance(const WANAccount& account,
                                                      std::shared_ptr<zorvel_gen::LoginInterface> ui);
    static std::shared_ptr<WANLoginUI> fromCore(std::shared_ptr<zorvel_gen::LoginUI> core);
    const std::shared_ptr<zorvel_gen::LoginUI>& toCore() const { return core_; }

    void LoadHistory();
    void UpdateUsername(const QString& username);
    void UpdatePassword(const QString& password);
    void UpdateMailboxName(const QString& name);
    void UpdateVerifyCode(const QString& code);
    void UpdateCaptcha();
    void Login(const QString& username, const QString& password, const QString& sessionId, const QString& dynamicCode,
               const QString& answers, bool checkCertificate);
    void DoLocate(const QString& address);
    void DoLogin(const QString& username, const QString& password, const QString& captcha, const QString& dynamicCode,
                 const QString& answers, bool checkCertificate);
    void DoLoginWithToken(const QString& address, const QString& token);
    void DoLoginWithAuthCode(const QString& address, const QString& authCode);
    void DoLoginWithConfig(const QString& username, const QString& password, const QString& sessionId,
                           const QString& dynamicCode, const QString& answers, bool checkCertificate,
                           const WANServerConfig& config);
    void DoLoginWithOAuth(const QString& address, std::shared_ptr<zorvel_gen::LoginChallengeBlock> challenge);
    void SwitchAccount();
    void AddInterface(std::shared_ptr<zorvel_gen::LoginInterface> ui);
    void AddCaptchaReceiver(std::shared_ptr<zorvel_gen::CaptchaSuccessCallback> receiver);
    void QueryServerConfig(const QString& address, std::shared_ptr<zorvel_gen::ServerConfigCallback> callback);
    void UpdateServerConfig(const WANServerConfig& config);
    bool isFormValid();
    QStringList usernameSuggests();
    WANServerConfig serverConfig();
    QString SSOLoginURL();
    QString sessionId();

private:
    const std::shared_ptr<zorvel_gen::LoginUI> core_;
};
