// The sign-in endpoints as a client meets them: password login with the
// password encrypted for the service's key, its challenges, the login
// variants, token refresh and expiry, logout, binding and location.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "tests/service/auth_crypto.h"
#include "tests/service/password_key.h"
#include "tests/service/selftest/auth_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using PasswordLogin = AuthTest;

// Each case goes through sign-in, the times in the answer and then a request with the new token,
// to show that the token really belongs to the account.
TEST_F(PasswordLogin, AnEncryptedPasswordSignsInAndTheIssuedTokenIsAccepted) {
    // Longer than one RSA block (245 bytes for the 2048-bit key): the
    // password arrives as several blocks.
    const std::string longPassword(300, 'p');
    AccountSeed carol;
    carol.email = "carol@quenrak.test";
    // The "ü" takes two bytes in UTF-8, so the password is 302 bytes: one block of 245 and one of
    // 57. It also shows that text beyond ASCII survives the joining of blocks.
    carol.password = longPassword + "ü";
    service.auth().seedAccount(carol);

    // The third case is Ann again in another spelling, which must reach the same account.
    const struct {
        std::string email;
        std::string password;
    } cases[] = {{kAnn, kAnnPassword}, {"carol@quenrak.test", longPassword + "ü"}, {"ANN@Quenrak.test", kAnnPassword}};
    for (const auto& c : cases) {
        // Taken before the sign-in and from the service's clock, so the expiry is compared on the
        // clock that set it.
        const int64_t before = service.serviceTimeMs();
        const nlohmann::json data = signIn(c.email, c.password);
        ASSERT_TRUE(data.is_object()) << c.email;
        const std::string canonical = AuthState::lower(c.email);
        EXPECT_EQ(data["email"], canonical) << "the account's own address is answered";
        EXPECT_EQ(data["masterAccount"], canonical);
        EXPECT_FALSE(data["deviceId"].get<std::string>().empty());
        EXPECT_GT(data["expiredTime"].get<int64_t>(), before) << "an absolute time in milliseconds";
        // The refresh token has to outlive the access token, or there would be nothing left to
        // renew with.
        EXPECT_GT(data["rtExpiredTime"].get<int64_t>(), data["expiredTime"].get<int64_t>());

        const std::string token = data["accessToken"];
        const HttpResponse acls = api("GET", "v1/system/getacls", token);
        EXPECT_EQ(acls.json()["resultCode"], 200) << acls.body;
        // The answer alone does not say whose token it was. The recorded request shows the account
        // the service found for it.
        const auto sent = service.requestsTo("api", "v1/system/getacls");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().token.account, canonical);
    }
    const auto ann = service.auth().account(kAnn);
    ASSERT_TRUE(ann);
    // Two of the three cases were Ann's, and both sessions are kept side by side on one account.
    ASSERT_EQ(ann->sessions.size(), 2u);
    EXPECT_EQ(ann->sessions[0].how, "password");
    EXPECT_EQ(ann->userId, "u-ann");
}

