// OAuth 2.0 sign-in of the "sso" service, authorisation code with PKCE
// (S256): the sign-in page a browser shows, the landing page it is sent on
// to, the token endpoint (authorisation code and refresh grants) and the
// account information of an access token.
//
// The sign-in page sends the browser to the service's redirect address with
// "auth_code" and "state" (or "error"); a code is good for one exchange,
// within its lifetime, by the client it was issued to, with the verifier
// whose S256 transformation is the challenge the page was opened with.
#include <string>
#include <variant>
#include <vector>

#include "tests/service/auth_crypto.h"
#include "tests/service/auth_support.h"
#include "tests/service/crypto.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::htmlEscape;
using auth_support::param;
using nlohmann::json;

// Runs a sign-in from the browser form to the issued tokens, with its state in the auth part of
// StateData. Both form handlers pass through readAuthorization, which yields either a finished
// reply or a checked Authorization. A successful submit stores an OAuthCode under a fresh secret
// and hands that secret to the client in the redirect. The token route swaps the code for a
// session, or renews the access token of an existing session. The account-information route finds
// the session by its access token and settles its device id.
constexpr RoutePolicy kBrowser{.signature = SignaturePolicy::NotChecked,
                               .checkTimestamp = false,
                               .tokenRequired = false,
                               .tokenPlace = std::nullopt};
// For the token route: the request must be signed and carry a timestamp that passes, but no token
// is demanded, since the caller is there to obtain one.
constexpr RoutePolicy kOauthRoutesSigned{.signature = SignaturePolicy::Required,
                              .checkTimestamp = true,
                              .tokenRequired = false,
                              .tokenPlace = std::nullopt};
// The account-information request names its token itself, as "accessToken".
constexpr RoutePolicy kOauthRoutesSignedWithToken{.signature = SignaturePolicy::Required,
                                       .checkTimestamp = true,
                                       .tokenRequired = true,
                                       .tokenPlace = TokenPlace::AccessTokenParam};

// What the sign-in page was opened with, once it has passed its checks.
struct Authorization {
    std::string clientId;
    std::string state;
    // Copied into the issued code and compared with the transformed verifier at the exchange.
    std::string challenge;
    // Holds the registered address even when the request named none, so error and success
    // redirects have a target.
    std::string redirectUri;
    // Tells whether the request itself sent an address; if it did, the token request has to repeat
    // it.
    bool redirectUriGiven = false;
    std::string email;
    std::vector<std::pair<std::string, std::string>> carried;  // hidden fields of the form
};

// Continues an existing query with "&" and starts a new one with "?", so a registered address may
// already have parameters: "cb?x=1" goes on as "cb?x=1&...", "cb" as "cb?...".
std::string withQuery(const std::string& address, const std::vector<std::pair<std::string, std::string>>& pairs) {
    return address + (address.find('?') == std::string::npos ? "?" : "&") + auth_support::query(pairs);
}

// Builds its target from redirectUri, so it may be called only once readAuthorization has filled
// that field. The client's state goes back with the error, but is left out when it was empty.
Reply errorRedirect(const Authorization& authorization, const std::string& error, const std::string& description) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"error", error}, {"error_description", description}};
    if (!authorization.state.empty()) pairs.emplace_back("state", authorization.state);
    return auth_support::redirect(withQuery(authorization.redirectUri, pairs));
}

// Escapes the message itself, so callers pass plain text and not markup.
Reply errorPage(int status, const std::string& message) {
    return auth_support::html(status, "Sign-in failed", "<p>" + htmlEscape(message) + "</p>\n");
}

