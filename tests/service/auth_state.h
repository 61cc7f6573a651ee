// What the service knows about its accounts and their sign-ins: passwords,
// the sessions it issued (access and refresh tokens with their expiry,
// replaced, expired and revoked tokens), pending challenges, one-time login
// credentials, OAuth authorisation codes bound to their PKCE challenge,
// bound mailboxes, avatars and display names, and what location answers per
// address.
//
// Part of StateData: every access runs under the service state's lock, and
// the access tokens it issues live in StateData::tokens, where every route's
// token check finds them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/token_check.h"

namespace quenrak::testservice {

class PasswordKey;

// Result codes of the sign-in endpoints.
namespace auth_code {
inline constexpr int kInvalidRequest = 1001;
inline constexpr int kWrongPassword = 1101;
inline constexpr int kCaptchaNeeded = 1119;
inline constexpr int kCaptchaWrong = 1120;
inline constexpr int kCaptchaExpired = 1121;
inline constexpr int kCheckTooOften = 1124;
// What any route answers for a token it does not accept.
inline constexpr int kTokenInvalid = 421;
inline constexpr int kRefreshTokenInvalid = 422;
// Challenges go out as text: a client reads their data only from a text code.
inline constexpr const char* kSecurityPhone = "3002";
inline constexpr const char* kSecurityQuestions = "3003";
// The "errorCode" of a refused bind.
inline constexpr const char* kBindRefused = "1001";
}  // namespace auth_code

struct SecurityQuestion {
    std::string id;
    std::string question;
    std::string answer;
};

// An account as a test seeds it.
struct AccountSeed {
    std::string email;
    // Empty: the account cannot sign in by password.
    std::string password;
    std::string nickname;
    // Empty: the service makes one.
    std::string userId;
    // The account's identity at the service, which bound mailboxes name as
    // their "originEmail". None: the address itself; empty: login answers
    // carry no master account.
    std::optional<std::string> masterAccount;
    std::string accountId;
    std::string mobile;
    std::string avatarAddr;
    int accountType = 0;
    // Where a security-phone challenge sends its code; empty: no phone.
    std::string securityPhone;
    // Questions, with "id" and "question" sent and "answer" expected back as
    // [{"id": ..., "answer": ...}, ...].
    std::vector<SecurityQuestion> questions;
    // What location answers for this address.
    bool inside = true;
    bool oauthLogin = false;
};

enum class ChallengeKind { Captcha, SecurityPhone, SecurityQuestions };

// Which refresh endpoint takes a session's refresh token.
enum class TokenChannel {
    Login,  // "v1/system/refreshtoken"
    OAuth,  // "oauth2/v2.0/token.json", grant_type refresh_token
};

// One sign-in of one device: what the service issued, and what became of it.
struct Session {
    uint64_t id = 0;
    TokenChannel channel = TokenChannel::Login;
    // How it was signed in: "password", "authCode", "ssoAuthCode", "loginToken",
    // "pavorinToken", "ssoToken", "faceCert", "masterAccessToken", "oauth".
    std::string how;
    std::string accessToken;
    // Access tokens a refresh replaced; they are no longer accepted.
    std::vector<std::string> replacedAccessTokens;
    std::string refreshToken;
    std::string deviceId;
    int64_t issuedMs = 0;
    int64_t accessExpiresMs = 0;
    int64_t refreshExpiresMs = 0;
    // Forced by a test; the clock passing an expiry time counts as well.
    bool accessExpired = false;
    bool refreshExpired = false;
    bool revoked = false;
    std::string revokedBy;  // "logout", "authorisation code used twice"
    int refreshes = 0;
};

struct Binding {
    std::string originEmail;
    std::string email;
    std::string name;
};

// A refresh the service fails on purpose.
struct RefreshFailure {
    enum class Kind {
        Network,  // the connection is dropped without an answer
        Service,  // answered with `code` and `message`
    };
    Kind kind = Kind::Service;
    int code = auth_code::kRefreshTokenInvalid;
    std::string message = "refresh token expired";
    // Stays until cleared; otherwise used by one refresh.
    bool sticky = false;
};

struct Avatar {
    std::string fileId;
    std::string filename;
    std::string contentType;
    uint64_t size = 0;
    std::string sha256;
    std::optional<std::string> bytes;
    // The request's "data" (x, y, sideLen).
    nlohmann::json data;
};

// One answered sign-in request, kept without any secret.
struct LoginAttempt {
    std::string authtype;
    nlohmann::json resultCode;
    // Why it failed, or "signed in".
    std::string reason;
};

struct AuthAccount {
    AccountSeed seed;
    std::string userId;
    std::string mailDisplayName;
    std::optional<Avatar> avatar;
    std::vector<Session> sessions;
    // Asked of the next password sign-in; cleared when it is met.
    std::optional<ChallengeKind> requiredChallenge;
    // The pending security-phone or security-question challenge.
    std::string challengeSessionId;
    std::string phoneCode;
    int64_t phoneCodeMs = 0;
    int wrongAnswers = 0;
    // Mailboxes bound under this account.
    std::vector<Binding> bound;
    std::deque<RefreshFailure> refreshFailures;
    std::vector<LoginAttempt> attempts;
    // Tokens a logout revoked, in order.
    std::vector<std::string> revokedByLogout;

