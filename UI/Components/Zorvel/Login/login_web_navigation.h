// What the login's web step does with each navigation of the provider's
// page, and the addresses of the pages it loads. No web engine here: the
// page (login_web_page.h) asks this object and acts on its verdict.
//
// A loader sets the sign-in type: 1 the organisation's single sign-on,
// whose page ends by sending the browser to the back host with "SSO_TOKEN";
// 2 the two-factor page, which ends at the callback address with
// "auth_code"; 3 OAuth, which ends at the application's OAuth scheme. Before
// any loader the type is 2 without a callback, so every navigation is let
// through.
//
// The back host is never asked for: a token in its address counts only in
// the main frame (a frame of someone else inside the provider's page cannot
// sign us in with a token of its choosing), and the request is stopped
// before it is sent, in every frame (the back address is plain http, so the
// token would otherwise cross the network in clear).
//
// Sign-in pages are loaded only over HTTPS, or plain HTTP on a loopback host
// (the local test service), as the web container's page policy allows for
// the service's own pages. A link the user follows in the main frame to
// another origin than the sign-in page's opens in the desktop's browser.
//
// Not thread-safe; the page's (GUI) thread.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <map>

namespace zorvel {

inline constexpr char kLoginOAuthScheme[] = "quenrakclientmacv1";
inline constexpr char kLoginOAuthCallback[] = "quenrakclientmacv1://";

struct LoginWebSettings {
    // "APP_NAME" of the single-sign-on page.
    QString ssoAppName;
    // The host the single-sign-on page sends its token to.
    QString backHost;
    // The host the two-factor page sends its code to.
    QString twoFactorCallbackHost;
    // The language the pages are asked for.
    QString language;
    // The device identifier the two-factor page is given.
    std::function<QString()> deviceId;
};

enum class LoginWebType { SingleSignOn = 1, TwoFactor = 2, OAuth = 3 };

// The parameters of a query: "&" between parameters, "=" between name and
// value; a part without exactly one "=" is skipped; nothing is decoded.
std::map<QString, QString> loginUrlParams(const QString& query);

// Whether a page at `url` may be loaded as a sign-in page.
bool isAllowedSignInPage(const QUrl& url);

// The single-sign-on page under `ssoBase`; empty when the base is not an
// allowed sign-in origin.
QUrl ssoLoginPageUrl(const QString& ssoBase, const LoginWebSettings& settings);
// The two-factor page under `baseUrl`, each value percent-encoded; empty
// when the base is not an allowed sign-in origin.
QUrl twoFactorPageUrl(const QString& baseUrl, const QString& email, const LoginWebSettings& settings);
// "http://" and the two-factor callback host.
QString twoFactorCallbackUrl(const LoginWebSettings& settings);

struct LoginNavigation {
    enum class Verdict {
        Allow,
        Refuse,         // stopped; nothing else happens
        SsoToken,       // stopped; `value` is the token
        AuthCode,       // stopped; `value` is the code
        OAuthCallback,  // stopped; `value` is the absolute callback address
        OpenInBrowser,  // stopped; the desktop's browser opens the address
    };
    Verdict verdict = Verdict::Allow;
    QString value;

    friend bool operator==(const LoginNavigation&, const LoginNavigation&) = default;
};

class LoginNavigationPolicy {
public:
    explicit LoginNavigationPolicy(LoginWebSettings settings);

    const LoginWebSettings& settings() const { return settings_; }
    LoginWebType type() const { return type_; }

    // A loader starts: its type, the prefix of the redirect that ends it
    // (empty for single sign-on, which ends at the back host) and the page.
    void begin(LoginWebType type, const QString& callbackUrl, const QUrl& page);

    // The verdict on a navigation to `url`: in the main frame or a
    // sub-frame, and whether the user followed a link.
    LoginNavigation decide(const QUrl& url, bool mainFrame, bool linkClicked) const;
    // Whether a request (of any frame or resource) must not be sent: one to
    // the back host. (The OAuth scheme is left to the navigation handling,
    // which the engine skips for a request it has refused.)
    bool refusesRequest(const QUrl& url) const;

private:
    bool isBackHost(const QUrl& url) const;

    LoginWebSettings settings_;
    LoginWebType type_ = LoginWebType::TwoFactor;
    QString callbackUrl_;
    QUrl page_;
};

}  // namespace zorvel