// Checks in the order RFC 6749 4.1.2.1 gives them: an unknown client or an
// unregistered redirect address gets a page, never a redirect; anything
// else wrong is sent back to the client as an error redirect.
std::variant<Reply, Authorization> readAuthorization(const RecordedRequest& request, ServiceState& state) {
    Authorization authorization;
    authorization.clientId = param(request, "client_id");
    authorization.state = param(request, "state");
    authorization.challenge = param(request, "code_challenge");
    authorization.email = param(request, "email");
    const std::string sentRedirect = param(request, "redirect_uri");
    // make_pair copies both values, so the comparisons below need no access to the shared state.
    const auto [clientId, registered] = state.with([](const StateData& d) {
        return std::make_pair(d.auth.settings.oauthClientId, d.auth.redirectUri());
    });
    if (authorization.clientId != clientId) return errorPage(400, "This application is not known to the service.");
    // An empty redirect_uri is accepted and stands for the registered address; anything else has
    // to equal it exactly.
    if (!sentRedirect.empty() && sentRedirect != registered) {
        return errorPage(400, "This redirect address is not registered for the application.");
    }
    // Has to be set before the checks below, because their error redirects are built from it.
    authorization.redirectUri = registered;
    authorization.redirectUriGiven = !sentRedirect.empty();
    if (param(request, "response_type") != "code") {
        return errorRedirect(authorization, "unsupported_response_type", "response_type must be code");
    }
    if (param(request, "code_challenge_method") != "S256") {
        return errorRedirect(authorization, "invalid_request", "code_challenge_method must be S256");
    }
    if (!isS256Challenge(authorization.challenge)) {
        return errorRedirect(authorization, "invalid_request", "code_challenge is missing or malformed");
    }
    // These come back as hidden inputs, so the submitted form can pass the same checks again. A
    // parameter the request lacked is left out, not sent empty. The email isn't carried because
    // the form has a visible input for it, and two fields of one name would be ambiguous.
    for (const char* name : {"response_type", "client_id", "state", "code_challenge", "code_challenge_method", "lang",
                             "devmark", "redirect_uri"}) {
        if (auto value = request.param(name)) authorization.carried.emplace_back(name, *value);
    }
    return authorization;
}

