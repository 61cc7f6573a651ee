/*
 * Carries the login window's input to one core presenter and brings its form state back as Qt
 * values. Texts are converted to `std::string` on the way in and to Qt texts on the way out, both
 * inside the guard, so a throw in a conversion is handled like one in the core. The void calls
 * report nothing to the caller: a return means only that the call was made or its throw was
 * logged, not that a login succeeded. Callback objects pass through unwrapped, so the core calls
 * the window's own objects directly.
 */
#include "bridge/presenters/wan_login_ui.h"

#include "account.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/records/wan_account.h"

using bridge::guarded;
using bridge::guardedVoid;
using bridge::need;
using bridge::toQString;
using bridge::toStd;

// The account goes on without a `need` check, because a null one is valid here and stands for a
// new sign-in. A throw ends as a null proxy, just as when the core makes no presenter.
std::shared_ptr<WANLoginUI> WANLoginUI::CreateInstance(const WANAccount& account,
                                                       std::shared_ptr<zorvel_gen::LoginInterface> ui) {
    return fromCore(guarded("LoginUI::CreateInstance",
                            [&] { return zorvel_gen::LoginUI::CreateInstance(account.toCore(), ui); }));
}

// No cache stands behind this: each call over the same core presenter gives a different proxy,
// while the form state they share lives in the core.
std::shared_ptr<WANLoginUI> WANLoginUI::fromCore(std::shared_ptr<zorvel_gen::LoginUI> core) {
    if (!core) return nullptr;
    return std::make_shared<WANLoginUI>(std::move(core));
}

void WANLoginUI::LoadHistory() { guardedVoid("LoadHistory", [&] { need(core_)->LoadHistory(); }); }

void WANLoginUI::UpdateUsername(const QString& username) {
    guardedVoid("UpdateUsername:", [&] { need(core_)->UpdateUsername(toStd(username)); });
}

void WANLoginUI::UpdatePassword(const QString& password) {
    guardedVoid("UpdatePassword:", [&] { need(core_)->UpdatePassword(toStd(password)); });
}

void WANLoginUI::UpdateMailboxName(const QString& name) {
    guardedVoid("UpdateMailboxName:", [&] { need(core_)->UpdateMailboxName(toStd(name)); });
}

void WANLoginUI::UpdateVerifyCode(const QString& code) {
    guardedVoid("UpdateVerifyCode:", [&] { need(core_)->UpdateVerifyCode(toStd(code)); });
}

void WANLoginUI::UpdateCaptcha() { guardedVoid("UpdateCaptcha", [&] { need(core_)->UpdateCaptcha(); }); }

// Five neighbouring parameters are all texts, so the compiler won't notice two of them swapped;
// the order here must match the core's. The third is the session id, where `DoLogin` takes the
// captcha.
void WANLoginUI::Login(const QString& username, const QString& password, const QString& sessionId,
                       const QString& dynamicCode, const QString& answers, bool checkCertificate) {
    guardedVoid("Login", [&] {
        need(core_)->Login(toStd(username), toStd(password), toStd(sessionId), toStd(dynamicCode), toStd(answers),
                           checkCertificate);
    });
}

void WANLoginUI::DoLocate(const QString& address) {
    guardedVoid("DoLocate:", [&] { need(core_)->DoLocate(toStd(address)); });
}

// Same shape as `Login`, but the third text is the captcha, so the two calls can't be exchanged
// without changing that argument.
void WANLoginUI::DoLogin(const QString& username, const QString& password, const QString& captcha,
                         const QString& dynamicCode, const QString& answers, bool checkCertificate) {
    guardedVoid("DoLogin", [&] {
        need(core_)->DoLogin(toStd(username), toStd(password), toStd(captcha), toStd(dynamicCode), toStd(answers),
                             checkCertificate);
    });
}

void WANLoginUI::DoLoginWithToken(const QString& address, const QString& token) {
    guardedVoid("DoLoginWithToken", [&] { need(core_)->DoLoginWithToken(toStd(address), toStd(token)); });
}

void WANLoginUI::DoLoginWithAuthCode(const QString& address, const QString& authCode) {
    guardedVoid("DoLoginWithAuthCode", [&] { need(core_)->DoLoginWithAuthCode(toStd(address), toStd(authCode)); });
}

// Takes the arguments of `Login` in the same order, session id third, and adds the server
// configuration, which is converted inside the guard as well.
void WANLoginUI::DoLoginWithConfig(const QString& username, const QString& password, const QString& sessionId,
                                   const QString& dynamicCode, const QString& answers, bool checkCertificate,
                                   const WANServerConfig& config) {
    guardedVoid("DoLoginWithConfig", [&] {
        need(core_)->DoLoginWithConfig(toStd(username), toStd(password), toStd(sessionId), toStd(dynamicCode),
                                       toStd(answers), checkCertificate, config.toCore());
    });
}

void WANLoginUI::DoLoginWithOAuth(const QString& address, std::shared_ptr<zorvel_gen::LoginChallengeBlock> challenge) {
    guardedVoid("DoLoginWithOAuth", [&] { need(core_)->DoLoginWithOAuth(toStd(address), challenge); });
}

void WANLoginUI::SwitchAccount() { guardedVoid("SwitchAccount", [&] { need(core_)->SwitchAccount(); }); }

// A presenter can be made without an interface, as the application root's own one is, and gets its
// window through this call.
void WANLoginUI::AddInterface(std::shared_ptr<zorvel_gen::LoginInterface> ui) {
    guardedVoid("AddInterface:", [&] { need(core_)->AddInterface(ui); });
}

void WANLoginUI::AddCaptchaReceiver(std::shared_ptr<zorvel_gen::CaptchaSuccessCallback> receiver) {
    guardedVoid("AddCaptchaReceiver:", [&] { need(core_)->AddCaptchaReceiver(receiver); });
}

void WANLoginUI::QueryServerConfig(const QString& address, std::shared_ptr<zorvel_gen::ServerConfigCallback> callback) {
    guardedVoid("QueryServerConfig:callback:", [&] { need(core_)->QueryServerConfig(toStd(address), callback); });
}

void WANLoginUI::UpdateServerConfig(const WANServerConfig& config) {
    guardedVoid("UpdateServerConfig:", [&] { need(core_)->UpdateServerConfig(config.toCore()); });
}

// A throw or a null core presenter also answers false, so false does not prove that the core
// judged the form invalid.
bool WANLoginUI::isFormValid() { return guarded("isFormValid", [&] { return need(core_)->isFormValid(); }); }

QStringList WANLoginUI::usernameSuggests() {
    return guarded("usernameSuggests", [&] { return bridge::toQStringList(need(core_)->usernameSuggests()); });
}

// The core's configuration is converted before the guard returns; after a throw the caller gets an
// empty `WANServerConfig`.
WANServerConfig WANLoginUI::serverConfig() {
    return guarded("serverConfig", [&] { return WANServerConfig::fromCore(need(core_)->serverConfig()); });
}

// The last argument is the answer after a throw. Without it the guard would give a default-made
// QString, which is null; `sessionId` does the same.
QString WANLoginUI::SSOLoginURL() {
    return guarded("SSOLoginURL", [&] { return toQString(need(core_)->SSOLoginURL()); }, QStringLiteral(""));
}

QString WANLoginUI::sessionId() {
    return guarded("sessionId", [&] { return toQString(need(core_)->sessionId()); }, QStringLiteral(""));
}