// A client sees the same code for every one of these failures. What went wrong shows only in the
// attempts the service records on the account.
TEST_F(PasswordLogin, WhatIsNotTheRightEncryptedPasswordFailsWithTheWrongPasswordCode) {
    // What arrives when a client leaves "+" unescaped in a form value. The
    // padding is random, so an encryption without a "+" (about one in two
    // hundred) is drawn again: without one nothing would be spoilt.
    std::string spaced;
    for (int draw = 0; draw < 100 && spaced.find('+') == std::string::npos; ++draw) {
        spaced = encryptPassword(certificate, kAnnPassword);
    }
    // Without a plus sign the case below would send a right password and fail for a misleading
    // reason, so the test stops here.
    ASSERT_NE(spaced.find('+'), std::string::npos);
    // The spoiling is done on the value itself, so the service receives spaces where the plus
    // signs were.
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    // This gives a well-formed encryption of the right password that the service's own key cannot
    // open.
    const auto otherKey = PasswordKey::generate();
    ASSERT_TRUE(otherKey);
    const struct {
        const char* what;
        std::string email;
        std::string password;  // as sent
        std::string reason;    // as the service records it; empty: no account to record it on
    } cases[] = {
        {"wrong password", kAnn, encryptPassword(certificate, "not-it"), "wrong password"},
        {"password in the clear", kAnn, kAnnPassword, "password not encrypted with the service's key"},
        {"encrypted for another key", kAnn, encryptPassword(otherKey->certificateBase64(), kAnnPassword),
         "password not encrypted with the service's key"},
        {"unescaped plus signs", kAnn, spaced, "password not encrypted with the service's key"},
        {"unknown account", "nobody@quenrak.test", encryptPassword(certificate, kAnnPassword), ""},
    };
    // The attempts pile up on Ann's account from case to case, so the check reads the last one.
    for (const auto& c : cases) {
        const nlohmann::json data = {{"account", c.email}, {"password", c.password}, {"ev", 1}};
        const nlohmann::json answer = login(data, "1").json();
        EXPECT_EQ(answer["resultCode"], auth_code::kWrongPassword) << c.what;
        // "data" is asked for first because `answer` is const, and reading a missing key of a
        // const value is undefined.
        EXPECT_FALSE(answer.contains("data") && answer["data"].contains("accessToken")) << c.what;
        if (!c.reason.empty()) {
            const auto account = service.auth().account(c.email);
            ASSERT_TRUE(account && !account->attempts.empty()) << c.what;
            EXPECT_EQ(account->attempts.back().reason, c.reason) << c.what;
        }
    }
    // None of the four failures on Ann's account left a session behind.
    EXPECT_TRUE(service.auth().account(kAnn)->sessions.empty());
}

// Three refusals: no password and no authtype, an authtype without its password, and a complete
// sign-in that is not signed.
TEST_F(PasswordLogin, RequestsWithoutACredentialOrSignatureAreRefused) {
    // No password (an empty one is not sent) and hence no authtype.
    EXPECT_EQ(login({{"account", kAnn}, {"supportDoubleAuth", true}}, "").json()["resultCode"],
              auth_code::kInvalidRequest);
    EXPECT_EQ(login({{"account", kAnn}}, "1").json()["resultCode"], auth_code::kInvalidRequest);
    // Put together by hand because request() would sign it. The password is right, so the missing
    // signature is the only reason for the refusal.
    const Params unsigned_ = {{"fp", "f"}, {"authtype", "1"}, {"data", passwordData(kAnn, kAnnPassword).dump()}};
    // This refusal is a text code, unlike the numeric 200 of a success.
    EXPECT_EQ(http.postForm(url("auth", "v1/system/login"), unsigned_).json()["resultCode"], "RequestSignCheckFail");
}

using Challenges = AuthTest;

