/*
 * Turns what is typed on a login screen into calls on the login router and the account module, and
 * their answers into screen updates. A password login passes through `DoLogin`, `Login` and
 * `DoLoginWithConfig`: the first stores the values and chooses between captcha check and login,
 * the second obtains the server configuration, the third hands both to the router. Failures return
 * through `call`, where a session id opens the captcha cycle; a verified captcha goes straight to
 * `DoLoginWithConfig`. While `serverConfigKnown_` is set, `Login` uses the stored configuration
 * without asking again. The object must be owned by a `shared_ptr`, because the asynchronous steps
 * use `weak_from_this` and `shared_from_this`.
 */
#include "presenters/login/login_presenter.h"

#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/error/error.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "src/mail/draft/localized_text.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr size_t kProposalCount = 3;
constexpr const char* kEmptyCaptchaText = "Please input the verification code";
constexpr const char* kNoRouterText = "not available";

// Allocated once and never deleted, so the lock stays usable for a thread that still runs while
// static objects are destroyed at exit.
std::mutex& domainsMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Hands out a reference to the shared list, so `domainsMutex` must be held for as long as it is
// used.
std::vector<std::string>& domains() {
    static auto* list = new std::vector<std::string>();
    return *list;
}

using CaptchaFailed =
    _cbwrapper<zorvel_gen::CaptchaFailedCallback, void, const std::shared_ptr<zorvel_gen::Error>&, const std::string&>;
using ConfigAnswer = _cbwrapper<zorvel_gen::ServerConfigCallback, void, const zorvel_gen::ServerConfig&>;
using Located = _cbwrapper<zorvel_gen::LocateSuccessCallback, void, zorvel_gen::MailAccountType>;

}  // namespace

void LoginPresenter::SetProposalDomains(std::vector<std::string> list) {
    // The cut happens before the lock, since `list` belongs to this call. Five domains lose the
    // last two; two stay as they are.
    if (list.size() > kProposalCount) list.resize(kProposalCount);
    std::lock_guard<std::mutex> lock(domainsMutex());
    domains() = std::move(list);
}

std::vector<std::string> LoginPresenter::ProposalDomains() {
    std::lock_guard<std::mutex> lock(domainsMutex());
    // The copy is made under the lock, so a caller can loop over it while another thread sets a
    // new list.
    return domains();
}

LoginPresenter::LoginPresenter(std::shared_ptr<AccountModule> accountModule)
    : accountModule_(std::move(accountModule)) {}

void LoginPresenter::UpdateUsername(const std::string& username) {
    // Must come before the assignment below, which would make the two names equal. A changed name
    // makes the next `Login` ask the router again; the same text reported twice keeps the known
    // configuration.
    if (username != username_) serverConfigKnown_ = false;
    username_ = username;
    if (zorvel::StringUtils::isValidEmail(username)) {
        usernameSuggests_.clear();
        usernameIsAddress_ = true;
        const auto labels = zorvel::StringUtils::string_split(zorvel::StringUtils::getEmailDomain(username), ".");
        // With the domain "mail.example.com" the first label, "mail", becomes the mailbox name
        // that `DoLoginWithConfig` passes on. It replaces a name set through `UpdateMailboxName`.
        if (!labels.empty()) mailboxName_ = labels.front();
        if (ui_) ui_->OnFormValidStateUpdate(true, !password_.empty());
    } else {
        usernameSuggests_.clear();
        // The name exactly as typed, even with an "@" in it.
        for (const auto& domain : ProposalDomains()) usernameSuggests_.push_back(username + "@" + domain);
        usernameIsAddress_ = false;
        if (ui_) ui_->OnFormValidStateUpdate(false, !username.empty() && !password_.empty());
    }
    // Sent after both branches: the empty list that follows a whole address replaces the proposals
    // sent for an earlier text.
    if (ui_) ui_->OnUsernameSuggestsUpdate(usernameSuggests_);
}

// Tests the stored name again instead of reading `usernameIsAddress_`, because `DoLogin` and
// `DoLocate` can change `username_` without updating that flag.
void LoginPresenter::UpdatePassword(const std::string& password) {
    password_ = password;
    if (ui_) {
        ui_->OnFormValidStateUpdate(zorvel::StringUtils::isValidEmail(username_),
                                    !username_.empty() && !password_.empty());
    }
}

