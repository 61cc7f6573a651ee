// The organisation's single-sign-on page as a browser meets it: a good
// account and password send the browser to BACK_URL with an "SSO_TOKEN" that
// the token login takes once; a wrong one shows the form again; the scripted
// pages send no token, or have a frame sent there with a token of its own.
#include <gtest/gtest.h>

#include "tests/service/selftest/auth_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using SsoPage = AuthTest;

std::string redirectOf(CurlSession& http) {
    char* location = nullptr;
    curl_easy_getinfo(http.handle(), CURLINFO_REDIRECT_URL, &location);
    return location ? std::string(location) : std::string();
}

TEST_F(SsoPage, ItsTokenSignsInOnceAndAWrongPasswordShowsTheFormAgain) {
    const std::string page = url("sso", "verification/secondFactor.htm");
    const HttpResponse form = http.get(page, {{"APP_NAME", "quenrak"},
                                              {"BACK_URL", "http://back.example"},
                                              {"CANCEL_CERT", "true"},
                                              {"KELB_LANG_CHG", "en"}});
    ASSERT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("value=\"http://back.example\""), std::string::npos) << form.body;

    const HttpResponse wrong =
        http.postForm(page, {{"BACK_URL", "http://back.example"}, {"account", kBob}, {"password", "nope"}});
    EXPECT_EQ(wrong.status, 200);
    EXPECT_NE(wrong.body.find("wrong"), std::string::npos);

    const HttpResponse good =
        http.postForm(page, {{"BACK_URL", "http://back.example/x?a=1"}, {"account", kBob}, {"password", kBobPassword}});
    ASSERT_EQ(good.status, 302);
    const std::string location = redirectOf(http);
    ASSERT_EQ(location.rfind("http://back.example/x?a=1&SSO_TOKEN=", 0), 0u) << location;
    const std::string token = queryValue(location, "SSO_TOKEN");
    ASSERT_FALSE(token.empty());
    const nlohmann::json signedIn = login({{"account", kBob}, {"password", token}}, "7").json();
    EXPECT_EQ(signedIn["resultCode"], 200) << signedIn.dump();
    EXPECT_EQ(login({{"account", kBob}, {"password", token}}, "7").json()["resultCode"], auth_code::kWrongPassword);
}

TEST_F(SsoPage, TheScriptedPagesSendNoTokenOrAFramesOwn) {
    const std::string page = url("sso", "verification/secondFactor.htm");
    service.auth().changeSettings([](AuthSettings& s) { s.ssoPage = {SsoPageScript::Kind::NoToken, ""}; });
    ASSERT_EQ(http.postForm(page, {{"BACK_URL", "http://back.example"}, {"account", kBob}, {"password", kBobPassword}})
                  .status,
              302);
    // (curl reads the address with its root path.)
    EXPECT_EQ(redirectOf(http), "http://back.example/");

    service.auth().changeSettings([](AuthSettings& s) { s.ssoPage = {SsoPageScript::Kind::FromFrame, "chosen"}; });
    const HttpResponse shown = http.get(page, {{"BACK_URL", "http://back.example"}});
    EXPECT_NE(shown.body.find("<iframe"), std::string::npos);
    ASSERT_EQ(http.get(page, {{"frame", "1"}, {"BACK_URL", "http://back.example"}}).status, 302);
    EXPECT_EQ(redirectOf(http), "http://back.example/?SSO_TOKEN=chosen");

    // Without the script the frame's address is no page.
    service.auth().changeSettings([](AuthSettings& s) { s.ssoPage = {}; });
    EXPECT_EQ(http.get(page, {{"frame", "1"}, {"BACK_URL", "http://back.example"}}).status, 404);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