// The whole round: the sign-in is stopped, the image fetched, a wrong code tried, a new image
// fetched and answered, and the sign-in repeated with the checked session.
TEST_F(Challenges, ACaptchaIsFetchedCheckedAndCarriesOneSignIn) {
    ASSERT_TRUE(service.auth().requireChallenge(kAnn, ChallengeKind::Captcha));
    // The captcha comes before the password is looked at.
    nlohmann::json answer = login(passwordData(kAnn, "not-it"), "1").json();
    // The password sent is wrong, yet the answer asks for the captcha and not for another
    // password, which proves the order of the two checks.
    ASSERT_EQ(answer["resultCode"], auth_code::kCaptchaNeeded) << answer.dump();
    // This id ties the steps together: the image, the code and the next sign-in all name it.
    const std::string session = answer["errorData"]["sessionId"];
    ASSERT_FALSE(session.empty());

    // Fetching and checking share one path and differ by method, GET and POST. Both spell the
    // parameter "sessionid", while the sign-in's data spells it "sessionId".
    auto fetch = [&](const std::string& id) {
        return http.get(url("auth", "v1/edusystem/imagecheckcode"),
                        request({{"sessionid", id}, {"width", 100.0}, {"height", 60.0}}))
            .json();
    };
    auto check = [&](const std::string& id, const std::string& code) {
        return http.postForm(url("auth", "v1/edusystem/imagecheckcode"), request({{"sessionid", id}, {"code", code}}))
            .json();
    };

    nlohmann::json image = fetch(session);
    ASSERT_EQ(image["resultCode"], 200) << image.dump();
    EXPECT_EQ(image["data"]["sessionid"], session);
    const auto bmp = base64DecodeStrict(image["data"]["imgBase64"].get<std::string>());
    // A BMP starts with a 14-byte file header and a 40-byte info header. More than 54 bytes means
    // there are pixels too, and that byte 18, read below, exists.
    ASSERT_TRUE(bmp && bmp->size() > 54);
    EXPECT_EQ(bmp->substr(0, 2), "BM");
    // The width is stored from offset 18 on, lowest byte first. 100 fits in that one byte.
    EXPECT_EQ(uint8_t((*bmp)[18]), 100) << "the width asked for";

    // A wrong code spends the image: the right code of it no longer passes.
    const std::string shown = service.auth().captchaAnswer(session);
    ASSERT_EQ(shown.size(), 4u);
    // The guess must be wrong whatever was drawn: "0000" is sent unless that is the code itself,
    // and then "1111".
    answer = check(session, shown == "0000" ? "1111" : "0000");
    EXPECT_EQ(answer["resultCode"], auth_code::kCaptchaWrong);
    EXPECT_EQ(answer["data"]["sessionid"], session);
    // The code is called wrong, not expired: the session still stands and only its image is spent.
    EXPECT_EQ(check(session, shown)["resultCode"], auth_code::kCaptchaWrong);

    // The same session gets another image, with a code of its own that has to be read anew.
    ASSERT_EQ(fetch(session)["resultCode"], 200);
    answer = check(session, service.auth().captchaAnswer(session));
    ASSERT_EQ(answer["resultCode"], 200) << answer.dump();
    EXPECT_EQ(answer["data"]["sessionid"], session);

    // The checked session travels with the right password. Either one alone would not be enough
    // here.
    answer = login(passwordData(kAnn, kAnnPassword, {{"sessionId", session}}), "1").json();
    EXPECT_EQ(answer["resultCode"], 200) << answer.dump();
    // Met once, the challenge is gone; the checked captcha was spent.
    EXPECT_EQ(login(passwordData(kAnn, kAnnPassword), "1").json()["resultCode"], 200);
    // Once a sign-in has used the session it is no longer known, so the answer is now "expired"
    // where it was "wrong" before.
    EXPECT_EQ(check(session, "0000")["resultCode"], auth_code::kCaptchaExpired);
}

// The code sent is the right one, so only its age can be the reason for the refusal.
TEST_F(Challenges, AnOldCaptchaExpiresAndHandsOutTheNextSession) {
    ASSERT_TRUE(service.auth().requireChallenge(kAnn, ChallengeKind::Captcha));
    const std::string session = login(passwordData(kAnn, kAnnPassword), "1").json()["errorData"]["sessionId"];
    http.get(url("auth", "v1/edusystem/imagecheckcode"), request({{"sessionid", session}}));
    const std::string code = service.auth().captchaAnswer(session);
    // The service's clock is moved forward six minutes instead of waiting. It takes the captcha
    // past its lifetime.
    service.setClockOffset(std::chrono::minutes(6));
    const nlohmann::json answer =
        http.postForm(url("auth", "v1/edusystem/imagecheckcode"), request({{"sessionid", session}, {"code", code}}))
            .json();
    EXPECT_EQ(answer["resultCode"], auth_code::kCaptchaExpired);
    // The new session comes in "data" as "sessionid", while the refused sign-in gave its own in
    // "errorData" as "sessionId".
    const std::string next = answer["data"]["sessionid"];
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, session);
    // Even a right password needs the captcha still.
    EXPECT_EQ(login(passwordData(kAnn, kAnnPassword, {{"sessionId", session}}), "1").json()["resultCode"],
              auth_code::kCaptchaNeeded);
}

