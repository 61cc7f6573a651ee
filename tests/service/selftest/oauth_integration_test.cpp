// OAuth sign-in with PKCE as a client and a browser meet it: the sign-in
// page, the code exchange with the client's 32-hex-digit verifier, the
// account information, the refresh grant, and every way a code is refused.
#include <functional>

#include <gtest/gtest.h>

#include "tests/service/form_codec.h"
#include "tests/service/oauth_browser.h"
#include "tests/service/selftest/auth_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

// What the client makes: MD5 of a UUID in upper-case hex, 32 characters.
constexpr const char* kVerifier = "9F86D081884C7D659A2FEAA0C55AD015";
constexpr const char* kState = "2b0e5d4c-8a6f-4c1e-9b7d-3f2a1c0e9d8b";

class OAuth : public AuthTest {
protected:
    std::string authorizationUrl(Params overrides = {}) {
        Params params = {{"email", kAnn},
                         {"lang", "en"},
                         {"devmark", ""},
                         {"response_type", "code"},
                         {"client_id", "Quenrak"},
                         {"state", kState},
                         {"code_challenge", s256(kVerifier)},
                         {"code_challenge_method", "S256"}};
        for (const auto& entry : overrides) {
            std::erase_if(params, [&](const auto& p) { return p.first == entry.first; });
            if (entry.second != "-") params.emplace_back(entry.first, entry.second);
        }
        return url("sso", "oauth2/v2.0/login.json") + "?" + http.encode(params);
    }

    // The code of a sign-in at the page.
    std::string code() {
        const BrowserOutcome page = signInAtPage(authorizationUrl(), kAnnPassword);
        EXPECT_TRUE(page.redirected) << page.error << page.page;
        return queryValue(page.location, "auth_code");
    }

    nlohmann::json exchange(const std::string& code, const std::string& verifier = kVerifier,
                            const std::string& clientId = "Quenrak") {
        return http
            .postForm(url("sso", "oauth2/v2.0/token.json"),
                      signedNow({{"devmark", ""},
                                 {"grant_type", "authorization_code"},
                                 {"client_id", clientId},
                                 {"auth_code", code},
                                 {"code_verifier", verifier},
                                 {"accesstoken", "fszznpv"},
                                 {"fp", "fp-1"},
                                 {"data", "{}"}}))
            .json();
    }

    nlohmann::json refreshGrant(const std::string& refreshToken) {
        return http
            .postForm(url("sso", "oauth2/v2.0/token.json"),
                      signedNow({{"client_id", "Quenrak"},
                                 {"grant_type", "refresh_token"},
                                 {"refresh_token", refreshToken},
                                 {"fp", "fp-2"},
                                 {"data", "{}"}}))
            .json();
    }

    nlohmann::json accountInfo(const std::string& accessToken, const std::string& deviceId = "") {
        Params params = {{"accessToken", accessToken}, {"appKey", "key-1"}, {"os", "Linux"},
                         {"deviceModel", "PC"},       {"language", "en"},  {"fp", "fp-3"},
                         {"data", "{}"}};
        if (!deviceId.empty()) params.emplace_back("deviceId", deviceId);
        return http.get(url("sso", "oauth2/ajax/GetAccountInfoForClient.json"), signedNow(params)).json();
    }
};

