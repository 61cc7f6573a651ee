// The test's handle on the service's accounts: seed them, ask for a
// challenge, read what the service sent (captcha codes, security codes),
// force expiry, script refresh failures, and read each account's state.
//
// A light handle over the service's state (get one from TestService::auth());
// thread-safe like the state itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/service/auth_state.h"
#include "tests/service/service_state.h"

namespace quenrak::testservice {

class PasswordKey;

// The login variants that sign in with a credential the service issued
// beforehand (to the test, standing in for whatever would hand it out).
enum class LoginVariant {
    AuthCode,       // "authCode", authtype 6
    SsoAuthCode,    // "authCode" with "account", authtype 8
    OpenToken,      // "loginToken", authtype 2
    InternalToken,  // "pavorinToken", authtype 3
    SsoToken,       // "password" with "account", authtype 7
    FaceCert,       // "faceCertifyParam" and "faceCertifySign", authtype 5
};

class AuthControl final {
public:
    explicit AuthControl(ServiceState& state) : state_(state) {}

    // Base64 DER of the certificate whose key encrypts passwords, for the
    // client's settings.
    std::string certificateBase64() const;
    // Replaces the key (by default the process's own, shared by every service).
    void setPasswordKey(std::shared_ptr<const PasswordKey> key);

    // Adds the account, or re-describes one of that address (what it did,
    // its sessions and bindings, stays).
    void seedAccount(AccountSeed seed);
    std::optional<AuthAccount> account(const std::string& email) const;

    // The next password sign-in of the account meets the challenge. False
    // when there is no such account, or it has no security phone (or
    // questions) to be asked by.
    bool requireChallenge(const std::string& email, ChallengeKind kind);
    // The code of the captcha last shown for a session; empty when none.
    std::string captchaAnswer(const std::string& sessionId) const;
    // The code the last security-phone challenge sent; empty when none.
    std::string securityCode(const std::string& email) const;

    // A one-time credential of the variant for the account; empty when
    // there is no such account. For FaceCert, the JSON text with "params" and
    // "sign" that the client is handed.
    std::string issueLoginCredential(const std::string& email, LoginVariant variant);

    // Every access token of the account is answered as expired from now on;
    // refresh tokens stay good.
    void expireAccessTokens(const std::string& email);
    void expireRefreshTokens(const std::string& email);
    // Fails refreshes of the account's tokens, on both refresh endpoints,
    // in the order added. An HTTP client may send a request again by itself
    // when a reused connection closes without an answer: a network failure
    // meant for every attempt is better sticky.
    void failRefresh(const std::string& email, RefreshFailure failure);
    void clearRefreshFailures(const std::string& email);

    void setLocation(const std::string& email, LocationAnswer answer);
    void setDisplayName(const std::string& email, const std::string& name);
    void addBinding(const std::string& master, Binding binding);

    AuthSettings settings() const;
    void changeSettings(const std::function<void(AuthSettings&)>& change);
    std::string oauthRedirectUri() const;
    std::optional<OAuthCode> oauthCode(const std::string& code) const;

    // The account a token was issued to (also a replaced or revoked one).
    std::optional<std::string> accountOfToken(const std::string& token) const;
    // Every secret the service knows: passwords, access and refresh tokens
    // ever issued, security codes; for tests that make sure none leaks.
    std::vector<std::string> secrets() const;

private:
    ServiceState& state_;
};

}  // namespace quenrak::testservice