    std::string masterAccount() const { return seed.masterAccount.value_or(seed.email); }
    std::string avatarAddr() const { return avatar ? avatar->fileId : seed.avatarAddr; }
    // Sessions neither revoked nor past their refresh token.
    std::vector<const Session*> liveSessions(int64_t nowMs) const;
    const Session* sessionWithAccessToken(std::string_view token) const;
};

// A captcha, security-phone or security-question round of one sign-in.
struct ChallengeSession {
    std::string id;
    std::string account;  // lower-case address
    ChallengeKind kind = ChallengeKind::Captcha;
    int64_t createdMs = 0;
    // The code of the last image fetched; empty before the first fetch.
    std::string captchaAnswer;
    int64_t imageMs = 0;
    bool verified = false;
    int wrongCodes = 0;
};

// A credential of a login variant: good for one sign-in.
struct LoginCredential {
    std::string account;  // lower-case address
    std::string authtype;
    // The face certificate's "sign"; empty for the others.
    std::string sign;
};

struct OAuthCode {
    std::string account;  // lower-case address
    std::string clientId;
    std::string challenge;
    std::string redirectUri;
    // The authorisation request named the redirect: the token request must too.
    bool redirectUriGiven = false;
    int64_t expiresMs = 0;
    bool used = false;
    // The session its exchange issued.
    std::optional<uint64_t> sessionId;
};

struct PreviewTicket {
    std::string account;
    std::map<std::string, std::string> item;  // biztype, bizid, objectid, attachid, owner
    int64_t expiresMs = 0;
};

// Replaces parts of what location answers for one address.
struct LocationAnswer {
    // Service key ("auth", "api", "content", "push", "preview", "webmail",
    // "sso") -> base address; the service's own for the others.
    std::map<std::string, std::string> urls;
    // Gateway addresses of "auth" and "api"; none by default.
    std::map<std::string, std::string> gatewayUrls;
    std::optional<bool> inside;
    std::optional<bool> newOAuthLoginFlag;
};

// What the organisation's single-sign-on page does. As a form, a good
// address and password send the browser to the page's BACK_URL with an
// "SSO_TOKEN" a login with that token takes (`token` when set, else a fresh
// one); NoToken sends it there without one; FromFrame shows a frame that is
// sent to BACK_URL with `token` by itself, whoever signs in.
struct SsoPageScript {
    enum class Kind { Form, NoToken, FromFrame };
    Kind kind = Kind::Form;
    std::string token;
};

struct AuthSettings {
    std::chrono::seconds accessLifetime{2 * 3600};
    std::chrono::seconds refreshLifetime{30 * 24 * 3600};
    // Captchas, security codes and one-time credentials.
    std::chrono::seconds challengeLifetime{5 * 60};
    std::chrono::seconds codeLifetime{10 * 60};
    // Wrong answers to one challenge before it is replaced.
    int maxWrongAnswers = 5;
    // The OAuth client the sign-in page serves: the application name.
    std::string oauthClientId = "Quenrak";
    // Where the sign-in page sends the browser; empty: the service's own
    // landing page "<sso>/oauth2/v2.0/callback".
    std::string oauthRedirectUri;
    // The organisation's single-sign-on page "/verification/secondFactor.htm".
    SsoPageScript ssoPage;
};

class AuthState final {
public:
    AuthSettings settings;
    // Service key -> the service's own base address, set when it starts.
    std::map<std::string, std::string> ownBaseUrls;
    std::shared_ptr<const PasswordKey> passwordKey;

    // Accounts by lower-case address.
    std::map<std::string, AuthAccount> accounts;
    std::map<std::string, ChallengeSession> challengeSessions;
    std::map<std::string, LoginCredential> credentials;
    std::map<std::string, OAuthCode> oauthCodes;
    std::map<std::string, PreviewTicket> previewTickets;
    std::map<std::string, LocationAnswer> locations;  // by lower-case address
    std::map<std::string, std::string> displayNames;  // by lower-case address
    // Device ids the service handed out.
    std::map<std::string, std::string> devices;  // device id -> lower-case address

    static std::string lower(std::string_view text);

    AuthAccount* find(std::string_view email);
    const AuthAccount* find(std::string_view email) const;
    // Finds the account by address or by master account.
    AuthAccount* findByIdentity(std::string_view identity);
    // The account a token holder names, made bare when only its token was known.
    AuthAccount& ensure(const std::string& email);
    AuthAccount& seed(AccountSeed seed);

    std::string redirectUri() const;
    std::string ownBaseUrl(const std::string& serviceKey) const;

    // A new session with fresh tokens; its access token enters `tokens`.
    Session& issue(AuthAccount& account, TokenChannel channel, std::string how, const std::string& deviceId,
                   int64_t nowMs, std::map<std::string, TokenHolder>& tokens);
    // The session that holds `refreshToken` on `channel`, usable at `nowMs`.
    Session* sessionForRefresh(std::string_view refreshToken, TokenChannel channel, int64_t nowMs,
                               AuthAccount** owner);
    // Swaps the session's access token for a new one; the old one stops working.
    void replaceAccessToken(Session& session, const std::string& account, int64_t nowMs,
                            std::map<std::string, TokenHolder>& tokens);
    static void revoke(Session& session, std::string why, std::map<std::string, TokenHolder>& tokens);

    // The device id for a request that brought `sent`: kept when the service
    // handed it out, else a new one (first signed in by `account`).
    std::string deviceFor(const std::string& account, const std::string& sent);

    ChallengeSession& newChallengeSession(const std::string& account, ChallengeKind kind, int64_t nowMs);
    bool expired(int64_t sinceMs, std::chrono::seconds lifetime, int64_t nowMs) const;

private:
    uint64_t nextSessionId_ = 1;
    uint64_t nextUserId_ = 1;
};

}  // namespace quenrak::testservice