TEST_F(OAuth, TheClientsShortVerifierExchangesTheCodeAndTheTokensWork) {
    const BrowserOutcome page = signInAtPage(authorizationUrl(), kAnnPassword);
    ASSERT_TRUE(page.redirected) << page.error << page.page;
    EXPECT_EQ(page.location.rfind(service.auth().oauthRedirectUri() + "?", 0), 0u) << page.location;
    EXPECT_EQ(queryValue(page.location, "state"), kState);
    const std::string code = queryValue(page.location, "auth_code");
    const auto issued = service.auth().oauthCode(code);
    ASSERT_TRUE(issued);
    EXPECT_EQ(issued->challenge, s256(kVerifier)) << "the code is bound to the page's challenge";

    const nlohmann::json tokens = exchange(code);
    ASSERT_TRUE(tokens.contains("access_token")) << tokens.dump();
    EXPECT_FALSE(tokens.contains("resultCode")) << "the token answer is top-level";
    EXPECT_FALSE(tokens["refresh_token"].get<std::string>().empty());
    EXPECT_GT(tokens["expires_in"].get<int64_t>(), 0);

    const nlohmann::json info = accountInfo(tokens["access_token"]);
    EXPECT_EQ(info["email"], kAnn);
    EXPECT_EQ(info["masterAccount"], kAnn);
    EXPECT_EQ(info["nickName"], "Ann");
    EXPECT_EQ(info["userId"], "u-ann");
    EXPECT_TRUE(info["accountType"].is_number());
    EXPECT_GT(info["expires_in"].get<int64_t>(), 0);
    const std::string device = info["deviceId"];
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(accountInfo(tokens["access_token"], device)["deviceId"], device) << "the device keeps its id";
    EXPECT_EQ(api("GET", "v1/system/getacls", tokens["access_token"]).json()["resultCode"], 200);

    // The OAuth refresh token renews on the token endpoint only.
    EXPECT_EQ(http.postForm(url("auth", "v1/system/refreshtoken"),
                            request({{"refreshToken", tokens["refresh_token"]}}))
                  .json()["resultCode"],
              auth_code::kRefreshTokenInvalid);
    const nlohmann::json renewed = refreshGrant(tokens["refresh_token"]);
    ASSERT_TRUE(renewed.contains("access_token")) << renewed.dump();
    EXPECT_NE(renewed["access_token"], tokens["access_token"]);
    EXPECT_EQ(api("GET", "v1/system/getacls", renewed["access_token"]).json()["resultCode"], 200);
    EXPECT_EQ(api("GET", "v1/system/getacls", tokens["access_token"]).json()["resultCode"], auth_code::kTokenInvalid);

    const auto ann = service.auth().account(kAnn);
    ASSERT_EQ(ann->sessions.size(), 1u);
    EXPECT_EQ(ann->sessions[0].channel, TokenChannel::OAuth);
}

TEST_F(OAuth, ACodeIsGoodForOneExchangeByItsClientWithItsVerifier) {
    const struct {
        const char* what;
        std::function<nlohmann::json(const std::string&)> exchange;
        const char* error;
        bool spendsTheCode = true;
    } cases[] = {
        {"a wrong verifier", [this](const std::string& c) { return exchange(c, std::string(32, 'A')); },
         "invalid_grant"},
        {"the verifier's challenge instead of the verifier",
         [this](const std::string& c) { return exchange(c, s256(kVerifier)); }, "invalid_grant"},
        {"a verifier shorter than 32", [this](const std::string& c) { return exchange(c, "ABC"); },
         "invalid_request"},
        {"another client", [this](const std::string& c) { return exchange(c, kVerifier, "Other"); },
         "invalid_client", false},
        {"an expired code",
         [this](const std::string& c) {
             service.setClockOffset(std::chrono::minutes(11));
             const nlohmann::json answer = exchange(c);
             service.setClockOffset(std::chrono::milliseconds(0));
             return answer;
         },
         "invalid_grant"},
        {"an unknown code", [this](const std::string&) { return exchange("0123456789abcdef"); },
         "invalid_grant", false},
    };
    for (const auto& c : cases) {
        const std::string issued = code();
        const nlohmann::json answer = c.exchange(issued);
        EXPECT_EQ(answer["error"], c.error) << c.what << ": " << answer.dump();
        EXPECT_FALSE(answer.contains("access_token")) << c.what;
        if (c.spendsTheCode) {
            // A refused exchange spends the code: guessing on costs it.
            EXPECT_EQ(exchange(issued)["error"], "invalid_grant") << c.what;
        }
    }
    EXPECT_TRUE(service.auth().account(kAnn)->sessions.empty());
}

