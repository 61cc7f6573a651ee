#include "tests/service/auth_state.h"

#include <algorithm>

#include "tests/service/auth_crypto.h"

namespace quenrak::testservice {

std::vector<const Session*> AuthAccount::liveSessions(int64_t nowMs) const {
    std::vector<const Session*> live;
    for (const Session& session : sessions) {
        if (!session.revoked && !session.refreshExpired && nowMs < session.refreshExpiresMs) live.push_back(&session);
    }
    return live;
}

const Session* AuthAccount::sessionWithAccessToken(std::string_view token) const {
    for (const Session& session : sessions) {
        if (session.accessToken == token) return &session;
    }
    return nullptr;
}

std::string AuthState::lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

AuthAccount* AuthState::find(std::string_view email) {
    auto it = accounts.find(lower(email));
    return it == accounts.end() ? nullptr : &it->second;
}

const AuthAccount* AuthState::find(std::string_view email) const {
    auto it = accounts.find(lower(email));
    return it == accounts.end() ? nullptr : &it->second;
}

AuthAccount* AuthState::findByIdentity(std::string_view identity) {
    if (identity.empty()) return nullptr;
    if (AuthAccount* account = find(identity)) return account;
    const std::string wanted = lower(identity);
    for (auto& [key, account] : accounts) {
        if (lower(account.masterAccount()) == wanted) return &account;
    }
    return nullptr;
}

AuthAccount& AuthState::ensure(const std::string& email) {
    if (AuthAccount* account = find(email)) return *account;
    AccountSeed bare;
    bare.email = email;
    return seed(std::move(bare));
}

AuthAccount& AuthState::seed(AccountSeed seed) {
    const std::string key = lower(seed.email);
    AuthAccount& account = accounts[key];
    // A re-seeded account keeps what it did (sessions, bindings) and takes
    // the new description.
    account.userId = !seed.userId.empty()           ? seed.userId
                     : !account.userId.empty()      ? account.userId
                                                    : "u" + std::to_string(nextUserId_++);
    account.seed = std::move(seed);
    return account;
}

std::string AuthState::ownBaseUrl(const std::string& serviceKey) const {
    auto it = ownBaseUrls.find(serviceKey);
    return it == ownBaseUrls.end() ? std::string() : it->second;
}

std::string AuthState::redirectUri() const {
    if (!settings.oauthRedirectUri.empty()) return settings.oauthRedirectUri;
    return ownBaseUrl("sso") + "/oauth2/v2.0/callback";
}

Session& AuthState::issue(AuthAccount& account, TokenChannel channel, std::string how, const std::string& deviceId,
                          int64_t nowMs, std::map<std::string, TokenHolder>& tokens) {
    Session session;
    session.id = nextSessionId_++;
    session.channel = channel;
    session.how = std::move(how);
    session.accessToken = secretToken(24);
    session.refreshToken = secretToken(32);
    session.deviceId = deviceId;
    session.issuedMs = nowMs;
    session.accessExpiresMs = nowMs + std::chrono::milliseconds(settings.accessLifetime).count();
    session.refreshExpiresMs = nowMs + std::chrono::milliseconds(settings.refreshLifetime).count();
    tokens[session.accessToken] = TokenHolder{account.seed.email, false, session.accessExpiresMs};
    account.sessions.push_back(std::move(session));
    return account.sessions.back();
}

Session* AuthState::sessionForRefresh(std::string_view refreshToken, TokenChannel channel, int64_t nowMs,
                                      AuthAccount** owner) {
    if (refreshToken.empty()) return nullptr;
    for (auto& [key, account] : accounts) {
        for (Session& session : account.sessions) {
            if (session.refreshToken != refreshToken) continue;
            if (session.channel != channel || session.revoked || session.refreshExpired ||
                nowMs >= session.refreshExpiresMs) {
                return nullptr;
            }
            if (owner) *owner = &account;
            return &session;
        }
    }
    return nullptr;
}

void AuthState::replaceAccessToken(Session& session, const std::string& account, int64_t nowMs,
                                   std::map<std::string, TokenHolder>& tokens) {
    tokens.erase(session.accessToken);
    session.replacedAccessTokens.push_back(session.accessToken);
    session.accessToken = secretToken(24);
    session.accessExpiresMs = nowMs + std::chrono::milliseconds(settings.accessLifetime).count();
    session.accessExpired = false;
    ++session.refreshes;
    tokens[session.accessToken] = TokenHolder{account, false, session.accessExpiresMs};
}

void AuthState::revoke(Session& session, std::string why, std::map<std::string, TokenHolder>& tokens) {
    if (session.revoked) return;
    tokens.erase(session.accessToken);
    session.revoked = true;
    session.revokedBy = std::move(why);
}

std::string AuthState::deviceFor(const std::string& account, const std::string& sent) {
    // A device keeps its id whichever of its accounts signs in: the id names
    // the device, and is no secret of an account.
    if (!sent.empty() && devices.count(sent)) return sent;
    std::string id = "dev-" + randomHex(8);
    devices[id] = lower(account);
    return id;
}

ChallengeSession& AuthState::newChallengeSession(const std::string& account, ChallengeKind kind, int64_t nowMs) {
    // One open round per account: a new one replaces what an earlier
    // sign-in started.
    const std::string key = lower(account);
    std::erase_if(challengeSessions, [&](const auto& entry) { return entry.second.account == key; });
    ChallengeSession session;
    session.id = randomHex(16);
    session.account = key;
    session.kind = kind;
    session.createdMs = nowMs;
    return challengeSessions[session.id] = std::move(session);
}

bool AuthState::expired(int64_t sinceMs, std::chrono::seconds lifetime, int64_t nowMs) const {
    return nowMs - sinceMs >= std::chrono::milliseconds(lifetime).count();
}

}  // namespace quenrak::testservice
