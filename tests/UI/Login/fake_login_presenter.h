// A login presenter that records what the login window asks of it, and a
// challenge completion that records the answers, for the login window's
// tests with and without the web step's page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "presenters/zorvel_gen/login_ui.h"

namespace quenrak::test {

// Each recorded request becomes one string in `calls`, in order of arrival, so a test can compare
// the text or look at front() and back(). Requests with an empty body leave no trace there.
// Nothing is answered by itself: the screen, the captcha receiver and the challenge block are
// kept, and the test plays the core by calling them.
struct FakeLoginPresenter : zorvel_gen::LoginUI {
    std::vector<std::string> calls;
    std::shared_ptr<zorvel_gen::LoginChallengeBlock> challenge;
    std::shared_ptr<zorvel_gen::LoginInterface> ui;
    std::shared_ptr<zorvel_gen::CaptchaSuccessCallback> captcha;
    // What SSOLoginURL answers.
    std::string ssoBase;

    void LoadHistory() override {}
    void UpdateUsername(const std::string&) override {}
    void UpdatePassword(const std::string&) override {}
    void UpdateMailboxName(const std::string&) override {}
    void UpdateVerifyCode(const std::string&) override {}
    void UpdateCaptcha() override { calls.push_back("captcha"); }
    void Login(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
               bool) override {}
    void DoLocate(const std::string& address) override { calls.push_back("locate[" + address + "]"); }
    void DoLogin(const std::string& user, const std::string& password, const std::string& captchaText,
                 const std::string&, const std::string&, bool check) override {
        // The two unnamed strings are left out of the record. An empty captcha still has its place
        // between the bars, as in "login[bob| pa ss ||1]".
        calls.push_back("login[" + user + "|" + password + "|" + captchaText + "|" + (check ? "1" : "0") + "]");
    }
    void DoLoginWithToken(const std::string& address, const std::string& token) override {
        calls.push_back("token[" + address + "|" + token + "]");
    }
    void DoLoginWithAuthCode(const std::string& address, const std::string& code) override {
        calls.push_back("code[" + address + "|" + code + "]");
    }
    void DoLoginWithConfig(const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&, bool, const zorvel_gen::ServerConfig&) override {}
    void DoLoginWithOAuth(const std::string& address,
                          const std::shared_ptr<zorvel_gen::LoginChallengeBlock>& block) override {
        calls.push_back("oauth[" + address + "]");
        // Kept, not run: a test calls the block later with its own input and completion. It is
        // null until an OAuth login is asked for.
        challenge = block;
    }
    void SwitchAccount() override { calls.push_back("switch"); }
    // This reference keeps the screen object alive after its window is gone, so late notices can
    // still be sent through it.
    void AddInterface(const std::shared_ptr<zorvel_gen::LoginInterface>& screen) override { ui = screen; }
    void AddCaptchaReceiver(const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& receiver) override {
        captcha = receiver;
    }
    void QueryServerConfig(const std::string&, const std::shared_ptr<zorvel_gen::ServerConfigCallback>&) override {}
    void UpdateServerConfig(const zorvel_gen::ServerConfig&) override {}
    bool isFormValid() override { return true; }
    std::vector<std::string> usernameSuggests() override { return {}; }
    zorvel_gen::ServerConfig serverConfig() override { return {}; }
    std::string SSOLoginURL() override { return ssoBase; }
    std::string sessionId() override { return {}; }
};

// Takes repeated answers without complaint, so the size of `outputs` shows whether a challenge was
// answered more than once.
struct RecordingComplete : zorvel_gen::LoginChallengeComplete {
    std::vector<std::shared_ptr<zorvel_gen::LoginChallengeOutput>> outputs;
    void call(const std::shared_ptr<zorvel_gen::LoginChallengeOutput>& output) override { outputs.push_back(output); }
};

}  // namespace quenrak::test
