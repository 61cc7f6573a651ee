// What the service records of each request: parameters from every source,
// headers, multipart parts and the connection it came on.
#include <gtest/gtest.h>

#include "tests/service/crypto.h"
#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using Recording = ServiceTest;

TEST_F(Recording, KeepsQueryFormAndHeaders) {
    CurlSession http;
    http.postForm(url("api", "v1/user/personalinfo") + "?fp=in-url",
                  {{"data", R"({"mailDisplayName":"Ann Ö"})"}, {"sign", "ab+c/="}, {"empty", ""}, {"lang", "en"}},
                  {"X-Trace: t-1", "Cookie: at=tok-1; theme=dark"});
    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 1u);
    const RecordedRequest& r = recorded[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.service, "api");
    EXPECT_EQ(r.path, "v1/user/personalinfo");
    EXPECT_EQ(r.target, "/api/v1/user/personalinfo?fp=in-url");
    EXPECT_EQ(r.query, (ParamList{{"fp", "in-url"}}));
    EXPECT_EQ(r.param("data"), R"({"mailDisplayName":"Ann Ö"})");
    EXPECT_EQ(r.param("sign"), "ab+c/=");
    EXPECT_EQ(r.param("empty"), "");
    EXPECT_EQ(r.param("fp"), "in-url");
    EXPECT_FALSE(r.param("missing").has_value());
    EXPECT_EQ(r.header("x-trace"), "t-1");
    EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(r.header("REMOTE_ADDR").has_value());
    ASSERT_TRUE(r.body.has_value());
    EXPECT_EQ(r.bodySize, r.body->size());
    EXPECT_EQ(r.bodySha256, sha256Hex(*r.body));
    // The route refuses the unsigned request; what it answered is recorded.
    EXPECT_EQ(r.replyStatus, 200);
    EXPECT_NE(r.replyBody.find("RequestSignCheckFail"), std::string::npos) << r.replyBody;
}

TEST_F(Recording, KeepsMultipartPartsAndDigestsOfLargeOnes) {
    const std::string small = "\x89PNG small picture";
    std::string large(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
    CurlSession http;
    http.postMultipart(url("content", "v1/avatar"),
                       {{"data", R"({"x":0,"y":0})", "", ""},
                        {"accesstoken", "tok-1", "", ""},
                        {"avatar", small, "my_avatar.png", "image/png"},
                        {"log", large, "big.bin", "application/octet-stream"}});
    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 1u);
    const RecordedRequest& r = recorded[0];
    ASSERT_EQ(r.parts.size(), 4u);

    const RecordedPart* avatar = r.part("avatar");
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->filename, "my_avatar.png");
    EXPECT_EQ(avatar->contentType, "image/png");
    EXPECT_EQ(avatar->size, small.size());
    EXPECT_EQ(avatar->bytes, small);
    EXPECT_EQ(avatar->sha256, sha256Hex(small));

    const RecordedPart* log = r.part("log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->size, large.size());
    EXPECT_FALSE(log->bytes.has_value());
    EXPECT_EQ(log->sha256, sha256Hex(large));

    // Text fields are parameters: they are what the token check reads.
    EXPECT_EQ(r.param("data"), R"({"x":0,"y":0})");
    EXPECT_EQ(r.token.expected, TokenPlace::LowerAccessTokenParam);
    EXPECT_EQ(r.token.found, std::vector<TokenPlace>{TokenPlace::LowerAccessTokenParam});
}

TEST_F(Recording, TokenPlacementIsJudgedPerService) {
    service.addAccount("ann@quenrak.test", "tok-1");
    CurlSession http;
    const struct {
        const char* service;
        Params query;
        std::vector<std::string> headers;
        TokenVerdict verdict;
    } cases[] = {
        {"file", {}, {"Cookie: at=tok-1"}, TokenVerdict::Accepted},
        {"file", {{"accesstoken", "tok-1"}}, {}, TokenVerdict::Misplaced},
        {"preview", {{"token", "tok-1"}}, {}, TokenVerdict::Accepted},
        {"push", {{"accessToken", "tok-1"}}, {}, TokenVerdict::Accepted},
        {"content", {{"accessToken", "tok-1"}}, {}, TokenVerdict::Misplaced},
        {"api", {{"accesstoken", "tok-1"}}, {}, TokenVerdict::Accepted},
        {"api", {{"accesstoken", "tok-1"}, {"clientId", "quenrak-test-client"}}, {}, TokenVerdict::Misplaced},
        {"auth", {{"accessToken", "tok-1"}}, {}, TokenVerdict::Unexpected},
        {"sso", {}, {}, TokenVerdict::Missing},
    };
    for (const auto& c : cases) {
        service.clearRequests();
        http.get(url(c.service, "v1/some/thing"), c.query, c.headers);
        ASSERT_EQ(service.requestCount(), 1u);
        const RecordedRequest r = service.requests()[0];
        EXPECT_EQ(r.service, c.service);
        EXPECT_EQ(r.token.verdict, c.verdict) << c.service << ": got " << toString(r.token.verdict);
    }
}

TEST_F(Recording, CountsConnectionsAndTheirReuse) {
    {
        CurlSession one;
        for (int i = 0; i < 3; ++i) one.get(url("auth", "v1/system/switchconfig"));
        CurlSession two;
        two.get(url("auth", "v1/system/switchconfig"));
    }
    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].connectionId, recorded[1].connectionId);
    EXPECT_EQ(recorded[1].connectionId, recorded[2].connectionId);
    EXPECT_NE(recorded[2].connectionId, recorded[3].connectionId);
    EXPECT_EQ(service.trafficStats().connectionsOpened, 2u);
    const RouteStats route = service.routeStats("auth", "v1/system/switchconfig");
    EXPECT_EQ(route.total, 4u);
    EXPECT_EQ(route.maxInFlight, 1u);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