TEST_F(OAuth, ACodeUsedTwiceRevokesWhatItsFirstExchangeIssued) {
    const std::string issued = code();
    const nlohmann::json first = exchange(issued);
    ASSERT_TRUE(first.contains("access_token"));
    EXPECT_EQ(exchange(issued)["error"], "invalid_grant");
    EXPECT_EQ(api("GET", "v1/system/getacls", first["access_token"]).json()["resultCode"], auth_code::kTokenInvalid);
    EXPECT_EQ(refreshGrant(first["refresh_token"])["error"], "invalid_grant");
    EXPECT_EQ(service.auth().account(kAnn)->sessions.at(0).revokedBy, "authorisation code used twice");
}

TEST_F(OAuth, ThePageAnswersProblemsWithErrorRedirectsOrPagesOfItsOwn) {
    const struct {
        const char* what;
        Params overrides;
        PageAction action;
        std::string password;
        int status;         // of the page when it does not redirect
        std::string error;  // of the redirect; empty: no redirect
    } cases[] = {
        {"cancelled", {}, PageAction::Cancel, "", 302, "access_denied"},
        {"plain challenge method", {{"code_challenge_method", "plain"}}, PageAction::SignIn, kAnnPassword, 302,
         "invalid_request"},
        {"no challenge", {{"code_challenge", "-"}}, PageAction::SignIn, kAnnPassword, 302, "invalid_request"},
        {"a response type other than code", {{"response_type", "token"}}, PageAction::SignIn, kAnnPassword, 302,
         "unsupported_response_type"},
        {"an unknown client", {{"client_id", "Other"}}, PageAction::SignIn, kAnnPassword, 400, ""},
        {"a redirect address not registered", {{"redirect_uri", "http://127.0.0.1:1/steal"}}, PageAction::SignIn,
         kAnnPassword, 400, ""},
        {"a wrong password", {}, PageAction::SignIn, "not-it", 200, ""},
    };
    for (const auto& c : cases) {
        const BrowserOutcome page = signInAtPage(authorizationUrl(c.overrides), c.password, c.action);
        if (c.error.empty()) {
            EXPECT_FALSE(page.redirected) << c.what << ": " << page.location;
            EXPECT_EQ(page.status, c.status) << c.what;
            continue;
        }
        ASSERT_TRUE(page.redirected) << c.what << ": " << page.error;
        EXPECT_EQ(page.location.rfind(service.auth().oauthRedirectUri() + "?", 0), 0u) << c.what;
        EXPECT_EQ(queryValue(page.location, "error"), c.error) << c.what;
        EXPECT_EQ(queryValue(page.location, "state"), kState) << c.what;
        EXPECT_TRUE(queryValue(page.location, "auth_code").empty()) << c.what;
    }
    EXPECT_TRUE(service.auth().account(kAnn)->sessions.empty());
}

TEST_F(OAuth, WhatThePageIsOpenedWithComesBackUnchangedAndNeverAsMarkup) {
    const std::string state = "\"><script>alert(1)</script>&x=1";
    CurlSession browser;
    const HttpResponse shown = browser.get(authorizationUrl({{"state", state}}));
    ASSERT_EQ(shown.status, 200);
    EXPECT_EQ(shown.body.find("<script>"), std::string::npos);
    const BrowserOutcome page = signInAtPage(authorizationUrl({{"state", state}}), kAnnPassword);
    ASSERT_TRUE(page.redirected) << page.error;
    EXPECT_EQ(percentDecode(queryValue(page.location, "state"), false), state);
    EXPECT_TRUE(exchange(queryValue(page.location, "auth_code")).contains("access_token"));
}

}  // namespace
}  // namespace quenrak::testservice::selftest
