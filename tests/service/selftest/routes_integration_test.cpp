// The endpoints of the service as a client meets them: what they answer and
// what they check.
#include <gtest/gtest.h>

#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using Routes = ServiceTest;

const Params kSwitchConfig = {{"appname", "Quenrak"}, {"appkey", "key-1"}, {"appver", "1.0.0"}, {"data", "{}"},
                              {"fp", "fp-1"}};

TEST_F(Routes, SwitchConfigArrivesUnsignedAtStartUpAndAnswersNp) {
    service.setSwitchConfigNp(1);
    CurlSession http;
    const HttpResponse response = http.get(url("auth", "v1/system/switchconfig"), kSwitchConfig);
    ASSERT_EQ(response.code, CURLE_OK);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, "application/json");
    EXPECT_EQ(response.json()["resultCode"], 200);
    EXPECT_EQ(response.json()["data"]["np"], 1);

    const auto recorded = service.requestsTo("auth", "v1/system/switchconfig");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].signature.verdict, SignatureVerdict::Unsigned);
    EXPECT_EQ(recorded[0].param("appkey"), "key-1");
    EXPECT_EQ(recorded[0].token.verdict, TokenVerdict::NotSent);
}

TEST_F(Routes, SignedRequestsPassOnlyWithTheRightSignature) {
    CurlSession http;
    const Params good = signedNow(kSwitchConfig);
    Params tampered = good;
    for (auto& [name, value] : tampered) {
        if (name == "data") value = "{ }";
    }
    const struct {
        const char* what;
        Params params;
        nlohmann::json resultCode;
        SignatureVerdict verdict;
    } cases[] = {
        {"valid", good, 200, SignatureVerdict::Valid},
        {"data changed after signing", tampered, "RequestSignCheckFail", SignatureVerdict::BadSignature},
        {"signed by another client",
         signParams(kSwitchConfig, "other-client", service.clientSecret(), nowSeconds()), "RequestSignCheckFail",
         SignatureVerdict::UnknownClient},
        {"signed with another secret", signParams(kSwitchConfig, service.clientId(), "not-it", nowSeconds()),
         "RequestSignCheckFail", SignatureVerdict::BadSignature},
    };
    for (const auto& c : cases) {
        service.clearRequests();
        const HttpResponse response = http.get(url("auth", "v1/system/switchconfig"), c.params);
        ASSERT_EQ(response.code, CURLE_OK) << c.what;
        EXPECT_EQ(response.json()["resultCode"], c.resultCode) << c.what;
        if (c.resultCode != 200) {
            EXPECT_EQ(response.json()["resultMsg"], "sign check failed") << c.what;
        }
        ASSERT_EQ(service.requestCount(), 1u);
        EXPECT_EQ(service.requests()[0].signature.verdict, c.verdict) << c.what;
    }
}

TEST_F(Routes, StaleTimestampsAreRejectedExceptByTheTimeProofRead) {
    // The client's clock is an hour behind the service.
    service.setClockOffset(std::chrono::hours(1));
    const int64_t clientClock = nowSeconds() - 3600;
    CurlSession http;

    const HttpResponse stale = http.get(url("auth", "v1/system/switchconfig"),
                                        signParams(kSwitchConfig, service.clientId(), service.clientSecret(),
                                                   clientClock));
    EXPECT_EQ(stale.json()["resultCode"], "RequestSignCheckFail");
    EXPECT_EQ(stale.json()["resultMsg"], "timestamp_is_error");

    const Params proofRead = {{"data", R"({"appkey":"key-1","appname":"Quenrak","appver":"1.0.0"})"},
                              {"fp", "fp-2"}};
    const int64_t before = service.serviceTimeMs();
    const HttpResponse time = http.get(url("auth", "v1/system/timeproofread"),
                                       signParams(proofRead, service.clientId(), service.clientSecret(), clientClock));
    ASSERT_EQ(time.json()["resultCode"], 200) << time.body;
    const int64_t answered = time.json()["data"]["timestamp"].get<int64_t>();
    EXPECT_GE(answered, before);
    EXPECT_LE(answered, service.serviceTimeMs());

    // Unsigned, the time proof-read is refused.
    const HttpResponse unsigned_ = http.get(url("auth", "v1/system/timeproofread"), proofRead);
    EXPECT_EQ(unsigned_.json()["resultCode"], "RequestSignCheckFail");
}