// Serves the first opening, with an empty problem, as well as the retry after a failed sign-in;
// both answer 200. The carried values and the address come from the request, so they are escaped
// before they go into attributes.
Reply signInPage(const Authorization& authorization, const std::string& problem) {
    std::string body = "<h1>Sign in to Quenrak</h1>\n";
    if (!problem.empty()) body += "<p class=\"error\">" + htmlEscape(problem) + "</p>\n";
    // The relative action resolves against the page's own path, where the POST route is registered
    // as well.
    body += "<form method=\"post\" action=\"login.json\">\n";
    for (const auto& [name, value] : authorization.carried) {
        body += "<input type=\"hidden\" name=\"" + htmlEscape(name) + "\" value=\"" + htmlEscape(value) + "\">\n";
    }
    // The address is filled in again after a failed attempt; the password input stays empty.
    body += "<label>Address <input type=\"email\" name=\"email\" value=\"" + htmlEscape(authorization.email) +
            "\"></label>\n"
            "<label>Password <input type=\"password\" name=\"password\"></label>\n"
            "<button type=\"submit\" name=\"action\" value=\"signin\">Sign in</button>\n"
            "<button type=\"submit\" name=\"action\" value=\"cancel\">Cancel</button>\n"
            "</form>\n";
    Reply reply = auth_support::html(200, "Sign in", body);
    // Keeps browsers and caches from storing a page that contains the request's state and address.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// A Reply in the variant means the checks have already ended the request; only an Authorization
// leads to the form.
Reply openSignInPage(const RouteRequest& request, ServiceState& state) {
    auto read = readAuthorization(request.request, state);
    if (Reply* reply = std::get_if<Reply>(&read)) return std::move(*reply);
    return signInPage(std::get<Authorization>(read), "");
}

// Trusts nothing from the earlier page view: the posted fields go through readAuthorization again
// before the action or the password is looked at.
Reply submitSignInPage(const RouteRequest& request, ServiceState& state) {
    auto read = readAuthorization(request.request, state);
    if (Reply* reply = std::get_if<Reply>(&read)) return std::move(*reply);
    const Authorization& authorization = std::get<Authorization>(read);
    // Handled before the password check, so a cancelled form leaves no failed attempt on the
    // account.
    if (param(request.request, "action") == "cancel") {
        return errorRedirect(authorization, "access_denied", "the user cancelled the sign-in");
    }
    const std::string password = param(request.request, "password");
    const int64_t now = request.serviceNowMs;
    const std::optional<std::string> code = state.with([&](StateData& d) -> std::optional<std::string> {
        AuthState& auth = d.auth;
        AuthAccount* account = auth.find(authorization.email);
        // An account with an empty seed password can't sign in here, not even with an empty input.
        // An unknown address gives the same empty result as a wrong password, but only a known
        // account has a list to record the attempt in.
        if (!account || account->seed.password.empty() || !constantTimeEquals(password, account->seed.password)) {
            if (account) account->attempts.push_back({"oauth", "page", "wrong password on the sign-in page"});
            return std::nullopt;
        }
        std::string issued = secretToken(16);
        OAuthCode entry;
        // The code keeps the account's address, not a pointer, and the exchange looks the account
        // up again, so nothing has to stay valid between the two requests.
        entry.account = AuthState::lower(account->seed.email);
        entry.clientId = authorization.clientId;
        entry.challenge = authorization.challenge;
        entry.redirectUri = authorization.redirectUri;
        entry.redirectUriGiven = authorization.redirectUriGiven;
        // An absolute time in milliseconds. Issued at 1000 with a lifetime of 60 seconds, the code
        // gets 61000, and an exchange at exactly 61000 is already refused.
        entry.expiresMs = now + std::chrono::milliseconds(auth.settings.codeLifetime).count();
        auth.oauthCodes[issued] = std::move(entry);
        return issued;
    });
    // One message covers both an unknown address and a wrong password, so the page doesn't tell
    // which it was.
    if (!code) return signInPage(authorization, "The address or the password is wrong.");
    std::vector<std::pair<std::string, std::string>> pairs = {{"auth_code", *code}};
    if (!authorization.state.empty()) pairs.emplace_back("state", authorization.state);
    return auth_support::redirect(withQuery(authorization.redirectUri, pairs));
}

// Reads neither its request nor the state, so the text is the same on each visit.
Reply landingPage(const RouteRequest&, ServiceState&) {
    return auth_support::html(200, "Signed in", "<p>The sign-in has finished. You can return to Quenrak.</p>\n");
}

// ---- token endpoint ------------------------------------------------------

// Errors travel in the answer body: the client reports "error" and
// "error_description" of an answer without "access_token".
Reply tokenError(const std::string& error, const std::string& description) {
    return Reply::json({{"error", error}, {"error_description", description}});
}

// Works on the caller's StateData. The order of the steps matters: an already used code is dealt
// with first, then this attempt spends the code, and only then do the other checks run. A wrong
// verifier or client therefore costs the code, and the client has to start a new sign-in.
Reply exchangeCode(const RecordedRequest& request, StateData& d, int64_t now) {
    AuthState& auth = d.auth;
    auto it = auth.oauthCodes.find(param(request, "auth_code"));
    if (it == auth.oauthCodes.end()) return tokenError("invalid_grant", "unknown authorisation code");
    OAuthCode& code = it->second;
    if (code.used) {
        // A code used twice may have been stolen: what its first exchange
        // issued stops working too (RFC 6749 4.1.2).
        if (code.sessionId) {
            // The session id is set only by a successful exchange. If the first attempt failed,
            // there is nothing to revoke and the second gets just the error.
            if (AuthAccount* account = auth.find(code.account)) {
                for (Session& session : account->sessions) {
                    if (session.id == *code.sessionId) {
                        AuthState::revoke(session, "authorisation code used twice", d.tokens);
                    }
                }
            }
        }
        return tokenError("invalid_grant", "authorisation code already used");
    }
    // Spent by this attempt, whatever its outcome.
    code.used = true;
    if (now >= code.expiresMs) return tokenError("invalid_grant", "authorisation code expired");
    if (param(request, "client_id") != code.clientId) return tokenError("invalid_grant", "code of another client");
    const std::optional<std::string> redirect = request.param("redirect_uri");
    // A missing parameter compares unequal to any address, so it is refused when the sign-in
    // request named one. When that request named none, the parameter may be absent, but a value
    // that is sent still has to match.
    if ((code.redirectUriGiven && redirect != code.redirectUri) || (redirect && *redirect != code.redirectUri)) {
        return tokenError("invalid_grant", "redirect_uri does not match the authorisation request");
    }
    const std::string verifier = param(request, "code_verifier");
    if (!isAcceptableVerifier(verifier)) return tokenError("invalid_request", "code_verifier missing or malformed");
    // The challenge is recomputed from the verifier, which ties the exchange to whoever opened the
    // sign-in page. The comparison takes constant time, so its duration doesn't show how much
    // matched.
    if (!constantTimeEquals(pkceS256(verifier), code.challenge)) {
        return tokenError("invalid_grant", "code_verifier does not match the code challenge");
    }
    // The account may have disappeared since the code was issued, so the lookup can fail even for
    // a valid code.
    AuthAccount* account = auth.find(code.account);
    if (!account) return tokenError("invalid_grant", "the account is gone");
    // The device is named by the account-information request that follows.
    Session& session = auth.issue(*account, TokenChannel::OAuth, "oauth", "", now, d.tokens);
    // Links the code to its session, which is how a second use finds what to revoke.
    code.sessionId = session.id;
    account->attempts.push_back({"oauth", 200, "signed in"});
    return Reply::json({{"access_token", session.accessToken},
                        {"refresh_token", session.refreshToken},
                        {"token_type", "Bearer"},
                        {"expires_in", auth.settings.accessLifetime.count()}});
}

// Failures queued on an account are answered before the real lookup. A successful refresh replaces
// the access token, and its answer has no refresh_token, so the client goes on with the one it
// holds.
Reply refreshGrant(const RecordedRequest& request, StateData& d, int64_t now) {
    AuthState& auth = d.auth;
    const std::string token = param(request, "refresh_token");
    for (auto& [key, account] : auth.accounts) {
        for (const Session& session : account.sessions) {
            // Matches by the refresh token alone, without regard to expiry or channel, so a queued
            // failure is answered even where the lookup below would find no usable session.
            if (session.refreshToken != token || account.refreshFailures.empty()) continue;
            // A copy is needed, because pop_front destroys the queued element while its values are
            // still used below.
            RefreshFailure failure = account.refreshFailures.front();
            // A sticky failure stays at the front and answers each later refresh too; any other is
            // used up by this one.
            if (!failure.sticky) account.refreshFailures.pop_front();
            if (failure.kind == RefreshFailure::Kind::Network) return Reply::drop();
            return Reply::json({{"resultCode", failure.code},
                                {"resultMsg", failure.message},
                                {"error", "invalid_grant"},
                                {"error_description", failure.message}});
        }
    }
    AuthAccount* owner = nullptr;
    // The owner is filled in along with the session, so it is read only after the null check.
    Session* session = auth.sessionForRefresh(token, TokenChannel::OAuth, now, &owner);
    if (!session) return tokenError("invalid_grant", "refresh token invalid or expired");
    auth.replaceAccessToken(*session, owner->seed.email, now, d.tokens);
    return Reply::json({{"access_token", session->accessToken},
                        {"token_type", "Bearer"},
                        {"expires_in", auth.settings.accessLifetime.count()}});
}

// The client id is checked before the grant type, so an unknown client gets invalid_client
// whatever grant it asks for. The whole grant runs in one state.with call, which keeps spending a
// code and issuing its session together.
Reply token(const RouteRequest& request, ServiceState& state) {
    const RecordedRequest& req = request.request;
    const std::string grant = param(req, "grant_type");
    return state.with([&](StateData& d) {
        if (param(req, "client_id") != d.auth.settings.oauthClientId) {
            return tokenError("invalid_client", "unknown client");
        }
        if (grant == "authorization_code") return exchangeCode(req, d, request.serviceNowMs);
        if (grant == "refresh_token") return refreshGrant(req, d, request.serviceNowMs);
        return tokenError("unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
    });
}

Reply accountInfo(const RouteRequest& request, ServiceState& state) {
    const RecordedRequest& req = request.request;
    const std::string accessToken = param(req, "accessToken");
    const std::string sentDevice = param(req, "deviceId");
    return state.with([&](StateData& d) {
        AuthState& auth = d.auth;
        AuthAccount& account = auth.ensure(req.token.account);
        Session* session = nullptr;
        for (Session& s : account.sessions) {
            if (s.accessToken == accessToken) session = &s;
        }
        std::string device;
        int64_t expiresIn = 0;
        if (session) {
            // The exchange issues its session with an empty device id. The first account request
            // fills it in, and later ones get the stored id whatever deviceId they send.
            if (session->deviceId.empty()) session->deviceId = auth.deviceFor(account.seed.email, sentDevice);
            device = session->deviceId;
            // Whole seconds, rounded down and never negative: 1999 ms left gives 1, and an expired
            // token gives 0.
            expiresIn = std::max<int64_t>(0, (session->accessExpiresMs - request.serviceNowMs) / 1000);
        } else {
            // With no matching session there is nothing to store the device id on, and expires_in
            // stays 0.
            device = auth.deviceFor(account.seed.email, sentDevice);
        }
        // Top-level members, without "resultCode".
        return Reply::json({{"nickName", account.seed.nickname},
                            {"userId", account.userId},
                            {"email", account.seed.email},
                            {"masterAccount", account.masterAccount()},
                            {"avatarAddr", account.avatarAddr()},
                            {"accountType", account.seed.accountType},
                            {"deviceId", device},
                            {"expires_in", expiresIn}});
    });
}

}  // namespace

// The page and its submit share one path and differ only in method, which the form's relative
// action depends on; change both patterns together.
void addOAuthRoutes(Router& router) {
    router.add({"oauth_login_page", "sso", "GET", "oauth2/v2.0/login.json", kBrowser, openSignInPage});
    router.add({"oauth_login_submit", "sso", "POST", "oauth2/v2.0/login.json", kBrowser, submitSignInPage});
    router.add({"oauth_landing", "sso", "GET", "oauth2/v2.0/callback", kBrowser, landingPage});
    router.add({"oauthGetToken", "sso", "POST", "oauth2/v2.0/token.json", kOauthRoutesSigned, token});
    router.add({"oauthGetAccountInfo", "sso", "GET", "oauth2/ajax/GetAccountInfoForClient.json", kOauthRoutesSignedWithToken,
                accountInfo});
}

}  // namespace quenrak::testservice
