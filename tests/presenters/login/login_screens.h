// Recording stand-ins of what the login presenter talks to: the login
// screen, the captcha view, and a login router in the SDK root's slot whose
// domains the test scripts (the rest go to the service's own login).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account.h"
#include "retrieval/login/login_router_impl.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/pool/object_pool.h"
#include "tests/presenters/presenter_world.h"

namespace presenterworld {

inline std::string codeOf(const std::shared_ptr<zorvel_gen::Error>& error) {
    return error ? std::to_string(error->error_code()) : "null";
}

class LoginScreen final : public zorvel_gen::LoginInterface {
public:
    void OnUsernameSuggestsUpdate(const std::vector<std::string>& s) override { log.add("suggests:" + joined(s)); }
    void OnFormValidStateUpdate(bool isEmail, bool enabled) override {
        log.add(std::string("valid:") + (isEmail ? "1" : "0") + (enabled ? "1" : "0"));
    }
    void OnLocateSuccess(zorvel_gen::MailAccountType type) override {
        log.add("located:" + std::to_string(static_cast<int>(type)));
    }
    void OnLocateFailure(const std::shared_ptr<zorvel_gen::Error>& e) override { log.add("locateFailure:" + codeOf(e)); }
    void OnLoginSuccess(const std::shared_ptr<wan::Account>& a) override {
        log.add("loginSuccess:" + (a ? a->email() : std::string("null")));
    }
    void OnLoginFailure(const std::shared_ptr<zorvel_gen::Error>& e) override {
        log.add("loginFailure:" + codeOf(e));
        lastError = e;
    }
    void OnRefreshCaptchaFailure(const std::shared_ptr<zorvel_gen::Error>& e) override {
        log.add("captchaFailure:" + codeOf(e));
    }
    void OnSessionIdChanged(bool challenged, const std::string& questions, const std::string& phone) override {
        log.add(std::string("session:") + (challenged ? "1" : "0") + "|" + questions + "|" + phone);
    }
    void OnRedirectToQQLogin() override { log.add("qq"); }
    void OnRedirectToOAuthLogin(int32_t value) override { log.add("oauth:" + std::to_string(value)); }
    void OnServerConfigInvalid(const zorvel_gen::ServerConfig&, const std::shared_ptr<zorvel_gen::Error>&) override {
        log.add("configInvalid");
    }
    void OnServerCerficateUnsafe(const std::string&) override { log.add("certificateUnsafe"); }

    Journal log;
    std::shared_ptr<zorvel_gen::Error> lastError;
};

class CaptchaView final : public zorvel_gen::CaptchaSuccessCallback {
public:
    void call(const std::string& image, const std::shared_ptr<zorvel_gen::Error>&) override {
        log.add(image.empty() ? "empty image" : "image");
    }
    Journal log;
};

// A router in the root's slot: answers the scripted configuration of a
// domain (the service's own for any other), records what it is asked and
// hands logins and logouts to the kit's router over the SDK's account
// module.
class ScriptedRouter final : public zorvel_gen::LoginRouter, public wan::BaseObject {
public:
    ScriptedRouter() : real(std::make_shared<wan::LoginRouterImpl>()) {
        auto root = wan::SDKRoot::Process();
        real->SetAccountModule(root && root->entrance() ? root->entrance()->GetAccountModule() : nullptr);
    }

    int32_t GetObjectID() override { return wan::kRootSlotLoginRouterImpl; }

    void SetAccountAutoBinding(bool enabled) override { real->SetAccountAutoBinding(enabled); }
    void Login(const std::string& address, const std::string& password, const std::string& mailboxName,
               bool checkCertificate, AccountFunction success,
               const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        real->Login(address, password, mailboxName, checkCertificate, std::move(success), failure);
    }
    void QueryServerConfig(const std::string& address,
                           const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) override {
        log.add("query:" + address);
        const auto at = address.rfind('@');
        const auto found = domains.find(at == std::string::npos ? "" : address.substr(at + 1));
        callback->call(found == domains.end() ? zorvel_gen::ServerConfig{} : found->second);
    }
    void LoginWithConfig(const std::string& address, const std::string& password, const std::string& mailboxName,
                         const std::string& sessionId, const std::string& dynamicCode, const std::string& answers,
                         bool checkCertificate, const zorvel_gen::ServerConfig& config, AccountFunction success,
                         const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        log.add("login:" + address + "|" + mailboxName + "|" + sessionId + "|proto" + std::to_string(config.proto));
        real->LoginWithConfig(address, password, mailboxName, sessionId, dynamicCode, answers, checkCertificate, config,
                              std::move(success), failure);
    }
    void Logout(const std::shared_ptr<wan::Account>& account, std::function<void()> completion) override {
        log.add("logout:" + account->email());
        real->Logout(account, std::move(completion));
    }
    void GetLoginConfigs(const std::string& domain, const std::shared_ptr<zorvel_gen::ServerConfigsCallback>& callback,
                         ErrorFunction failure) override {
        real->GetLoginConfigs(domain, callback, std::move(failure));
    }
    void SubmitLoginConfig(const std::string& domain, const zorvel_gen::ServerConfig& config,
                           std::function<void()> success, ErrorFunction failure) override {
        real->SubmitLoginConfig(domain, config, std::move(success), std::move(failure));
    }

    std::shared_ptr<wan::LoginRouterImpl> real;
    std::map<std::string, zorvel_gen::ServerConfig> domains;
    Journal log;
};

}  // namespace presenterworld