class OpenApi : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        service.addAccount("ann@quenrak.test", "tok-ann");
    }
    Params call(Params fields, const std::string& token = "tok-ann") {
        if (!token.empty()) fields.emplace_back("accessToken", token);
        fields.emplace_back("lang", "en");
        return signedNow(std::move(fields));
    }
};

TEST_F(OpenApi, EchoesParametersWithoutTokenOrSigning) {
    CurlSession http;
    // A method without state of its own (the receipts keep theirs).
    const HttpResponse response = http.postForm(url("webmail", "quenrak/openapi/mail/readReceiptSettings.txt"),
                                                call({{"mailId", "m1"}, {"limit", "20"}, {"flags", "[1,2]"}}));
    ASSERT_EQ(response.code, CURLE_OK);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, "text/plain; charset=utf-8");
    const nlohmann::json body = response.json();
    EXPECT_EQ(body["resultCode"], "success");
    EXPECT_EQ(body["data"]["module"], "mail");
    EXPECT_EQ(body["data"]["method"], "readReceiptSettings");
    EXPECT_EQ(body["data"]["params"],
              nlohmann::json({{"mailId", "m1"}, {"limit", "20"}, {"flags", "[1,2]"}, {"lang", "en"}}));

    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].service, "webmail");
    EXPECT_FALSE(recorded[0].hostRooted);
    EXPECT_EQ(recorded[0].token.verdict, TokenVerdict::Accepted);
    EXPECT_EQ(recorded[0].token.account, "ann@quenrak.test");
}

TEST_F(OpenApi, AnswersWhatATestSetForTheMethod) {
    service.setOpenApiAnswer("navigate", "getShortcutList", {{"resultCode", "1001"}, {"resultMsg", "busy"}});
    CurlSession http;
    EXPECT_EQ(http.postForm(url("webmail", "quenrak/openapi/navigate/getShortcutList.txt"), call({})).json(),
              nlohmann::json({{"resultCode", "1001"}, {"resultMsg", "busy"}}));
    // Another method of the module still echoes.
    EXPECT_EQ(http.postForm(url("webmail", "quenrak/openapi/navigate/getNavigation.txt"), call({})).json()
                  ["resultCode"],
              "success");
}

TEST_F(OpenApi, ShortcutListsAndTasksByTypeKeepEachAccountsState) {
    CurlSession http;
    auto post = [&](const std::string& method, Params params) {
        return http.postForm(url("webmail", "quenrak/openapi/" + method + ".txt"), call(std::move(params))).json();
    };
    const nlohmann::json list = {{{"objectId", "t1"}, {"type", "tag"}}, {{"type", "unread"}}};
    EXPECT_EQ(post("navigate/saveShortcutList", {{"app", "go_mail"}, {"shortcuts", list.dump()}})["resultCode"],
              "success");
    for (const Params& bad : {Params{{"app", "go_mail"}, {"shortcuts", "{}"}},
                              Params{{"app", "go_mail"}, {"shortcuts", R"([{"objectId": "x"}])"}},
                              Params{{"shortcuts", list.dump()}}}) {
        EXPECT_EQ(post("navigate/saveShortcutList", bad)["resultCode"], "400");
    }
    const nlohmann::json got = post("navigate/getShortcutList", {{"app", "go_mail"}});
    EXPECT_EQ(got["resultCode"], "success");
    EXPECT_EQ(got["data"]["shortcuts"], list) << "a refused save changes nothing";

    service.state().with([](StateData& d) {
        d.openApiTasks["ann@quenrak.test"]["1"] = nlohmann::json::array({{{"taskId", "r1"}}});
        return 0;
    });
    EXPECT_EQ(post("task/getTaskByType", {{"type", "1"}})["data"]["tasks"], nlohmann::json::array({{{"taskId", "r1"}}}));
    EXPECT_EQ(post("task/getTaskByType", {{"type", "2"}})["data"]["tasks"], nlohmann::json::array());
}