// Three tries with authtype 9 against one session: a wrong code, a wrong password with the right
// code, then both right.
TEST_F(Challenges, TheSecurityPhoneCodeAnswersTheChallenge) {
    ASSERT_TRUE(service.auth().requireChallenge(kAnn, ChallengeKind::SecurityPhone));
    nlohmann::json answer = login(passwordData(kAnn, kAnnPassword), "1").json();
    // As text: a client reads the challenge's data only from a text code.
    ASSERT_EQ(answer["resultCode"], "3002") << answer.dump();
    // The first three and last four digits stay and the four between are masked: 13812345678
    // becomes 138****5678.
    EXPECT_EQ(answer["errorData"]["securityPhone"], "138****5678");
    // Only the ids and the questions are sent out; the seeded answers stay with the service.
    EXPECT_EQ(answer["errorData"]["questions"],
              nlohmann::json::parse(R"([{"id":"q1","question":"First school?"},{"id":"q2","question":"First pet?"}])"));
    const std::string session = answer["errorData"]["sessionId"];
    // The test reads the code from the service directly, in place of the message a phone would
    // receive.
    const std::string code = service.auth().securityCode(kAnn);
    ASSERT_EQ(code.size(), 6u);

    answer = login(passwordData(kAnn, kAnnPassword, {{"sessionId", session}, {"dynamicCode", "x"}}), "9").json();
    // A wrong code is met with the same challenge again, not with a wrong-password code.
    EXPECT_EQ(answer["resultCode"], "3002");
    EXPECT_EQ(service.auth().securityCode(kAnn), code) << "a wrong try keeps the code that was sent";
    // The code does not stand in for the password.
    answer = login(passwordData(kAnn, "not-it", {{"sessionId", session}, {"dynamicCode", code}}), "9").json();
    EXPECT_EQ(answer["resultCode"], auth_code::kWrongPassword);

    // The session and code of the two failed tries work here unchanged, so neither failure used
    // them up.
    answer = login(passwordData(kAnn, kAnnPassword, {{"sessionId", session}, {"dynamicCode", code}}), "9").json();
    EXPECT_EQ(answer["resultCode"], 200) << answer.dump();
    // A sign-in that succeeds clears the code, so it cannot be used for another.
    EXPECT_TRUE(service.auth().securityCode(kAnn).empty());
}

// The answers go in "questionAndAnswers" with authtype 10. No session id is sent with them.
TEST_F(Challenges, SecurityQuestionsAreAnsweredAsAJsonValue) {
    ASSERT_TRUE(service.auth().requireChallenge(kAnn, ChallengeKind::SecurityQuestions));
    nlohmann::json answer = login(passwordData(kAnn, kAnnPassword), "1").json();
    ASSERT_EQ(answer["resultCode"], "3003") << answer.dump();
    // Ann does have a phone, but this challenge does not offer it.
    EXPECT_FALSE(answer["errorData"].contains("securityPhone"));
    EXPECT_EQ(answer["errorData"]["questions"].size(), 2u);

    const nlohmann::json right =
        nlohmann::json::parse(R"([{"id":"q1","answer":"Elm Street"},{"id":"q2","answer":"Rex"}])");
    // The expected code is a JSON value because its type varies: a refusal is the text "3003", a
    // success the number 200.
    const struct {
        const char* what;
        nlohmann::json answers;
        nlohmann::json resultCode;
    } cases[] = {
        {"one answer wrong", nlohmann::json::parse(R"([{"id":"q1","answer":"Elm Street"},{"id":"q2","answer":"Max"}])"),
         "3003"},
        {"one question left out", nlohmann::json::parse(R"([{"id":"q1","answer":"Elm Street"}])"), "3003"},
        {"sent as text, not as a JSON value", right.dump(), "3003"},
        {"all right", right, 200},
    };
    // The right answers come last, so the case also shows that the three refusals before it left
    // the challenge open to be met.
    for (const auto& c : cases) {
        answer = login(passwordData(kAnn, kAnnPassword, {{"questionAndAnswers", c.answers}}), "10").json();
        EXPECT_EQ(answer["resultCode"], c.resultCode) << c.what << ": " << answer.dump();
    }
    // requireChallenge reports false when the challenge could not be met: for an account that does
    // not exist, or one without the data it asks about.
    EXPECT_FALSE(service.auth().requireChallenge("nobody@quenrak.test", ChallengeKind::SecurityQuestions));
    EXPECT_FALSE(service.auth().requireChallenge(kBob, ChallengeKind::SecurityPhone)) << "Bob has no phone";
}

