/*
 * Judges a request's signature from its parameter list alone and returns a verdict with the
 * details behind it. The tests run from cheap to costly: is the request signed at all, are the
 * parameters well formed, is the client known, and last does the recomputed HMAC match. The first
 * failure decides the verdict. Clock skew is worked out before the verdicts, so that a rejected
 * request still reports it, and a skew outside the window does not change the verdict here.
 */
#include "tests/service/signature_check.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "tests/service/crypto.h"

namespace quenrak::testservice {

namespace {

// Parameters whose presence marks a request as signed.
constexpr const char* kSigningParams[] = {"sign", "nonce", "timestamp", "clientId", "signVer", "sdkVer"};

// The parameters looked at in place: a request carries a dozen or so, and
// a map of them made for every request cost more than reading them.
struct Lookup {
    // A reference, not a copy: the list has to outlive the lookup.
    const ParamList& params;

    explicit Lookup(const ParamList& list) : params(list) {}
    // Counts instead of stopping at the first match, because a repeated parameter is judged
    // differently from a single one.
    size_t count(std::string_view name) const {
        size_t found = 0;
        for (const auto& [key, value] : params) found += key == name ? 1 : 0;
        return found;
    }
    // The first value, or an empty text.
    const std::string& value(std::string_view name) const {
        // Gives the function something lasting to refer to when the name is absent. A caller
        // cannot tell absent from empty by this value and needs count() for that.
        static const std::string kNone;
        for (const auto& [key, value] : params) {
            if (key == name) return value;
        }
        return kNone;
    }
};

}  // namespace

const char* toString(SignatureVerdict verdict) {
    switch (verdict) {
        case SignatureVerdict::Unsigned: return "unsigned";
        case SignatureVerdict::Valid: return "valid";
        case SignatureVerdict::Malformed: return "malformed";
        case SignatureVerdict::UnknownClient: return "unknown client";
        case SignatureVerdict::BadSignature: return "bad signature";
    }
    // Reached for a value outside the enumerators; the switch has no default.
    return "?";
}

SignatureCheck checkSignature(const ParamList& params, const std::string& clientId, const std::string& clientSecret,
                              int64_t serviceNowSeconds, std::chrono::seconds window) {
    SignatureCheck check;
    const Lookup lookup(params);

    bool anySigning = false;
    for (const char* name : kSigningParams) anySigning = anySigning || lookup.count(name) > 0;
    // The verdict is still the initial Unsigned, and whether that is acceptable is left to the
    // caller.
    if (!anySigning) return check;

    const std::string timestamp = lookup.value("timestamp");
    if (!timestamp.empty()) {
        int64_t seconds = 0;
        const auto [end, error] = std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), seconds);
        // The whole text has to be a number: "12x" parses as 12 but stops before the end, so it
        // leaves the skew unset.
        if (error == std::errc() && end == timestamp.data() + timestamp.size()) {
            // Positive when the client's clock is ahead: 1030 sent at service time 1000 gives 30,
            // and 970 gives -30. With a window of 30 seconds both are still inside.
            check.skewSeconds = seconds - serviceNowSeconds;
            check.timestampInWindow = std::llabs(*check.skewSeconds) <= window.count();
        }
    }

    // A repeated signed key makes the signed text ambiguous: the service
    // cannot know which value the client signed.
    for (const char* name : kSignedKeys) {
        if (lookup.count(name) > 1) {
            check.verdict = SignatureVerdict::Malformed;
            check.detail = std::string("parameter \"") + name + "\" sent more than once";
            return check;
        }
    }
    for (const char* name : {"sign", "nonce", "timestamp", "clientId"}) {
        if (lookup.count(name) != 1 || lookup.value(name).empty()) {
            check.verdict = SignatureVerdict::Malformed;
            check.detail = std::string("parameter \"") + name + "\" missing, empty or repeated";
            return check;
        }
    }
    // The skew is set only by a timestamp that parsed completely, so an unset one here means an
    // unreadable text.
    if (!check.skewSeconds) {
        check.verdict = SignatureVerdict::Malformed;
        check.detail = "\"timestamp\" is not a whole number of seconds";
        return check;
    }
    if (lookup.value("clientId") != clientId) {
        check.verdict = SignatureVerdict::UnknownClient;
        check.detail = "\"clientId\" is not the client this service knows";
        return check;
    }

    std::string text;
    for (const char* name : kSignedKeys) {
        const std::string& value = lookup.value(name);
        // Empty and absent parameters add neither name nor value. With clientId "c", nonce "n" and
        // timestamp "5" alone, the text is "clientIdcnoncentimestamp5".
        if (!value.empty()) {
            text += name;
            text += value;
        }
    }
    const std::string key = lookup.value("nonce") + clientSecret + timestamp;
    check.expectedSign = hmacSha1Base64(key, text);
    // Without a secret the comparison is skipped and the signature is refused, though the key
    // could still be formed from the nonce and the timestamp.
    if (clientSecret.empty() || !constantTimeEquals(check.expectedSign, lookup.value("sign"))) {
        check.verdict = SignatureVerdict::BadSignature;
        check.detail = clientSecret.empty() ? "the service has no client secret" : "\"sign\" does not match";
        return check;
    }
    check.verdict = SignatureVerdict::Valid;
    return check;
}

}  // namespace quenrak::testservice
