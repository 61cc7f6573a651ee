/*
 * Checks request signatures against fixed answers, and the digest helpers beneath them against
 * known vectors. A parameter list with a matching precomputed "sign" is the base; small helpers
 * copy it with one entry changed, added or dropped, and checkSignature has to give the right
 * verdict for each variant. The time window is tested apart from the verdict, because the two are
 * reported separately. The last tests call the base64, HMAC and SHA-256 functions directly, also
 * from several threads at once.
 */
#include "tests/service/signature_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

#include "tests/service/crypto.h"

namespace quenrak::testservice {
namespace {

// Known answers made with Python's hmac module, independent of this code:
// key = nonce + "s3cret" + timestamp over the signed keys in order.
constexpr const char* kNonce = "0123456789abcdef0123456789abcdef";
// The moment all the sample requests were signed. The verdict test uses it as the service's clock
// too, while the window test moves the clock around it.
constexpr int64_t kTimestamp = 1700000000;
// These two answers hold only for the exact values in signedParams() and the secret "s3cret".
// Changing a signed value there, the nonce or the timestamp means computing both again.
constexpr const char* kSignWithToken = "RDv9uMckrFtFx2hCznxh3tshSFY=";
constexpr const char* kSignWithoutToken = "WOQaRk+6b2Eiz33ftmVnusjqGi4=";

// Besides the signed keys the list carries "fp" and "lang", which are not part of the signed text.
// The token is appended near the end although its key comes first in that text, so the check has
// to go by key and not by position.
ParamList signedParams(bool withToken) {
    ParamList params = {{"appName", "Quenrak"},
                        {"appVer", "1.0.0"},
                        {"clientId", "quenrak-test-client"},
                        {"data", "{\"a\":1}"},
                        {"nonce", kNonce},
                        {"sdkVer", "0.0.1"},
                        {"signVer", "1"},
                        {"timestamp", std::to_string(kTimestamp)},
                        {"fp", "request-1"},
                        {"lang", "en"}};
    if (withToken) params.emplace_back("accessToken", "tok-123");
    params.emplace_back("sign", withToken ? kSignWithToken : kSignWithoutToken);
    return params;
}

// Works on its own copy. Each entry with that name gets the new value, or one is appended if there
// is none, so this helper cannot produce a duplicate.
ParamList with(ParamList params, const std::string& name, const std::string& value) {
    bool replaced = false;
    for (auto& [key, v] : params) {
        if (key == name) {
            v = value;
            replaced = true;
        }
    }
    if (!replaced) params.emplace_back(name, value);
    return params;
}

// Removes each entry with exactly that name, case included; a name that is not there leaves the
// list as it was.
ParamList without(ParamList params, const std::string& name) {
    std::erase_if(params, [&](const auto& p) { return p.first == name; });
    return params;
}

// One variant: `what` is printed on failure, and `secret` is the one the service holds, not the
// one that signed.
struct Case {
    const char* what;
    ParamList params;
    std::string secret;
    SignatureVerdict verdict;
};

TEST(SignatureCheck, VerdictsFollowTheSignedText) {
    const Case cases[] = {
        {"signed with camel-case token", signedParams(true), "s3cret", SignatureVerdict::Valid},
        {"signed without token", signedParams(false), "s3cret", SignatureVerdict::Valid},
        {"lower-case accesstoken is not part of the signed text",
         with(signedParams(false), "accesstoken", "tok-123"), "s3cret", SignatureVerdict::Valid},
        {"parameters outside the signed keys do not matter", with(signedParams(true), "extra", "x"), "s3cret",
         SignatureVerdict::Valid},
        {"one byte of data changed", with(signedParams(true), "data", "{\"a\":2}"), "s3cret",
         SignatureVerdict::BadSignature},
        {"token dropped after signing", without(signedParams(true), "accessToken"), "s3cret",
         SignatureVerdict::BadSignature},
        {"other secret", signedParams(true), "s3cret2", SignatureVerdict::BadSignature},
        {"service without secret", signedParams(true), "", SignatureVerdict::BadSignature},
        {"other client", with(signedParams(true), "clientId", "someone-else"), "s3cret",
         SignatureVerdict::UnknownClient},
        {"no nonce", without(signedParams(true), "nonce"), "s3cret", SignatureVerdict::Malformed},
        {"no sign", without(signedParams(true), "sign"), "s3cret", SignatureVerdict::Malformed},
        {"timestamp not a number", with(signedParams(true), "timestamp", "17e8"), "s3cret",
         SignatureVerdict::Malformed},
        {"timestamp sent twice", [] {
             // The second timestamp is appended by hand because with() would overwrite the first.
             // Two values leave it unclear which one was signed, so the request counts as
             // malformed rather than wrongly signed.
             ParamList p = signedParams(true);
             p.emplace_back("timestamp", "1");
             return p;
         }(),
         "s3cret", SignatureVerdict::Malformed},
        {"no signing parameter at all", {{"appname", "Quenrak"}, {"data", "{}"}, {"fp", "x"}}, "s3cret",
         SignatureVerdict::Unsigned},
    };
    // The clock passed in equals the signing time, so the skew is 0 and the window plays no part
    // in these verdicts.
    for (const Case& c : cases) {
        const SignatureCheck check =
            checkSignature(c.params, "quenrak-test-client", c.secret, kTimestamp, std::chrono::seconds(300));
        EXPECT_EQ(check.verdict, c.verdict) << c.what << ": " << check.detail;
    }
}

TEST(SignatureCheck, TimestampWindowIsInclusive) {
    // The skew is the request's timestamp minus the service's clock, so a service running 300
    // seconds ahead sees -300. With a window of 300 seconds both ends still pass and 301 is the
    // first value outside.
    const struct {
        int64_t serviceNow;
        bool inWindow;
        int64_t skew;
    } cases[] = {
        {kTimestamp, true, 0},
        {kTimestamp + 300, true, -300},
        {kTimestamp - 300, true, 300},
        {kTimestamp + 301, false, -301},
        {kTimestamp - 3600, false, 3600},
    };
    for (const auto& c : cases) {
        const SignatureCheck check = checkSignature(signedParams(true), "quenrak-test-client", "s3cret", c.serviceNow,
                                                    std::chrono::seconds(300));
        // A stale timestamp does not spoil the signature: the verdict stays Valid even 3600
        // seconds off, and only `timestampInWindow` tells the difference.
        EXPECT_EQ(check.verdict, SignatureVerdict::Valid);
        EXPECT_EQ(check.timestampInWindow, c.inWindow) << c.serviceNow;
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(check.skewSeconds.has_value());
        EXPECT_EQ(*check.skewSeconds, c.skew);
    }
}

TEST(SignatureCheck, DigestsMatchPublishedVectors) {
    // RFC 4648 section 10.
    const std::pair<const char*, const char*> base64[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    // Inputs of 0 to 6 bytes go through each padding case twice: "f" ends in two '=', "fo" in one
    // and "foo" in none.
    for (const auto& [plain, encoded] : base64) EXPECT_EQ(base64Encode(plain), encoded) << plain;

    // RFC 2202 test case 2, digest effcdf6ae5eb2fa2d27416d5f184df9c259a7c79.
    EXPECT_EQ(hmacSha1Base64("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    // The digest is expected as lower-case hex, compared letter for letter.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SignatureCheck, EachMacUsesOnlyItsOwnKey) {
    // One after another on one thread, an empty key after others included:
    // no MAC may be made with a key left over from the one before.
    const char* const cases[][3] = {
        {"Jefe", "what do ya want for nothing?", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
        {"", "what do ya want for nothing?", "IumZxg+U0PLWNcpM8bF05ctRTTg="},
        {"key", "The quick brown fox jumps over the lazy dog", "3nybhbi3iqa8ino29wqQcBydtNk="},
        {"", "", "+9sdGxiqbAgyS31ktx+3Y3BpDh0="},
        {"Jefe", "what do ya want for nothing?", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
    };
    // Both empty keys come right after a non-empty one, and the first case returns as the last, so
    // a leftover key would show up as a wrong MAC. The second round repeats the whole sequence.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [key, message, mac] : cases) EXPECT_EQ(hmacSha1Base64(key, message), mac) << key;
    }
    // The same on other threads, at the same time.
    std::vector<std::thread> threads;
    // The threads only count mismatches, and the one check is made on the test's own thread after
    // they finish.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // 200 calls over 5 cases make 40 passes per thread, so the key changes between
                // nearly all neighbouring calls.
                const auto& c = cases[i % std::size(cases)];
                if (hmacSha1Base64(c[0], c[1]) != c[2]) ++wrong;
            }
        });
    }
    // The threads use `cases` and `wrong` by reference, so they must end before the count is read
    // and the locals go away.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace quenrak::testservice
