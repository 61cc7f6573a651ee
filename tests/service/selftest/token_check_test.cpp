/*
 * Tests the two steps of judging a request's token. expectedTokenPlace says where a service reads
 * its token, depending on the service's key and on whether the client signs; checkToken then looks
 * there, and in the other places, and gives a verdict with the account. The second test passes the
 * expected place in by hand, so a failure in one step does not hide behind the other.
 */
#include "tests/service/token_check.h"

#include <gtest/gtest.h>

namespace quenrak::testservice {
namespace {

// The known tokens by their text, each with its account and whether it has expired: "good" is live
// and "old" is expired.
const std::map<std::string, TokenHolder> kHolders = {
    {"good", {"ann@quenrak.test", false}},
    {"old", {"bob@quenrak.test", true}},
};

TEST(TokenCheck, EachServiceReadsItsOwnPlace) {
    // Only "api" and "webmail" are listed with both kinds of client: signed they read
    // "accessToken", unsigned the lower-case "accesstoken". "sso", "help" and "stream" expect the
    // lower-case parameter even from a signing client.
    const struct {
        const char* service;
        bool signingClient;
        TokenPlace place;
    } cases[] = {
        {"file", true, TokenPlace::AtCookie},
        {"push", true, TokenPlace::AccessTokenParam},
        {"preview", true, TokenPlace::TokenParam},
        {"content", true, TokenPlace::LowerAccessTokenParam},
        {"auth", true, TokenPlace::None},
        {"api", true, TokenPlace::AccessTokenParam},
        {"api", false, TokenPlace::LowerAccessTokenParam},
        {"Locate", true, TokenPlace::AccessTokenParam},
        {"locate", true, TokenPlace::LowerAccessTokenParam},  // keys are case-sensitive
        {"webmail", true, TokenPlace::AccessTokenParam},
        {"webmail", false, TokenPlace::LowerAccessTokenParam},
        {"sso", true, TokenPlace::LowerAccessTokenParam},
        {"help", true, TokenPlace::LowerAccessTokenParam},
        {"stream", true, TokenPlace::LowerAccessTokenParam},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expectedTokenPlace(c.service, c.signingClient), c.place)
            << c.service << (c.signingClient ? " signed" : " unsigned");
    }
}

TEST(TokenCheck, VerdictsByWhereAndWhich) {
    // A token in the wrong place outweighs a good one in the right place: with "at=good" as cookie
    // and "accesstoken" as parameter the verdict is Misplaced. Where no token is expected, sending
    // none is NotSent rather than Missing, and sending one is Unexpected.
    const struct {
        const char* what;
        TokenPlace expected;
        ParamList params;
        // One string per Cookie header, each of which may hold several cookies. From "lang=en;
        // at=good ;x=1" the token is "good" without the space after it, and the name has to match
        // whole, so "hat=good" does not count.
        std::vector<std::string> cookies;
        TokenVerdict verdict;
        // Set for an expired token too, since its holder is still known; the refusals for a
        // missing, misplaced, unexpected or unknown token leave it empty.
        const char* account;
    } cases[] = {
        {"camel-case parameter", TokenPlace::AccessTokenParam, {{"accessToken", "good"}}, {}, TokenVerdict::Accepted,
         "ann@quenrak.test"},
        {"cookie among others", TokenPlace::AtCookie, {}, {"lang=en; at=good ;x=1"}, TokenVerdict::Accepted,
         "ann@quenrak.test"},
        {"cookie in a second header", TokenPlace::AtCookie, {}, {"x=1", "at=good"}, TokenVerdict::Accepted,
         "ann@quenrak.test"},
        {"a cookie named like it is not it", TokenPlace::AtCookie, {}, {"hat=good"}, TokenVerdict::Missing, ""},
        {"lower case where camel case is read", TokenPlace::AccessTokenParam, {{"accesstoken", "good"}}, {},
         TokenVerdict::Misplaced, ""},
        {"file token as parameter as well", TokenPlace::AtCookie, {{"accesstoken", "good"}}, {"at=good"},
         TokenVerdict::Misplaced, ""},
        {"none sent", TokenPlace::TokenParam, {{"fp", "x"}}, {}, TokenVerdict::Missing, ""},
        {"auth takes none", TokenPlace::None, {}, {}, TokenVerdict::NotSent, ""},
        {"auth sent one", TokenPlace::None, {{"accesstoken", "good"}}, {}, TokenVerdict::Unexpected, ""},
        {"placeholder of a client without token", TokenPlace::LowerAccessTokenParam, {{"accesstoken", "fszznpv"}},
         {}, TokenVerdict::Unknown, ""},
        {"expired", TokenPlace::TokenParam, {{"token", "old"}}, {}, TokenVerdict::Expired, "bob@quenrak.test"},
    };
    for (const auto& c : cases) {
        const TokenCheck check = checkToken(c.expected, c.params, c.cookies, kHolders);
        EXPECT_EQ(check.verdict, c.verdict) << c.what << ": got " << toString(check.verdict);
        EXPECT_EQ(check.account, c.account) << c.what;
    }
}

}  // namespace
}  // namespace quenrak::testservice