void LoginPresenter::UpdateCaptcha() { refreshCaptcha(); }

// The success continuation shared by the token, auth code and OAuth logins. It reads `ui_` when
// the answer arrives, so an interface set in the meantime is the one that hears it.
std::function<void(const std::shared_ptr<Account>&)> LoginPresenter::successFunction() {
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    return [weak](const std::shared_ptr<Account>& account) {
        auto self = weak.lock();
        if (self && self->ui_) self->ui_->OnLoginSuccess(account);
    };
}

// Works from its arguments alone and leaves the form's stored name and password as they are;
// `DoLogin` is the entry that stores them.
void LoginPresenter::Login(const std::string& username, const std::string& password, const std::string& sessionId,
                           const std::string& dynamicCode, const std::string& answers, bool checkCertificate) {
    if (serverConfigKnown_) {
        DoLoginWithConfig(username, password, sessionId, dynamicCode, answers, checkCertificate, serverConfig_);
        return;
    }
    auto router = zorvel_gen::LoginRouter::GetInstance();
    if (!router) {
        refuseWithoutRouter();
        return;
    }
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    // The login's values are captured by copy, because the reference parameters may no longer
    // exist when the router answers.
    router->QueryServerConfig(
        username, std::make_shared<ConfigAnswer>([weak, username, password, sessionId, dynamicCode, answers,
                                                  checkCertificate](const zorvel_gen::ServerConfig& config) {
            auto self = weak.lock();
            if (!self) return;
            // Kept before the authentication type is tested, so `serverConfig` gives the screen
            // this configuration in the OAuth case too.
            self->serverConfigKnown_ = true;
            self->serverConfig_ = config;
            if (config.authType == 1) {
                // The OAuth login starts only from the screen (DoLoginWithOAuth).
                if (self->ui_) self->ui_->OnRedirectToOAuthLogin(0);
                return;
            }
            self->DoLoginWithConfig(username, password, sessionId, dynamicCode, answers, checkCertificate, config);
        }));
}

void LoginPresenter::refuseWithoutRouter() {
    // No standard-protocol kit is installed: a password login has nowhere
    // to go, and the screen hears that once.
    if (ui_) ui_->OnLoginFailure(std::make_shared<Error>(kNoRouterCode, kNoRouterText, false));
}

void LoginPresenter::DoLocate(const std::string& address) {
    // An empty address locates the stored name. A given one replaces it first, so later steps such
    // as `SSOLoginURL` work with the new name.
    if (!address.empty()) username_ = address;
    if (!accountModule_) return;
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    accountModule_->locate(
        username_,
        std::make_shared<Located>([weak](zorvel_gen::MailAccountType type) {
            auto self = weak.lock();
            if (self && self->ui_) self->ui_->OnLocateSuccess(type);
        }),
        [weak](const AccountModule::ErrorPtr& error) {
            auto self = weak.lock();
            if (self && self->ui_) self->ui_->OnLocateFailure(error);
        });
}

void LoginPresenter::DoLogin(const std::string& username, const std::string& password, const std::string& captcha,
                             const std::string& dynamicCode, const std::string& answers, bool checkCertificate) {
    if (!username.empty()) username_ = username;
    if (!password.empty()) password_ = password;
    // The code and the answers are kept because the retry after a captcha runs without these
    // arguments: `verifyCaptcha` reads the fields once its check succeeds. Empty arguments
    // overwrite too, so nothing remains from an earlier attempt.
    dynamicCode_ = dynamicCode;
    questionAndAnswers_ = answers;
    // An open session means that a challenge waits. With session "s1" and no dynamic code the
    // captcha is checked first; with "s1" and the code "1234" the login goes out directly and
    // carries both. Without a session the captcha argument is not used.
    if (!sessionId_.empty() && dynamicCode_.empty()) {
        verifyCaptcha(captcha);
        return;
    }
    // This login sends the password it was given; the stored one (kept when
    // the argument is empty) serves the retry after a verified captcha.
    Login(username_, password, sessionId_, dynamicCode, answers, checkCertificate);
}