// Each variant has its own authtype and its own field names, but all share two rules: a credential
// works once, and a failure gives the wrong-password code.
TEST_F(PasswordLogin, EachVariantSignsInOnceWithTheCredentialIssuedForIt) {
    // The functions build the request's data from the credential, because each variant carries it
    // under another name and some send an account beside it.
    const struct {
        LoginVariant variant;
        const char* authtype;
        std::function<nlohmann::json(const std::string&)> data;
    } cases[] = {
        {LoginVariant::AuthCode, "6", [](const std::string& c) { return nlohmann::json{{"authCode", c}}; }},
        {LoginVariant::SsoAuthCode, "8",
         [](const std::string& c) { return nlohmann::json{{"authCode", c}, {"account", ""}}; }},
        {LoginVariant::OpenToken, "2", [](const std::string& c) { return nlohmann::json{{"loginToken", c}}; }},
        {LoginVariant::InternalToken, "3", [](const std::string& c) { return nlohmann::json{{"pavorinToken", c}}; }},
        {LoginVariant::SsoToken, "7",
         [](const std::string& c) { return nlohmann::json{{"account", kBob}, {"password", c}}; }},
        {LoginVariant::FaceCert, "5",
         [](const std::string& c) {
             // This credential is itself JSON text with two parts, and the client has to send them
             // as separate fields.
             const nlohmann::json face = nlohmann::json::parse(c);
             return nlohmann::json{{"faceCertifyParam", face["params"]}, {"faceCertifySign", face["sign"]}};
         }},
    };
    for (const auto& c : cases) {
        const std::string credential = service.auth().issueLoginCredential(kBob, c.variant);
        ASSERT_FALSE(credential.empty());
        nlohmann::json answer = login(c.data(credential), c.authtype).json();
        EXPECT_EQ(answer["resultCode"], 200) << c.authtype << ": " << answer.dump();
        EXPECT_EQ(answer["data"]["email"], kBob) << c.authtype;
        // Exactly the same data is sent again, so the only difference from the success above is
        // that the credential has been used.
        answer = login(c.data(credential), c.authtype).json();
        EXPECT_EQ(answer["resultCode"], auth_code::kWrongPassword) << c.authtype << " used twice";
    }
    // A credential of one kind is no credential of another.
    const std::string code = service.auth().issueLoginCredential(kBob, LoginVariant::AuthCode);
    // The code is fresh and unused, so what is refused is its kind: it was issued for authtype 6
    // and is sent as a token for authtype 2.
    EXPECT_EQ(login({{"loginToken", code}}, "2").json()["resultCode"], auth_code::kWrongPassword);
    // The single-sign-on token names its account.
    const std::string sso = service.auth().issueLoginCredential(kBob, LoginVariant::SsoToken);
    // The token is Bob's and valid, but the request names Ann.
    EXPECT_EQ(login({{"account", kAnn}, {"password", sso}}, "7").json()["resultCode"], auth_code::kWrongPassword);
}

using Tokens = AuthTest;

