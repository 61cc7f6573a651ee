// The organisation's single-sign-on page, as a browser sees it: the login's
// web step opens "/verification/secondFactor.htm" with APP_NAME, BACK_URL,
// CANCEL_CERT and KELB_LANG_CHG; the page ends by sending the browser to
// BACK_URL with "SSO_TOKEN", a one-time credential the token login
// ("password" with "account", authtype 7) takes. What else it does is
// scripted (SsoPageScript): no token, or a frame that goes there by itself.
#include <string>
#include <vector>

#include "tests/service/auth_crypto.h"
#include "tests/service/auth_support.h"
#include "tests/service/crypto.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::htmlEscape;
using auth_support::param;

// A browser opening a page neither signs its request nor holds an account token, so neither is
// asked for.
constexpr RoutePolicy kSsoPageBrowser{.signature = SignaturePolicy::NotChecked,
                               .checkTimestamp = false,
                               .tokenRequired = false,
                               .tokenPlace = std::nullopt};

// An empty token leaves the address as it is. Otherwise "/done" becomes "/done?SSO_TOKEN=ab", and
// "/done?x=1" becomes "/done?x=1&SSO_TOKEN=ab".
std::string ssoBackUrlWithToken(const std::string& backUrl, const std::string& token) {
    if (token.empty()) return backUrl;
    return backUrl + (backUrl.find('?') == std::string::npos ? "?" : "&") + auth_support::query({{"SSO_TOKEN", token}});
}

Reply ssoPageHtml(const std::string& backUrl, const SsoPageScript& script, const std::string& problem) {
    std::string body = "<h1>Organisation sign-in</h1>\n";
    if (!problem.empty()) body += "<p class=\"error\">" + htmlEscape(problem) + "</p>\n";
    // The hidden BACK_URL carries the return address over to the POST, which refuses to go on
    // without it.
    body +=
        "<form id=\"signin\" method=\"post\" action=\"secondFactor.htm\">\n"
        "<input type=\"hidden\" name=\"BACK_URL\" value=\"" +
        htmlEscape(backUrl) +
        "\">\n"
        "<label>Account <input name=\"account\"></label>\n"
        "<label>Password <input type=\"password\" name=\"password\"></label>\n"
        "<button type=\"submit\">Sign in</button>\n"
        "</form>\n";
    if (script.kind == SsoPageScript::Kind::FromFrame) {
        // Escaped for two readers: query() for the URL, htmlEscape for the attribute, where the
        // "&" between the pairs should not stand bare. frame=1 is what makes openSsoPage redirect.
        body += "<iframe id=\"frame\" src=\"secondFactor.htm?" + htmlEscape(auth_support::query({{"frame", "1"}, {"BACK_URL", backUrl}})) +
                "\"></iframe>\n";
    }
    Reply reply = auth_support::html(200, "Sign in", body);
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

Reply openSsoPage(const RouteRequest& request, ServiceState& state) {
    const std::string backUrl = param(request.request, "BACK_URL");
    if (backUrl.empty()) return auth_support::html(400, "Sign-in failed", "<p>No BACK_URL.</p>\n");
    const SsoPageScript script = state.with([](const StateData& d) { return d.auth.settings.ssoPage; });
    if (param(request.request, "frame") == "1") {
        if (script.kind != SsoPageScript::Kind::FromFrame) return auth_support::html(404, "Not found", "");
        // The script's token goes out as it stands: unlike in submitSsoPage, no random value is
        // made and no credential stored, and an empty one gives a redirect without SSO_TOKEN.
        return auth_support::redirect(ssoBackUrlWithToken(backUrl, script.token));
    }
    return ssoPageHtml(backUrl, script, "");
}

Reply submitSsoPage(const RouteRequest& request, ServiceState& state) {
    const std::string backUrl = param(request.request, "BACK_URL");
    if (backUrl.empty()) return auth_support::html(400, "Sign-in failed", "<p>No BACK_URL.</p>\n");
    const std::string account = param(request.request, "account");
    const std::string password = param(request.request, "password");
    const SsoPageScript script = state.with([](const StateData& d) { return d.auth.settings.ssoPage; });
    // Three results: nullopt for a refused sign-in, an empty string for a good one that is to
    // bring no token, else the token.
    const std::optional<std::string> token = state.with([&](StateData& d) -> std::optional<std::string> {
        AuthState& auth = d.auth;
        AuthAccount* who = auth.find(account);
        // An account without a password is refused, or a blank field would match it. The failed
        // attempt is noted just for an account that exists.
        if (!who || who->seed.password.empty() || !constantTimeEquals(password, who->seed.password)) {
            if (who) who->attempts.push_back({"sso", "page", "wrong password on the single-sign-on page"});
            return std::nullopt;
        }
        if (script.kind == SsoPageScript::Kind::NoToken) return std::string();
        // A scripted token is the same on each submit and overwrites its earlier credential;
        // without one, a new random value is drawn.
        const std::string value = script.token.empty() ? randomHex(16) : script.token;
        LoginCredential credential;
        credential.account = AuthState::lower(who->seed.email);
        credential.authtype = "7";
        // Stored before the redirect goes out, so that the credential is in place when the browser
        // brings the token back.
        auth.credentials[value] = std::move(credential);
        return value;
    });
    // The same text for an unknown account and a wrong password; the page keeps the BACK_URL for
    // another try.
    if (!token) return ssoPageHtml(backUrl, script, "The account or the password is wrong.");
    return auth_support::redirect(ssoBackUrlWithToken(backUrl, *token));
}

}  // namespace

void addSsoPageRoutes(Router& router) {
    // Both routes share one path and are told apart by method, since the form's relative action
    // leads back to the page's own address.
    router.add({"sso_page", "sso", "GET", "verification/secondFactor.htm", kSsoPageBrowser, openSsoPage});
    router.add({"sso_page_submit", "sso", "POST", "verification/secondFactor.htm", kSsoPageBrowser, submitSsoPage});
}

}  // namespace quenrak::testservice
