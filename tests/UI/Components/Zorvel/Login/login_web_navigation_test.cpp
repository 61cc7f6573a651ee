// The login web step's verdicts on navigations and the addresses of the
// pages it loads: the back host's token counts only in the main frame and
// only for single sign-on, the callbacks end their own sign-in types, links
// to other origins leave for the browser, and values put into addresses are
// encoded.
#include <gtest/gtest.h>

#include "UI/Components/Zorvel/Login/login_web_navigation.h"

namespace {

using zorvel::LoginNavigation;
using zorvel::LoginNavigationPolicy;
using zorvel::LoginWebSettings;
using zorvel::LoginWebType;
using Verdict = LoginNavigation::Verdict;

// The values are picked so that encoding shows: the application name holds a space, and the device
// id holds both = and &, which would split a query if they went in raw. The hosts are bare names
// with no scheme or port. The device id is a callable, not a string.
LoginWebSettings settings() {
    LoginWebSettings s;
    s.ssoAppName = QStringLiteral("Quenrak Mail");
    s.backHost = QStringLiteral("back.example");
    s.twoFactorCallbackHost = QStringLiteral("cb.example");
    s.language = QStringLiteral("zh_CN");
    s.deviceId = [] { return QStringLiteral("d=1&x"); };
    return s;
}

TEST(LoginWebNavigation, EachTypeRecognisesOnlyItsOwnEnd) {
    // One navigation and the verdict it must get. The value is what the verdict carries: the
    // token, the code or the whole address, and it is empty for Allow and Refuse.
    struct Case {
        LoginWebType type;
        const char* url;
        bool mainFrame;
        bool link;
        Verdict verdict;
        const char* value;
    };
    // Values stay in their encoded form, so SSO_TOKEN=a%2Bb yields a%2Bb and not a+b.
    // SSO_TOKEN=a=b has two equals signs, so the parameter is skipped and the address is refused
    // just as if it had no token. The host must match whole, but in any letter case: BACK.example
    // counts, while back.example.evil is an ordinary page.
    const Case cases[] = {
        // Single sign-on: the token of the back redirect, as sent.
        {LoginWebType::SingleSignOn, "http://back.example/?SSO_TOKEN=abc", true, false, Verdict::SsoToken, "abc"},
        {LoginWebType::SingleSignOn, "http://BACK.example/x?a=1&SSO_TOKEN=a%2Bb", true, false, Verdict::SsoToken,
         "a%2Bb"},
        {LoginWebType::SingleSignOn, "https://back.example/?SSO_TOKEN=abc", true, false, Verdict::SsoToken, "abc"},
        {LoginWebType::SingleSignOn, "http://back.example/?SSO_TOKEN=", true, false, Verdict::Refuse, ""},
        {LoginWebType::SingleSignOn, "http://back.example/", true, false, Verdict::Refuse, ""},
        {LoginWebType::SingleSignOn, "http://back.example/?SSO_TOKEN=a=b", true, false, Verdict::Refuse, ""},
        // A frame inside the provider's page does not sign us in.
        {LoginWebType::SingleSignOn, "http://back.example/?SSO_TOKEN=abc", false, false, Verdict::Refuse, ""},
        {LoginWebType::SingleSignOn, "http://back.example.evil/?SSO_TOKEN=abc", true, false, Verdict::Allow, ""},
        {LoginWebType::SingleSignOn, "quenrakclientmacv1://callback?auth_code=1", true, false, Verdict::Allow, ""},
        {LoginWebType::SingleSignOn, "https://sso.example/verification/next.htm", true, false, Verdict::Allow, ""},
        // OAuth: the whole callback address, in any frame.
        {LoginWebType::OAuth, "quenrakclientmacv1://callback?auth_code=x&state=y", true, false,
         Verdict::OAuthCallback, "quenrakclientmacv1://callback?auth_code=x&state=y"},
        {LoginWebType::OAuth, "quenrakclientmacv1://callback?error=access_denied", false, false,
         Verdict::OAuthCallback, "quenrakclientmacv1://callback?error=access_denied"},
        {LoginWebType::OAuth, "http://back.example/?SSO_TOKEN=abc", true, false, Verdict::Refuse, ""},
        // Two-factor: a non-empty code at the callback address.
        {LoginWebType::TwoFactor, "http://cb.example/?auth_code=42", true, false, Verdict::AuthCode, "42"},
        {LoginWebType::TwoFactor, "http://cb.example/done", true, false, Verdict::Refuse, ""},
        {LoginWebType::TwoFactor, "quenrakclientmacv1://callback?auth_code=1", true, false, Verdict::Allow, ""},
        // Links the user follows away from the sign-in page's origin.
        {LoginWebType::SingleSignOn, "https://help.other.example/faq", true, true, Verdict::OpenInBrowser,
         "https://help.other.example/faq"},
        {LoginWebType::SingleSignOn, "mailto:help@sso.example", true, true, Verdict::OpenInBrowser,
         "mailto:help@sso.example"},
        {LoginWebType::SingleSignOn, "https://sso.example/help", true, true, Verdict::Allow, ""},
        {LoginWebType::SingleSignOn, "https://sso.example:8443/help", true, true, Verdict::OpenInBrowser,
         "https://sso.example:8443/help"},
        {LoginWebType::SingleSignOn, "https://help.other.example/faq", false, true, Verdict::Allow, ""},
        {LoginWebType::SingleSignOn, "file:///etc/passwd", true, true, Verdict::Refuse, ""},
    };
    for (const Case& c : cases) {
        // Each row gets its own policy, so a sign-in that ended in one row cannot change the
        // verdict of the next.
        LoginNavigationPolicy policy(settings());
        // OAuth ends at a scheme and two-factor at an http host. Single sign-on passes no
        // callback, because its end is recognised by the back host in the settings.
        const QString callback = c.type == LoginWebType::OAuth       ? QStringLiteral("quenrakclientmacv1://")
                                 : c.type == LoginWebType::TwoFactor ? QStringLiteral("http://cb.example")
                                                                     : QString();
        policy.begin(c.type, callback, QUrl(QStringLiteral("https://sso.example/verification/secondFactor.htm")));
        // QString treats null and empty as equal, so a verdict without a value matches the empty
        // string here whichever of the two the policy leaves.
        const LoginNavigation expected{c.verdict, QString::fromLatin1(c.value)};
        EXPECT_EQ(policy.decide(QUrl(QString::fromLatin1(c.url)), c.mainFrame, c.link), expected) << c.url;
    }
}

// begin() is deliberately not called. The type already reads TwoFactor and the settings name
// cb.example, yet its callback address is allowed: the type alone ends nothing until begin() has
// supplied a callback.
TEST(LoginWebNavigation, BeforeAnyLoaderEverythingGoesThroughButTheBackHostsRequests) {
    LoginNavigationPolicy policy(settings());
    EXPECT_EQ(policy.type(), LoginWebType::TwoFactor);
    for (const char* url : {"quenrakclientmacv1://callback?auth_code=1", "http://cb.example/?auth_code=1",
                            "https://anywhere.example/"}) {
        EXPECT_EQ(policy.decide(QUrl(QString::fromLatin1(url)), true, false).verdict, Verdict::Allow) << url;
    }
    // Whatever the type, the back host is never asked.
    for (const char* url : {"http://back.example/?SSO_TOKEN=abc", "https://back.example/x.png"}) {
        // This check takes an address alone, with no frame or link flag, so it also covers what a
        // page loads as a part of itself, such as the image here.
        EXPECT_TRUE(policy.refusesRequest(QUrl(QString::fromLatin1(url)))) << url;
    }
    EXPECT_FALSE(policy.refusesRequest(QUrl(QStringLiteral("https://sso.example/verification/secondFactor.htm"))));
}

TEST(LoginWebNavigation, ABackHostWithAPortMatchesThatPortOnly) {
    LoginWebSettings s = settings();
    s.backHost = QStringLiteral("127.0.0.1:5555");
    LoginNavigationPolicy policy(s);
    policy.begin(LoginWebType::SingleSignOn, QString(), QUrl(QStringLiteral("http://127.0.0.1:18080/sso/x")));
    EXPECT_EQ(policy.decide(QUrl(QStringLiteral("http://127.0.0.1:5555/?SSO_TOKEN=t")), true, false).verdict,
              Verdict::SsoToken);
    // The same host and parameter on the page's own port make a plain navigation, and the token in
    // it is not read.
    EXPECT_EQ(policy.decide(QUrl(QStringLiteral("http://127.0.0.1:18080/?SSO_TOKEN=t")), true, false).verdict,
              Verdict::Allow);
}

// Here b has no equals sign and c=2=3 has two, so both are dropped. An empty name (=e) or an empty
// value (f=) still has exactly one and is kept. %41 stays as written and does not become A.
TEST(LoginWebNavigation, ParametersWithoutExactlyOneEqualsSignAreSkipped) {
    const auto params = zorvel::loginUrlParams(QStringLiteral("a=1&b&c=2=3&d=%41&=e&f="));
    const std::map<QString, QString> expected = {
        {QStringLiteral("a"), QStringLiteral("1")},
        {QStringLiteral("d"), QStringLiteral("%41")},
        {QString(), QStringLiteral("e")},
        {QStringLiteral("f"), QString()},
    };
    EXPECT_EQ(params, expected);
}

TEST(LoginWebNavigation, PageAddressesEncodeTheirValuesOnAnAllowedBase) {
    // FullyEncoded keeps the percent escapes in the text; the default form of toString would show
    // %20 as a space and hide a missing encoding. The base ends in a slash here and the one below
    // does not, and both must give a single slash before the page's path.
    EXPECT_EQ(zorvel::ssoLoginPageUrl(QStringLiteral("https://sso.example/"), settings()).toString(QUrl::FullyEncoded),
              QStringLiteral("https://sso.example/verification/secondFactor.htm?APP_NAME=Quenrak%20Mail"
                             "&BACK_URL=http%3A%2F%2Fback.example&CANCEL_CERT=true&KELB_LANG_CHG=zh_CN"));
    EXPECT_EQ(zorvel::twoFactorPageUrl(QStringLiteral("https://tf.example"), QStringLiteral("a&b@x.com"), settings())
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://tf.example/second_check_login.htm?device_id=d%3D1%26x"
                             "&redirect_url=http%3A%2F%2Fcb.example&appCode=webmail3.0&account=a%26b%40x.com"
                             "&dt=sso&clienttype=pc&lang=zh_CN&dt=sso"));
    // A base the page policy would not trust gives no page.
    for (const char* base : {"", "http://sso.example", "ftp://sso.example", "quenrak://pages", "https://u:p@sso.example"}) {
        // An empty QUrl is how the builders report a refused base: here an empty string, plain
        // http off the loopback host, a foreign scheme, or credentials in the address.
        EXPECT_TRUE(zorvel::ssoLoginPageUrl(QString::fromLatin1(base), settings()).isEmpty()) << base;
        EXPECT_TRUE(zorvel::twoFactorPageUrl(QString::fromLatin1(base), QStringLiteral("a"), settings()).isEmpty())
            << base;
    }
    // Plain http is accepted for the loopback host, and the base's own path, /sso, stays in front
    // of the page's path.
    EXPECT_EQ(zorvel::ssoLoginPageUrl(QStringLiteral("http://127.0.0.1:18080/sso"), settings()).path(),
              QStringLiteral("/sso/verification/secondFactor.htm"));
}

TEST(LoginWebNavigation, SignInPagesAreHttpsOrLoopback) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http passes for the IPv4 and IPv6 loopback addresses but not for a named host. A user
    // name in the address is refused even over https.
    const Case cases[] = {
        {"https://idp.example/authorize?client_id=1", true},
        {"http://127.0.0.1:18080/sso/oauth2/v2.0/login.json?x=1", true},
        {"http://[::1]:8080/a", true},
        {"http://idp.example/authorize", false},
        {"https://user@idp.example/authorize", false},
        {"quenrak://pages/compose.html", false},
        {"file:///tmp/a.html", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(zorvel::isAllowedSignInPage(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

}  // namespace