// The session goes through two rounds of expiry and renewal, then loses its refresh token too,
// after which it cannot be renewed.
TEST_F(Tokens, AnExpiredAccessTokenIsRenewedByTheRefreshTokenAndTheOldOneStops) {
    const nlohmann::json data = signIn(kAnn, kAnnPassword);
    const std::string first = data["accessToken"];
    const std::string refresh = data["refreshToken"];
    // The lambda sends the same refresh token each time. Renewing replaces the access token only,
    // so one refresh token serves both rounds.
    auto refreshed = [&] {
        return http.postForm(url("auth", "v1/system/refreshtoken"),
                             request({{"refreshToken", refresh}, {"os", "Linux"}, {"deviceModel", "PC"}}))
            .json();
    };

    // Forced by a test, and by the service's clock passing the expiry.
    const std::function<void()> expire[] = {
        [&] { service.auth().expireAccessTokens(kAnn); },
        [&] { service.setClockOffset(std::chrono::hours(3)); },
    };
    // Holds the token in force, which the second round starts from.
    std::string current = first;
    for (const auto& makeExpired : expire) {
        // The token must work first, or the refusal after it would say nothing about expiry. Three
        // hours are enough to end the access token but not the refresh token, as the renewal below
        // shows.
        ASSERT_EQ(api("GET", "v1/system/getacls", current).json()["resultCode"], 200);
        makeExpired();
        const HttpResponse refused = api("GET", "v1/system/getacls", current);
        EXPECT_EQ(refused.json()["resultCode"], auth_code::kTokenInvalid) << refused.body;
        // The client is told only that the token is invalid. The service's record says more
        // closely that it had expired.
        EXPECT_EQ(service.requestsTo("api", "v1/system/getacls").back().token.verdict, TokenVerdict::Expired);

        const nlohmann::json answer = refreshed();
        ASSERT_EQ(answer["resultCode"], 200) << answer.dump();
        const std::string renewed = answer["data"]["accessToken"];
        EXPECT_NE(renewed, current);
        EXPECT_GT(answer["data"]["expiredTime"].get<int64_t>(), service.serviceTimeMs());
        EXPECT_EQ(api("GET", "v1/system/getacls", renewed).json()["resultCode"], 200);
        // Asked again after the renewal: the new token does not bring the old one back.
        EXPECT_EQ(api("GET", "v1/system/getacls", current).json()["resultCode"], auth_code::kTokenInvalid);
        current = renewed;
    }
    const auto ann = service.auth().account(kAnn);
    ASSERT_EQ(ann->sessions.size(), 1u);
    // One refresh per round, both counted on the one session. Renewing never opened a second one.
    EXPECT_EQ(ann->sessions[0].refreshes, 2);
    EXPECT_FALSE(ann->sessions[0].accessExpired) << "the renewed token is not the expired one";
    // What a test searches logs for: every secret the service handed out or holds.
    EXPECT_EQ(service.auth().accountOfToken(first), kAnn);
    const std::vector<std::string> secrets = service.auth().secrets();
    // `first` was replaced two tokens ago and is listed all the same, since a log may still hold a
    // token that no longer works.
    for (const std::string& secret : {std::string(kAnnPassword), first, current, refresh}) {
        EXPECT_NE(std::find(secrets.begin(), secrets.end(), secret), secrets.end());
    }
    // Replaced tokens are kept oldest first, so the token from the sign-in is at the front.
    EXPECT_EQ(ann->sessions[0].replacedAccessTokens.front(), first);

    // This ends the last means of renewal. From here only a new sign-in would help.
    service.auth().expireRefreshTokens(kAnn);
    EXPECT_EQ(refreshed()["resultCode"], auth_code::kRefreshTokenInvalid);
}

// Two failures are lined up for Ann. They are used in the order they were added, one per refresh,
// and then refreshing works again.
TEST_F(Tokens, ScriptedRefreshFailuresHitOnlyTheirAccountAndOnlyAsOftenAsAdded) {
    const std::string annRefresh = signIn(kAnn, kAnnPassword)["refreshToken"];
    const std::string bobRefresh = signIn(kBob, kBobPassword)["refreshToken"];
    auto refresh = [&](const std::string& token) {
        return http.postForm(url("auth", "v1/system/refreshtoken"), request({{"refreshToken", token}}));
    };
    // The first failure closes the connection without an answer; the second answers with the given
    // code and message.
    service.auth().failRefresh(kAnn, {RefreshFailure::Kind::Network});
    service.auth().failRefresh(kAnn, {RefreshFailure::Kind::Service, 1101, "session ended"});

    // Bob's refresh comes while both of Ann's failures are waiting, and it uses up neither.
    EXPECT_EQ(refresh(bobRefresh).json()["resultCode"], 200) << "another account's refresh is untouched";
    // On a new connection: libcurl sends a request again by itself when a
    // reused connection closes without an answer.
    CurlSession fresh;
    const HttpResponse dropped =
        fresh.postForm(url("auth", "v1/system/refreshtoken"), request({{"refreshToken", annRefresh}}));
    EXPECT_NE(dropped.code, CURLE_OK) << "no answer at all";
    // The request did arrive and was recorded. Only its answer was held back.
    EXPECT_TRUE(service.requestsTo("auth", "v1/system/refreshtoken").back().dropped);
    const nlohmann::json refused = refresh(annRefresh).json();
    // The scripted code and text reach the client unchanged.
    EXPECT_EQ(refused["resultCode"], 1101);
    EXPECT_EQ(refused["resultMsg"], "session ended");
    // Both failures are spent, and the refresh token outlived them: a failed refresh does not end
    // the session.
    EXPECT_EQ(refresh(annRefresh).json()["resultCode"], 200);
}

