// Where a request carries its access token, and whether that is where its
// service looks for it.
//
//   file                  Cookie header "at=<token>"
//   push                  parameter "accessToken"
//   preview               parameter "token"
//   content               parameter "accesstoken"
//   auth                  no token
//   api, Locate, webmail  "accessToken" when the request is from a signing
//                         client ("clientId" present), else "accesstoken"
//   sso, help, stream     parameter "accesstoken"
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/service/form_codec.h"

namespace quenrak::testservice {

enum class TokenPlace {
    None,                   // the service takes no token
    AccessTokenParam,       // parameter "accessToken"
    LowerAccessTokenParam,  // parameter "accesstoken"
    TokenParam,             // parameter "token"
    AtCookie,               // Cookie header, cookie "at"
};

const char* toString(TokenPlace place);

enum class TokenVerdict {
    NotSent,     // no token, and the service takes none
    Accepted,    // only at the expected place, and an account holds it
    Missing,     // the service expects a token and none was sent
    Misplaced,   // sent (also) somewhere the service does not look
    Unexpected,  // the service takes no token but one was sent
    Unknown,     // at the expected place, but no account holds it
    Expired,     // at the expected place, but its account's token expired
};

const char* toString(TokenVerdict verdict);

struct TokenCheck {
    TokenVerdict verdict = TokenVerdict::NotSent;
    TokenPlace expected = TokenPlace::None;
    std::vector<TokenPlace> found;
    // The account whose token it is (Accepted or Expired).
    std::string account;
};

struct TokenHolder {
    std::string account;
    bool expired = false;
    // Service time (ms) from which the token counts as expired; 0: never.
    int64_t expiresAtMs = 0;
};

// The place the service of `serviceKey` reads the token from.
TokenPlace expectedTokenPlace(const std::string& serviceKey, bool fromSigningClient);

// `params`: every parameter of the request; `cookieHeaders`: the values of its
// Cookie header fields; `holders`: token -> account; `nowMs`: the service's
// time, against which expiry times are judged (0: they are not).
TokenCheck checkToken(TokenPlace expected, const ParamList& params, const std::vector<std::string>& cookieHeaders,
                      const std::map<std::string, TokenHolder>& holders, int64_t nowMs = 0);

}  // namespace quenrak::testservice