TEST_F(OpenApi, RefusesCallsWithoutAGoodToken) {
    service.addAccount("bob@quenrak.test", "tok-bob");
    service.expireToken("tok-bob");
    CurlSession http;
    const std::string path = url("webmail", "quenrak/openapi/mail/processReceipt.txt");
    const struct {
        const char* what;
        Params params;
        const char* resultMsg;
        TokenVerdict verdict;
    } cases[] = {
        {"no token", call({}, ""), "token invalid", TokenVerdict::Missing},
        {"unknown token", call({}, "fszznpv"), "token invalid", TokenVerdict::Unknown},
        {"expired token", call({}, "tok-bob"), "token expired", TokenVerdict::Expired},
        {"lower-case name", signedNow({{"accesstoken", "tok-ann"}}), "token invalid", TokenVerdict::Misplaced},
    };
    for (const auto& c : cases) {
        service.clearRequests();
        const nlohmann::json body = http.postForm(path, c.params).json();
        EXPECT_EQ(body["resultCode"], 421) << c.what;
        EXPECT_EQ(body["resultMsg"], c.resultMsg) << c.what;
        ASSERT_EQ(service.requestCount(), 1u);
        EXPECT_EQ(service.requests()[0].token.verdict, c.verdict) << c.what;
    }
}

TEST_F(OpenApi, PathFromTheHostRootIsTheWebMailsToo) {
    // "/quenrak/openapi/..." resolves against the host, past the base path.
    CurlSession http;
    const std::string hostRoot = "http://127.0.0.1:" + std::to_string(service.port());
    const HttpResponse response =
        http.postForm(hostRoot + "/quenrak/openapi/mailGroup/getAllMailGroupAdminsAndApprovers.txt", call({}));
    EXPECT_EQ(response.json()["resultCode"], "success");
    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(recorded[0].hostRooted);
    EXPECT_EQ(recorded[0].path, "quenrak/openapi/mailGroup/getAllMailGroupAdminsAndApprovers.txt");
}

TEST_F(Routes, UnknownPathsAndMethodsAreClientErrors) {
    CurlSession http;
    const std::string hostRoot = "http://127.0.0.1:" + std::to_string(service.port());
    const struct {
        const char* what;
        std::string url;
        bool post;
        long status;
    } cases[] = {
        {"base path lost", hostRoot + "/v1/system/switchconfig", false, 404},
        {"unknown endpoint", url("api", "v1/nothing/here"), false, 404},
        {"double slash", url("auth", "/v1/system/switchconfig"), false, 404},
        {"right path, wrong method", url("auth", "v1/system/switchconfig"), true, 405},
    };
    for (const auto& c : cases) {
        const HttpResponse response = c.post ? http.postForm(c.url, kSwitchConfig) : http.get(c.url, kSwitchConfig);
        EXPECT_EQ(response.status, c.status) << c.what;
    }
    EXPECT_EQ(service.requestCount(), 4u);
}

TEST_F(Routes, ASecondServiceCannotShareThePort) {
    ServiceSettings settings;
    settings.port = service.port();
    TestService second(settings);
    const StartResult started = second.start();
    EXPECT_FALSE(started.ok);
    EXPECT_NE(started.message.find("cannot bind"), std::string::npos) << started.message;
    EXPECT_FALSE(second.running());

    // Every request still reaches the first one.
    CurlSession http;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(http.get(url("auth", "v1/system/switchconfig")).status, 200);
    EXPECT_EQ(service.requestCount(), 4u);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
