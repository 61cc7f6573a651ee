// Checks the "sign" of a request the way the service does: the signed text is
// rebuilt from the received parameters, keyed with nonce + client secret +
// timestamp, and compared with Base64(HMAC-SHA1).
//
// Pure function; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/service/form_codec.h"

namespace quenrak::testservice {

enum class SignatureVerdict {
    Unsigned,       // no signing parameter at all
    Valid,          // "sign" matches
    Malformed,      // a signing parameter is missing, repeated or unreadable
    UnknownClient,  // "clientId" is not the client the service knows
    BadSignature,   // "sign" differs from the one the service computes
};

const char* toString(SignatureVerdict verdict);

struct SignatureCheck {
    SignatureVerdict verdict = SignatureVerdict::Unsigned;
    // What was wrong, for failure messages of tests.
    std::string detail;
    // The "sign" the service computed; empty when it could not compute one.
    std::string expectedSign;
    // Sent "timestamp" minus the service's time, in seconds, when readable.
    std::optional<int64_t> skewSeconds;
    // |skew| within the window; true when there is no readable timestamp.
    bool timestampInWindow = true;
};

// The keys of the signed text, in the order they are concatenated.
inline constexpr const char* kSignedKeys[] = {"accessToken", "appName", "appVer",  "clientId", "data",
                                              "nonce",       "sdkVer",  "signVer", "timestamp"};

// `params` holds every parameter of the request (query, form and multipart
// text fields). `serviceNowSeconds` is the service's clock, offset included.
SignatureCheck checkSignature(const ParamList& params, const std::string& clientId, const std::string& clientSecret,
                              int64_t serviceNowSeconds, std::chrono::seconds window);

}  // namespace quenrak::testservice
