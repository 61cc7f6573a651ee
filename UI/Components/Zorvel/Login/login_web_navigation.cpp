/*
 * Builds the addresses of the login's sign-in pages and judges each navigation made while one of
 * them is open. The two page builders join a base with percent-encoded settings and return an
 * empty QUrl unless isAllowedSignInPage accepts the finished address. The policy object holds the
 * state of one sign-in: begin() sets its type, callback prefix and page, and decide() reads them
 * for each navigation that follows. decide() and refusesRequest() share isBackHost(), so both
 * recognise the back host by the same test.
 */
#include "UI/Components/Zorvel/Login/login_web_navigation.h"

#include <QStringList>

#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "web_container/policy/page_policy.h"

namespace zorvel {

namespace {

// Encodes the separators too, so a value cannot add a parameter of its own: "a&b=c" becomes
// "a%26b%3Dc".
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString withoutFinalSlash(QString base) {
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(-1) == b.port(-1);
}

}  // namespace

// A repeated name keeps its last value. "a=" is stored with an empty value, which decide() treats
// like a missing one.
std::map<QString, QString> loginUrlParams(const QString& query) {
    std::map<QString, QString> params;
    for (const QString& part : query.split(QLatin1Char('&'))) {
        const QStringList pair = part.split(QLatin1Char('='));
        if (pair.size() != 2) continue;
        params[pair[0]] = pair[1];
    }
    return params;
}

bool isAllowedSignInPage(const QUrl& url) {
    if (!url.isValid() || !url.userInfo().isEmpty()) return false;
    // Our own scheme's pages are granted by page, not by origin: never a
    // sign-in page.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) return false;
    // The same rule, and the same reading of an address, as the service's
    // own pages get: HTTPS, or HTTP on a loopback host.
    const QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // The page's own origin is the single one granted, so the answer depends on whether the policy
    // accepts that origin at all. An empty policy means it did not.
    const auto policy =
        wan::PagePolicy::Make({origin.toString(QUrl::FullyEncoded).toStdString()}, kQuenrakScheme);
    return policy &&
           policy->GrantFor(wan::PageView::ServicePage, url.toString(QUrl::FullyEncoded).toStdString()) !=
               wan::kGrantNothing;
}

QUrl ssoLoginPageUrl(const QString& ssoBase, const LoginWebSettings& settings) {
    const QString text = withoutFinalSlash(ssoBase) + QStringLiteral("/verification/secondFactor.htm") +
                         QStringLiteral("?APP_NAME=") + encoded(settings.ssoAppName) + QStringLiteral("&BACK_URL=") +
                         encoded(QStringLiteral("http://") + settings.backHost) +
                         QStringLiteral("&CANCEL_CERT=true&KELB_LANG_CHG=") + encoded(settings.language);
    // The text is already encoded; strict parsing makes a malformed base an invalid address
    // instead of repairing it. An empty base leaves no scheme, so it is refused as well.
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    return isAllowedSignInPage(url) ? url : QUrl();
}

// Serves both as the page's redirect_url and as the prefix given to begin(); the two must agree,
// or the redirect would go unrecognised.
QString twoFactorCallbackUrl(const LoginWebSettings& settings) {
    return QStringLiteral("http://") + settings.twoFactorCallbackHost;
}

QUrl twoFactorPageUrl(const QString& baseUrl, const QString& email, const LoginWebSettings& settings) {
    // Calling an empty std::function throws, so an unset provider gives an empty identifier.
    const QString deviceId = settings.deviceId ? settings.deviceId() : QString();
    const QString text = withoutFinalSlash(baseUrl) + QStringLiteral("/second_check_login.htm?device_id=") +
                         encoded(deviceId) + QStringLiteral("&redirect_url=") + encoded(twoFactorCallbackUrl(settings)) +
                         QStringLiteral("&appCode=webmail3.0&account=") + encoded(email) +
                         QStringLiteral("&dt=sso&clienttype=pc&lang=") + encoded(settings.language) +
                         QStringLiteral("&dt=sso");
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    return isAllowedSignInPage(url) ? url : QUrl();
}

LoginNavigationPolicy::LoginNavigationPolicy(LoginWebSettings settings) : settings_(std::move(settings)) {}

// Must run before the page loads, since the load's first navigation is already judged by these
// values.
void LoginNavigationPolicy::begin(LoginWebType type, const QString& callbackUrl, const QUrl& page) {
    type_ = type;
    callbackUrl_ = callbackUrl;
    page_ = page;
}

bool LoginNavigationPolicy::isBackHost(const QUrl& url) const {
    // Without this, the empty host would equal that of addresses such as "about:blank" and they
    // would be refused.
    if (settings_.backHost.isEmpty()) return false;
    // The setting is a host, with a port where the back address names one.
    const QUrl back(QStringLiteral("http://") + settings_.backHost);
    if (url.host().compare(back.host(), Qt::CaseInsensitive) != 0) return false;
    // A setting without a port matches any port; "back.example:8080" matches 8080 alone.
    return back.port(-1) == -1 || url.port(-1) == back.port(-1);
}

LoginNavigation LoginNavigationPolicy::decide(const QUrl& url, bool mainFrame, bool linkClicked) const {
    using Verdict = LoginNavigation::Verdict;
    if (isBackHost(url)) {
        if (type_ != LoginWebType::SingleSignOn || !mainFrame) return {Verdict::Refuse, {}};
        const auto params = loginUrlParams(url.query(QUrl::FullyEncoded));
        const auto token = params.find(QStringLiteral("SSO_TOKEN"));
        if (token == params.end() || token->second.isEmpty()) return {Verdict::Refuse, {}};
        return {Verdict::SsoToken, token->second};
    }
    const QString absolute = url.toString(QUrl::FullyEncoded);
    if (type_ == LoginWebType::TwoFactor && !callbackUrl_.isEmpty() && absolute.startsWith(callbackUrl_)) {
        const auto params = loginUrlParams(url.query(QUrl::FullyEncoded));
        const auto code = params.find(QStringLiteral("auth_code"));
        if (code == params.end() || code->second.isEmpty()) return {Verdict::Refuse, {}};
        return {Verdict::AuthCode, code->second};
    }
    if (type_ == LoginWebType::OAuth && !callbackUrl_.isEmpty() && absolute.startsWith(callbackUrl_)) {
        return {Verdict::OAuthCallback, absolute};
    }
    // Redirects and form posts are not link clicks, so a provider may move between origins by them
    // and reach Allow below.
    if (linkClicked && mainFrame && page_.isValid() && !sameOrigin(url, page_)) {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
            return {Verdict::OpenInBrowser, absolute};
        return {Verdict::Refuse, {}};
    }
    return {Verdict::Allow, {}};
}

bool LoginNavigationPolicy::refusesRequest(const QUrl& url) const { return isBackHost(url); }

}  // namespace zorvel