// Two sessions of one account are needed, to show that logging out of one leaves the other alone.
TEST_F(Tokens, LogoutRevokesOnlyTheSessionItNames) {
    const nlohmann::json first = signIn(kAnn, kAnnPassword);
    const nlohmann::json second = signIn(kAnn, kAnnPassword);
    // Names its session by the refresh token; the other session's access
    // token beside it does not reach that session.
    const HttpResponse out = http.postForm(url("auth", "v1/system/logout"),
                                           signedNow({{"data", nlohmann::json{{"os", "Linux"},
                                                                              {"refreshToken", first["refreshToken"]},
                                                                              {"accessToken", second["accessToken"]},
                                                                              {"deviceCode", first["deviceId"]}}
                                                                   .dump()}}));
    EXPECT_EQ(out.json()["resultCode"], 200) << out.body;

    // Both tokens of the named session stop: the access token here and the refresh token in the
    // next check.
    EXPECT_EQ(api("GET", "v1/system/getacls", first["accessToken"]).json()["resultCode"], auth_code::kTokenInvalid);
    EXPECT_EQ(http.postForm(url("auth", "v1/system/refreshtoken"), request({{"refreshToken", first["refreshToken"]}}))
                  .json()["resultCode"],
              auth_code::kRefreshTokenInvalid);
    EXPECT_EQ(api("GET", "v1/system/getacls", second["accessToken"]).json()["resultCode"], 200);

    const auto ann = service.auth().account(kAnn);
    // The access token is listed before the refresh token. The second session's access token was
    // in the request too, but is not in the list.
    EXPECT_EQ(ann->revokedByLogout, (std::vector<std::string>{first["accessToken"], first["refreshToken"]}));
    // A revoked session is marked, not removed, so the indexes still follow the order of the
    // sign-ins.
    EXPECT_TRUE(ann->sessions[0].revoked);
    EXPECT_EQ(ann->sessions[0].revokedBy, "logout");
    EXPECT_FALSE(ann->sessions[1].revoked);
}

using BoundMailboxes = AuthTest;

// Binding attaches a mailbox to the account whose token is sent. The steps depend on each other:
// refused, Bob signs in, bound, used for a sign-in, unbound.
TEST_F(BoundMailboxes, OnlyAMailboxThatSignedInIsBoundAndListed) {
    const std::string annToken = signIn(kAnn, kAnnPassword)["accessToken"];
    AccountSeed carol;
    carol.email = "carol@quenrak.test";
    carol.password = "carol-password";
    service.auth().seedAccount(carol);
    // Ann's token is used for every call, so only the two addresses vary. "originEmail" names the
    // mailbox and "email" the address it is to be bound as.
    auto bind = [&](const std::string& origin, const std::string& email) {
        return api("POST", "v1/system/bindaccount", annToken,
                   {{"originEmail", origin}, {"email", email}, {"name", "B"}})
            .json();
    };

    // Bob has not signed in: Ann's token alone does not attach his mailbox.
    nlohmann::json answer = bind(kBob, kBob);
    // The request itself counts as a success even when nothing was bound. The outcome is in
    // "success" and the reasons are in "fail".
    ASSERT_EQ(answer["resultCode"], 200);
    EXPECT_EQ(answer["data"]["success"], false);
    EXPECT_EQ(answer["data"]["fail"][0]["errorCode"], auth_code::kBindRefused);

    // This sign-in is all that changes between the refusal above and the success for the same
    // mailbox below.
    const std::string bobToken = signIn(kBob, kBobPassword)["accessToken"];
    // The order matters for the last two: "the same again" needs the binding made just before it.
    const struct {
        const char* what;
        std::string origin;
        std::string email;
        bool success;
    } cases[] = {
        {"unknown account", "nobody@quenrak.test", "nobody@quenrak.test", false},
        {"an address that is not the account's", kBob, "carol@quenrak.test", false},
        {"itself", kAnn, kAnn, true},
        {"a mailbox that signed in", kBob, kBob, true},
        {"the same again", kBob, kBob, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bind(c.origin, c.email)["data"]["success"], c.success) << c.what;
    }
    // Two things show in this list of one: Ann's own mailbox was accepted but is not listed, and
    // binding Bob twice did not list him twice.
    nlohmann::json acls = api("GET", "v1/system/getacls", annToken).json()["data"]["acls"];
    EXPECT_EQ(acls, nlohmann::json::parse(
                        R"([{"originEmail":"bob@quenrak.test","email":"bob@quenrak.test","name":"B"}])"));
    // Bound under Ann, Bob signs in with Ann's access token.
    EXPECT_EQ(login({{"account", kBob}, {"masterAccessToken", annToken}}, "4").json()["resultCode"], 200);
    EXPECT_EQ(login({{"account", kAnn}, {"masterAccessToken", bobToken}}, "4").json()["resultCode"],
              auth_code::kWrongPassword)
        << "Ann is not bound under Bob";

    // Unbinding names the mailbox by "originEmail" alone.
    EXPECT_EQ(api("POST", "v1/system/unbindaccount", annToken, {{"originEmail", kBob}}).json()["resultCode"], 200);
    EXPECT_TRUE(api("GET", "v1/system/getacls", annToken).json()["data"]["acls"].empty());
    // Ann's token was accepted just above, so the sign-in fails because the binding is gone and
    // not because of the token.
    EXPECT_EQ(login({{"account", kBob}, {"masterAccessToken", annToken}}, "4").json()["resultCode"],
              auth_code::kWrongPassword);
}

