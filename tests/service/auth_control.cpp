#include "tests/service/auth_control.h"

#include <nlohmann/json.hpp>

#include "tests/service/auth_crypto.h"
#include "tests/service/auth_support.h"
#include "tests/service/password_key.h"

namespace quenrak::testservice {

std::string AuthControl::certificateBase64() const {
    const auto key = auth_support::passwordKey(state_);
    return key ? key->certificateBase64() : std::string();
}

void AuthControl::setPasswordKey(std::shared_ptr<const PasswordKey> key) {
    state_.with([&](StateData& d) { d.auth.passwordKey = std::move(key); });
}

void AuthControl::seedAccount(AccountSeed seed) {
    state_.with([&](StateData& d) { d.auth.seed(std::move(seed)); });
}

std::optional<AuthAccount> AuthControl::account(const std::string& email) const {
    return state_.with([&](const StateData& d) -> std::optional<AuthAccount> {
        const AuthAccount* account = d.auth.find(email);
        if (!account) return std::nullopt;
        return *account;
    });
}

bool AuthControl::requireChallenge(const std::string& email, ChallengeKind kind) {
    return state_.with([&](StateData& d) {
        AuthAccount* account = d.auth.find(email);
        if (!account) return false;
        if (kind == ChallengeKind::SecurityPhone && account->seed.securityPhone.empty()) return false;
        if (kind == ChallengeKind::SecurityQuestions && account->seed.questions.empty()) return false;
        account->requiredChallenge = kind;
        return true;
    });
}

std::string AuthControl::captchaAnswer(const std::string& sessionId) const {
    return state_.with([&](const StateData& d) {
        auto it = d.auth.challengeSessions.find(sessionId);
        return it == d.auth.challengeSessions.end() ? std::string() : it->second.captchaAnswer;
    });
}

std::string AuthControl::securityCode(const std::string& email) const {
    return state_.with([&](const StateData& d) {
        const AuthAccount* account = d.auth.find(email);
        return account ? account->phoneCode : std::string();
    });
}

std::string AuthControl::issueLoginCredential(const std::string& email, LoginVariant variant) {
    return state_.with([&](StateData& d) {
        AuthState& auth = d.auth;
        if (!auth.find(email)) return std::string();
        LoginCredential credential;
        credential.account = AuthState::lower(email);
        switch (variant) {
            case LoginVariant::AuthCode: credential.authtype = "6"; break;
            case LoginVariant::SsoAuthCode: credential.authtype = "8"; break;
            case LoginVariant::OpenToken: credential.authtype = "2"; break;
            case LoginVariant::InternalToken: credential.authtype = "3"; break;
            case LoginVariant::SsoToken: credential.authtype = "7"; break;
            case LoginVariant::FaceCert: credential.authtype = "5"; break;
        }
        const std::string value = randomHex(16);
        if (variant == LoginVariant::FaceCert) credential.sign = randomHex(16);
        const std::string sign = credential.sign;
        auth.credentials[value] = std::move(credential);
        if (variant == LoginVariant::FaceCert) return nlohmann::json({{"params", value}, {"sign", sign}}).dump();
        return value;
    });
}

void AuthControl::expireAccessTokens(const std::string& email) {
    state_.with([&](StateData& d) {
        AuthAccount* account = d.auth.find(email);
        if (!account) return;
        for (Session& session : account->sessions) {
            auto it = d.tokens.find(session.accessToken);
            if (it == d.tokens.end()) continue;
            it->second.expired = true;
            session.accessExpired = true;
        }
    });
}

void AuthControl::expireRefreshTokens(const std::string& email) {
    state_.with([&](StateData& d) {
        if (AuthAccount* account = d.auth.find(email)) {
            for (Session& session : account->sessions) session.refreshExpired = true;
        }
    });
}

void AuthControl::failRefresh(const std::string& email, RefreshFailure failure) {
    state_.with([&](StateData& d) { d.auth.ensure(email).refreshFailures.push_back(std::move(failure)); });
}

void AuthControl::clearRefreshFailures(const std::string& email) {
    state_.with([&](StateData& d) {
        if (AuthAccount* account = d.auth.find(email)) account->refreshFailures.clear();
    });
}

void AuthControl::setLocation(const std::string& email, LocationAnswer answer) {
    state_.with([&](StateData& d) { d.auth.locations[AuthState::lower(email)] = std::move(answer); });
}

void AuthControl::setDisplayName(const std::string& email, const std::string& name) {
    state_.with([&](StateData& d) { d.auth.displayNames[AuthState::lower(email)] = name; });
}

void AuthControl::addBinding(const std::string& master, Binding binding) {
    state_.with([&](StateData& d) { d.auth.ensure(master).bound.push_back(std::move(binding)); });
}

AuthSettings AuthControl::settings() const {
    return state_.with([](const StateData& d) { return d.auth.settings; });
}

void AuthControl::changeSettings(const std::function<void(AuthSettings&)>& change) {
    state_.with([&](StateData& d) { change(d.auth.settings); });
}

std::string AuthControl::oauthRedirectUri() const {
    return state_.with([](const StateData& d) { return d.auth.redirectUri(); });
}

std::optional<OAuthCode> AuthControl::oauthCode(const std::string& code) const {
    return state_.with([&](const StateData& d) -> std::optional<OAuthCode> {
        auto it = d.auth.oauthCodes.find(code);
        if (it == d.auth.oauthCodes.end()) return std::nullopt;
        return it->second;
    });
}

std::optional<std::string> AuthControl::accountOfToken(const std::string& token) const {
    return state_.with([&](const StateData& d) -> std::optional<std::string> {
        for (const auto& [key, account] : d.auth.accounts) {
            for (const Session& session : account.sessions) {
                if (session.accessToken == token || session.refreshToken == token) return account.seed.email;
                for (const std::string& old : session.replacedAccessTokens) {
                    if (old == token) return account.seed.email;
                }
            }
        }
        auto it = d.tokens.find(token);
        if (it != d.tokens.end()) return it->second.account;
        return std::nullopt;
    });
}

std::vector<std::string> AuthControl::secrets() const {
    return state_.with([](const StateData& d) {
        std::vector<std::string> secrets;
        for (const auto& [key, account] : d.auth.accounts) {
            if (!account.seed.password.empty()) secrets.push_back(account.seed.password);
            if (!account.phoneCode.empty()) secrets.push_back(account.phoneCode);
            for (const Session& session : account.sessions) {
                secrets.push_back(session.accessToken);
                secrets.push_back(session.refreshToken);
                secrets.insert(secrets.end(), session.replacedAccessTokens.begin(),
                               session.replacedAccessTokens.end());
            }
        }
        for (const auto& [token, holder] : d.tokens) secrets.push_back(token);
        return secrets;
    });
}

}  // namespace quenrak::testservice