void LoginPresenter::DoLoginWithToken(const std::string& address, const std::string& token) {
    // The presenter passes itself as the failure callback, so a refusal arrives in `call` and can
    // open the captcha cycle just as for a password login.
    if (accountModule_) accountModule_->loginWithSSOToken(address, token, successFunction(), shared_from_this());
}

void LoginPresenter::DoLoginWithAuthCode(const std::string& address, const std::string& authCode) {
    if (accountModule_) accountModule_->loginWithSSOAuthCode(address, authCode, successFunction(), shared_from_this());
}

void LoginPresenter::DoLoginWithConfig(const std::string& username, const std::string& password,
                                       const std::string& sessionId, const std::string& dynamicCode,
                                       const std::string& answers, bool checkCertificate,
                                       const zorvel_gen::ServerConfig& config) {
    // Fetched here again, because this step is also reached without a router lookup: from the
    // captcha retry, and from `Login` when the configuration is already known.
    auto router = zorvel_gen::LoginRouter::GetInstance();
    if (!router) {
        refuseWithoutRouter();
        return;
    }
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    router->LoginWithConfig(
        username, password, mailboxName_, sessionId, dynamicCode, answers, checkCertificate, config,
        [weak](const std::shared_ptr<Account>& account) {
            auto self = weak.lock();
            if (!self) return;
            // A completed login drops the configuration and the mailbox name, so the next `Login`
            // asks the router afresh. A failure leaves both in place, and a retry for the same
            // name saves the query.
            self->serverConfigKnown_ = false;
            self->mailboxName_.clear();
            if (self->ui_) self->ui_->OnLoginSuccess(account);
        },
        shared_from_this());
}

void LoginPresenter::DoLoginWithOAuth(const std::string& address,
                                      const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& challenge) {
    if (!accountModule_) return;
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    accountModule_->loginSubFlowOAuth(address, challenge, successFunction(), [weak](const AccountModule::ErrorPtr& error) {
        auto self = weak.lock();
        // The empty session id makes `call` end in `OnLoginFailure`, so an OAuth failure never
        // starts a captcha. A null error reports nothing.
        if (self && error) self->call("", "", error, "", "", "");
    });
}

// Empties the form for another account. Clearing the session matters to `DoLogin`, which would
// otherwise take the next login for the answer to a captcha. The next name typed differs from the
// emptied one, so `UpdateUsername` also forgets the old server configuration.
void LoginPresenter::SwitchAccount() {
    usernameSuggests_.clear();
    username_.clear();
    password_.clear();
    sessionId_.clear();
    usernameIsAddress_ = false;
}

void LoginPresenter::QueryServerConfig(const std::string& address,
                                       const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) {
    if (serverConfigKnown_) {
        // Answered before this call returns, whereas the query below answers whenever the router
        // does. A caller must cope with both orders.
        if (callback) callback->call(serverConfig_);
        return;
    }
    auto router = zorvel_gen::LoginRouter::GetInstance();
    if (!router) {
        // Nothing to ask: the screen still hears one configuration, the
        // service's own, which is not kept (a login then fails as above).
        if (callback) callback->call(zorvel_gen::ServerConfig{});
        return;
    }
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    router->QueryServerConfig(
        address, std::make_shared<ConfigAnswer>([weak, callback](const zorvel_gen::ServerConfig& config) {
            auto self = weak.lock();
            if (!self) return;
            // Stored before the callback runs, so a callback that starts a login at once finds the
            // configuration known and `Login` sends no second query.
            self->serverConfig_ = config;
            self->serverConfigKnown_ = true;
            if (callback) callback->call(config);
        }));
}

std::string LoginPresenter::SSOLoginURL() {
    auto config = RPCClientFactory::sharedInstance()->GetConfig(username_);
    return config ? config->getUrl("sso") : std::string();
}