using Location = AuthTest;

// The location is asked for before any sign-in, so the request is signed but carries no token.
TEST_F(Location, AnswersTheServicesAddressesPerAddress) {
    // signedNow is called directly, so the "fp" parameter that request() adds is not sent here.
    auto locate = [&](const std::string& email) {
        return http.get(url("Locate", "v1/system/apilocation"),
                        signedNow({{"data", nlohmann::json{{"email", email}, {"checkInside", true}}.dump()}}))
            .json();
    };
    const nlohmann::json own = locate(kAnn);
    ASSERT_EQ(own["resultCode"], 200) << own.dump();
    // The answer's names are not the service's own: "core" is the api address, "stream" the
    // content one and "web" the webmail one.
    EXPECT_EQ(own["data"]["auth"]["originUrl"], service.baseUrl("auth"));
    EXPECT_EQ(own["data"]["core"]["originUrl"], service.baseUrl("api"));
    EXPECT_EQ(own["data"]["stream"]["originUrl"], service.baseUrl("content"));
    EXPECT_EQ(own["data"]["web"]["originUrl"], service.baseUrl("webmail"));
    EXPECT_EQ(own["data"]["sso"]["originUrl"], service.baseUrl("sso"));
    EXPECT_EQ(own["data"]["inside"], true);
    EXPECT_EQ(own["data"]["newOAuthLoginFlag"], false);

    // This address has no account. The domain alone decides whether it counts as inside.
    EXPECT_EQ(locate("someone@quenrak.test")["data"]["inside"], true) << "a domain the service serves";
    EXPECT_EQ(locate("someone@elsewhere.test")["data"]["inside"], false);

    // Only the auth address and the flag are set. What is left out keeps the service's own value,
    // as the check of "core" shows.
    LocationAnswer moved;
    moved.urls["auth"] = "http://127.0.0.1:1/auth";
    moved.newOAuthLoginFlag = true;
    service.auth().setLocation(kBob, moved);
    // The address is sent in another spelling than the one the answer was set for, and still finds
    // it.
    const nlohmann::json bob = locate("BOB@quenrak.test");
    EXPECT_EQ(bob["data"]["auth"]["originUrl"], "http://127.0.0.1:1/auth");
    EXPECT_EQ(bob["data"]["core"]["originUrl"], service.baseUrl("api"));
    EXPECT_EQ(bob["data"]["newOAuthLoginFlag"], true);
    EXPECT_EQ(locate(kAnn)["data"]["auth"]["originUrl"], service.baseUrl("auth")) << "only Bob's answer moved";
    // An empty address is refused as a bad request, not answered as one from outside.
    EXPECT_EQ(locate("")["resultCode"], auth_code::kInvalidRequest);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
