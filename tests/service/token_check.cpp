#include "tests/service/token_check.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace quenrak::testservice {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::string> atCookie(const std::vector<std::string>& cookieHeaders) {
    for (const std::string& header : cookieHeaders) {
        std::string_view rest(header);
        while (!rest.empty()) {
            const size_t semi = rest.find(';');
            const std::string_view pair = trim(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            const size_t eq = pair.find('=');
            if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == "at") {
                return std::string(trim(pair.substr(eq + 1)));
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> param(const ParamList& params, std::string_view name) {
    for (const auto& [key, value] : params) {
        if (key == name) return value;
    }
    return std::nullopt;
}

}  // namespace

const char* toString(TokenPlace place) {
    switch (place) {
        case TokenPlace::None: return "none";
        case TokenPlace::AccessTokenParam: return "parameter accessToken";
        case TokenPlace::LowerAccessTokenParam: return "parameter accesstoken";
        case TokenPlace::TokenParam: return "parameter token";
        case TokenPlace::AtCookie: return "cookie at";
    }
    return "?";
}

const char* toString(TokenVerdict verdict) {
    switch (verdict) {
        case TokenVerdict::NotSent: return "not sent";
        case TokenVerdict::Accepted: return "accepted";
        case TokenVerdict::Missing: return "missing";
        case TokenVerdict::Misplaced: return "misplaced";
        case TokenVerdict::Unexpected: return "unexpected";
        case TokenVerdict::Unknown: return "unknown";
        case TokenVerdict::Expired: return "expired";
    }
    return "?";
}

TokenPlace expectedTokenPlace(const std::string& serviceKey, bool fromSigningClient) {
    if (serviceKey == "file") return TokenPlace::AtCookie;
    if (serviceKey == "push") return TokenPlace::AccessTokenParam;
    if (serviceKey == "preview") return TokenPlace::TokenParam;
    if (serviceKey == "content") return TokenPlace::LowerAccessTokenParam;
    if (serviceKey == "auth") return TokenPlace::None;
    if (fromSigningClient && (serviceKey == "api" || serviceKey == "Locate" || serviceKey == "webmail")) {
        return TokenPlace::AccessTokenParam;
    }
    return TokenPlace::LowerAccessTokenParam;
}

TokenCheck checkToken(TokenPlace expected, const ParamList& params, const std::vector<std::string>& cookieHeaders,
                      const std::map<std::string, TokenHolder>& holders, int64_t nowMs) {
    TokenCheck check;
    check.expected = expected;

    std::optional<std::string> atExpected;
    const std::pair<TokenPlace, std::optional<std::string>> places[] = {
        {TokenPlace::AccessTokenParam, param(params, "accessToken")},
        {TokenPlace::LowerAccessTokenParam, param(params, "accesstoken")},
        {TokenPlace::TokenParam, param(params, "token")},
        {TokenPlace::AtCookie, atCookie(cookieHeaders)},
    };
    for (const auto& [place, value] : places) {
        if (!value) continue;
        check.found.push_back(place);
        if (place == expected) atExpected = value;
    }

    if (expected == TokenPlace::None) {
        check.verdict = check.found.empty() ? TokenVerdict::NotSent : TokenVerdict::Unexpected;
        return check;
    }
    if (check.found.empty()) {
        check.verdict = TokenVerdict::Missing;
        return check;
    }
    if (!atExpected || check.found.size() > 1) {
        check.verdict = TokenVerdict::Misplaced;
        return check;
    }
    auto it = holders.find(*atExpected);
    if (it == holders.end()) {
        check.verdict = TokenVerdict::Unknown;
        return check;
    }
    check.account = it->second.account;
    const bool pastExpiry = nowMs > 0 && it->second.expiresAtMs > 0 && nowMs >= it->second.expiresAtMs;
    check.verdict = it->second.expired || pastExpiry ? TokenVerdict::Expired : TokenVerdict::Accepted;
    return check;
}

}  // namespace quenrak::testservice