// The session id decides what a failure means. Without one the attempt is over and the screen gets
// the error; with one the screen gets `OnSessionIdChanged` instead, and a captcha is requested.
void LoginPresenter::call(const std::string& sessionId, const std::string&,
                          const std::shared_ptr<zorvel_gen::Error>& error, const std::string&,
                          const std::string& questions, const std::string& securityPhone) {
    if (sessionId.empty()) {
        if (ui_) ui_->OnLoginFailure(error);
        return;
    }
    // Must be set before `refreshCaptcha`, which reads the session from this field.
    // `questionAndAnswers_` holds the questions from here on, until the next `DoLogin` puts the
    // answers in their place.
    sessionId_ = sessionId;
    questionAndAnswers_ = questions;
    securityPhone_ = securityPhone;
    if (ui_) ui_->OnSessionIdChanged(true, questionAndAnswers_, securityPhone_);
    refreshCaptcha();
}

void LoginPresenter::refreshCaptcha() {
    // The earlier request is cancelled before a new one starts, so `captchaRequest_` refers to the
    // newest one or is null.
    if (captchaRequest_) captchaRequest_->cancel();
    captchaRequest_ = nullptr;
    if (!accountModule_) return;
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    // The picture goes to the receiver that is set at this moment; the presenter itself handles
    // just the failure.
    captchaRequest_ = accountModule_->getCaptcha(
        sessionId_, kCaptchaWidth, kCaptchaHeight, captchaReceiver_,
        std::make_shared<CaptchaFailed>([weak](const std::shared_ptr<zorvel_gen::Error>& error, const std::string& next) {
            auto self = weak.lock();
            if (!self) return;
            if (self->ui_) self->ui_->OnRefreshCaptchaFailure(error);
            // One new request for each failure that names a new session.
            if (!next.empty()) {
                // The recursive call reads the session from the field, so it is stored first.
                // Failures naming "s2" and then "s3" lead to two more requests; one with an empty
                // `next` ends the chain.
                self->sessionId_ = next;
                self->refreshCaptcha();
            }
        }));
}

void LoginPresenter::verifyCaptcha(const std::string& captcha) {
    if (captcha.empty() && ui_) {
        // Kept as 501: the translating form of the error would map the code.
        ui_->OnLoginFailure(std::make_shared<Error>(kEmptyCaptchaCode, LocalizedText(kEmptyCaptchaText), false));
        return;
    }
    if (!accountModule_) return;
    std::weak_ptr<LoginPresenter> weak = weak_from_this();
    accountModule_->verifyCaptcha(
        sessionId_, captcha,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            // Moves the id out of the field: with "s1" stored, `session` becomes "s1" and
            // `sessionId_` is empty. The retry still carries the id, while a later `DoLogin` is no
            // longer treated as a captcha answer unless `call` stores a new session.
            const std::string session = std::exchange(self->sessionId_, std::string());
            if (self->ui_) self->ui_->OnSessionIdChanged(false, "", "");
            self->serverConfig_.proto = 0;
            // Continues from the stored fields, since the arguments of `DoLogin` are gone by now.
            // Its certificate flag is not stored, so the retry passes `true`.
            self->DoLoginWithConfig(self->username_, self->password_, session, self->dynamicCode_,
                                    self->questionAndAnswers_, true, self->serverConfig_);
        },
        std::make_shared<CaptchaFailed>([weak](const std::shared_ptr<zorvel_gen::Error>& error, const std::string& next) {
            auto self = weak.lock();
            if (!self) return;
            if (self->ui_) self->ui_->OnLoginFailure(error);
            // After a failed check the session changes when the service names another one. With an
            // empty `next` the refresh asks for a new picture for the current session.
            if (!next.empty()) self->sessionId_ = next;
            self->refreshCaptcha();
        }));
}

}  // namespace wan

namespace zorvel_gen {

// Gives null without an SDK root or its entrance, so the result must be tested. The interface is
// attached before the return and hears the first operation.
std::shared_ptr<LoginUI> LoginUI::CreateInstance(const std::shared_ptr<wan::Account>&,
                                                 const std::shared_ptr<LoginInterface>& ui) {
    auto root = wan::SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    if (!entrance) return nullptr;
    auto presenter = std::make_shared<wan::LoginPresenter>(entrance->GetAccountModule());
    presenter->AddInterface(ui);
    return presenter;
}

}  // namespace zorvel_gen
