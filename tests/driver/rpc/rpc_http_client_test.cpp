// What the RPC client hands the platform: base address, token placement,
// language, fields, signature and timeout; and how answers and refused
// sends reach the request.
#include <gtest/gtest.h>

#include "driver/rpc/rpc_http_client.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "tests/driver/rpc/rpc_test_support.h"
#include "tests/service/signature_check.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::drainMainLoop;
using quenrak::test::FieldsRequest;
using quenrak::test::Outcome;
using quenrak::test::ScopedEnvironment;
using quenrak::test::ScopedPlatform;
using quenrak::test::SentRequest;
using quenrak::test::serviceDefinition;

const wan::RPCStringMap kServiceTable = {
    {"auth", "https://h.test/auth"},       {"api", "https://h.test/api"},     {"stream", "https://h.test/stream"},
    {"content", "https://h.test/content"}, {"preview", "https://h.test/preview"}, {"file", "https://h.test/file"},
    {"push", "https://h.test/push"},       {"Locate", "https://h.test/locate"}, {"webmail", "https://h.test/webmail"},
    {"help", "https://h.test/help"},       {"sso", "https://h.test/sso"},
};
const char* const kServices[] = {"auth", "api",     "stream", "content", "preview", "file",
                                 "push", "Locate",  "webmail", "help",   "sso"};

quenrak::testservice::ParamList paramList(const SentRequest& sent) { return {sent.params.begin(), sent.params.end()}; }

class ClientTest : public ::testing::Test {
protected:
    ClientTest() {
        for (const char* service : kServices) serviceDefinition(service);
    }

    std::shared_ptr<FieldsRequest> request(const std::string& service, FieldsRequest::Writer writer = nullptr,
                                           int64_t timeout = 0) {
        auto made = std::make_shared<FieldsRequest>("test_" + service, std::move(writer), timeout);
        made->reportTo(outcome);
        return made;
    }

    // The recorder that received the last send of `service`.
    SentRequest lastSent(const std::string& service) {
        return service == "push" ? platform.push->last() : platform.rpc->last();
    }

    ScopedPlatform platform;
    ScopedEnvironment environment{kServiceTable, false, {{"api", "https://gw.test/mailapi"}}};
    std::shared_ptr<wan::RPCHttpClient> client = std::make_shared<wan::RPCHttpClient>(wan::RPCConfig::EnvironmentConfig());
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

TEST_F(ClientTest, PlacesTheTokenWhereEachServiceReadsIt) {
    struct Place {
        std::string param;   // empty: no parameter
        bool cookie = false;
    };
    // With a signing client id, and without one.
    const std::map<std::string, std::pair<Place, Place>> expected = {
        {"auth", {{}, {}}},
        {"api", {{"accessToken"}, {"accesstoken"}}},
        {"stream", {{"accesstoken"}, {"accesstoken"}}},
        {"content", {{"accesstoken"}, {"accesstoken"}}},
        {"preview", {{"token"}, {"token"}}},
        {"file", {{"", true}, {"", true}}},
        {"push", {{"accessToken"}, {"accessToken"}}},
        {"Locate", {{"accessToken"}, {"accesstoken"}}},
        {"webmail", {{"accessToken"}, {"accesstoken"}}},
        {"help", {{"accesstoken"}, {"accesstoken"}}},
        {"sso", {{"accesstoken"}, {"accesstoken"}}},
    };
    client->setToken("tok-123");
    for (bool withClientId : {true, false}) {
        wan::RPCConfig::EnvironmentConfig()->setAuthInfo(withClientId ? "quenrak-test-client" : "",
                                                         "quenrak-test-secret");
        for (const char* service : kServices) {
            client->send(request(service), nullptr);
            const SentRequest sent = lastSent(service);
            const Place& place = withClientId ? expected.at(service).first : expected.at(service).second;
            SCOPED_TRACE(std::string(service) + (withClientId ? " with client id" : " without client id"));
            EXPECT_EQ(sent.baseUrl, kServiceTable.at(service));
            for (const auto& [name, value] : sent.params) {
                if (name == place.param) {
                    EXPECT_EQ(value, "tok-123");
                } else {
                    EXPECT_NE(value, "tok-123") << "token also in " << name;
                }
            }
            if (!place.param.empty()) {
                EXPECT_EQ(sent.param(place.param), "tok-123");
            }
            if (place.cookie) {
                EXPECT_EQ(sent.headers.at("Cookie"), "at=tok-123");
            } else {
                EXPECT_EQ(sent.headers.count("Cookie"), 0u);
            }
        }
    }
    EXPECT_EQ(outcome->total(), 0);
}

TEST_F(ClientTest, TheCamelCaseTokenEntersTheSignature) {
    client->setToken("tok-123");
    client->send(request("api", [](const auto& s) { s->setString("other", "x"); }), nullptr);
    const SentRequest sent = platform.rpc->last();
    ASSERT_TRUE(sent.param("sign"));
    auto check = [&](quenrak::testservice::ParamList params) {
        return quenrak::testservice::checkSignature(params, "quenrak-test-client", "quenrak-test-secret",
                                                    std::stoll(*sent.param("timestamp")), std::chrono::seconds(300))
            .verdict;
    };
    EXPECT_EQ(check(paramList(sent)), quenrak::testservice::SignatureVerdict::Valid);
    auto changed = paramList(sent);
    for (auto& [name, value] : changed) {
        if (name == "accessToken") value = "other-token";
    }
    EXPECT_EQ(check(changed), quenrak::testservice::SignatureVerdict::BadSignature);
}

TEST_F(ClientTest, ANeverSetTokenIsThePlaceholder) {
    client->send(request("content"), nullptr);
    EXPECT_EQ(platform.rpc->last().param("accesstoken"), "fszznpv");
    client->setToken("");
    client->send(request("content"), nullptr);
    EXPECT_FALSE(platform.rpc->last().param("accesstoken"));
}

TEST_F(ClientTest, SendsLanguageFieldsAndTheRequestId) {
    auto first = request("api", [](const auto& s) {
        s->setString("plain", "p");
        s->setString("X-Trace", "trace-1");
        s->setInt("count", 3);
    });
    client->send(first, nullptr);
    SentRequest sent = platform.rpc->last();
    EXPECT_EQ(sent.param("lang"), "");
    EXPECT_EQ(sent.param("plain"), "p");
    EXPECT_EQ(sent.param("fp"), first->requestId);
    EXPECT_EQ(sent.headers.at("X-Trace"), "trace-1");
    EXPECT_EQ(sent.param("data"), "{\"count\": 3}");
    EXPECT_EQ(sent.path, "v1/test/api");
    EXPECT_EQ(sent.method, "POST");

    client->setLanguage("zh_CN");
    client->send(request("api"), nullptr);
    EXPECT_EQ(platform.rpc->last().param("lang"), "zh_CN");
}

TEST_F(ClientTest, ContentAlwaysGetsItsOwnTimeout) {
    struct Case {
        const char* service;
        int64_t asked;
        int64_t sent;
    };
    const Case cases[] = {{"content", 60, 300}, {"content", 0, 300}, {"api", 60, 60}, {"api", 0, 150},
                          {"file", 900, 900}};
    for (const auto& c : cases) {
        client->send(request(c.service, nullptr, c.asked), nullptr);
        EXPECT_EQ(platform.rpc->last().timeout, c.sent) << c.service << " asking " << c.asked;
    }
}

TEST_F(ClientTest, TheGatewayIsUsedOnlyWithAProxyAndTheSwitchAndNeverForPush) {
    struct Case {
        bool proxy;
        bool enabled;
        const char* service;
        std::string baseUrl;
    };
    const Case cases[] = {
        {false, true, "api", "https://h.test/api"},
        {true, false, "api", "https://h.test/api"},
        {true, true, "api", "https://gw.test/mailapi"},
        {true, true, "content", "https://h.test/content"},
        {true, true, "push", "https://h.test/push"},
    };
    for (const auto& c : cases) {
        platform.rpc->gatewayAttached = c.proxy;
        client->SetAServerEnabled(c.enabled);
        client->send(request(c.service), nullptr);
        EXPECT_EQ(lastSent(c.service).baseUrl, c.baseUrl) << c.service << " proxy " << c.proxy << " on " << c.enabled;
    }
    EXPECT_EQ(client->getServiceUrl("api", true), "https://gw.test/mailapi");
    EXPECT_EQ(client->getServiceUrl("api", false), "https://h.test/api");
}

TEST_F(ClientTest, ASendThatCannotGoOutFailsOnceOnMainAndSendsNothing) {
    static const wan::ApiDefinition insecure("test_insecure", "v1/x", "GET", "insecure", {}, {}, "data", "", false,
                                             false, "");
    static const wan::ApiDefinition nowhere("test_nowhere", "v1/x", "GET", "nowhere", {}, {}, "data", "", false,
                                            false, "");
    wan::RPCStringMap table = kServiceTable;
    table["insecure"] = "http://api.example.test/x";
    wan::RPCConfig::SetEnvironmentTable(1, table, {}, "", false);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::shared_ptr<wan::RPCHttpClient>()> sender;
    };
    auto plain = [this] { return client; };
    const Case cases[] = {
        {"test_unregistered", nullptr, plain},
        {"test_nowhere", nullptr, plain},
        {"test_insecure", nullptr, plain},
        {"test_api", [] { wan::PlatformImpHolder::sharedInstance()->rpc_client = nullptr; }, plain},
        {"test_push", [] { wan::PlatformImpHolder::sharedInstance()->push_client = nullptr; }, plain},
        {"test_api", nullptr, [] { return std::make_shared<wan::RPCHttpClient>(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPlatform scoped;
        if (c.arrange) c.arrange();
        auto result = std::make_shared<Outcome>();
        auto made = std::make_shared<FieldsRequest>(c.name);
        made->reportTo(result);
        c.sender()->send(made, nullptr);
        // Answered like a platform answer: later, on "main".
        EXPECT_EQ(result->total(), 0);
        drainMainLoop();
        EXPECT_EQ(result->failures, 1);
        EXPECT_EQ(result->successes, 0);
        EXPECT_EQ(result->code, -999);
        EXPECT_FALSE(result->message.empty());
        EXPECT_TRUE(result->onMain);
        EXPECT_EQ(scoped.rpc->count() + scoped.push->count(), 0u);
    }
}

TEST_F(ClientTest, PlainHttpGoesOutToLoopbackAndInALocalTestEnvironment) {
    wan::RPCStringMap table = kServiceTable;
    table["api"] = "http://127.0.0.1:18080/api";
    table["content"] = "http://10.0.0.7:8080/content";
    wan::RPCConfig::SetEnvironmentTable(1, table, {}, "", false);
    client->send(request("api"), nullptr);
    EXPECT_EQ(platform.rpc->count(), 1u);
    EXPECT_FALSE(platform.rpc->last().localTestMark);
    client->send(request("content"), nullptr);
    EXPECT_EQ(platform.rpc->count(), 1u);

    wan::RPCConfig::SetEnvironmentTable(1, table, {}, "", true);
    client->send(request("content"), nullptr);
    EXPECT_EQ(platform.rpc->count(), 2u);
    // The platform client hears of the mark too.
    EXPECT_TRUE(platform.rpc->last().localTestMark);
    drainMainLoop();
    EXPECT_EQ(outcome->failures, 1);
}

TEST_F(ClientTest, AnswersReachTheRequestByTheResultCodeAndTheMonitorHearsOfThem) {
    struct Case {
        const char* body;
        bool success;
        int32_t code;
    };
    const Case cases[] = {
        {R"({"resultCode": 200, "resultMsg": ""})", true, 200},
        {R"({"resultCode": "success"})", true, 200},
        {R"({"data": {}})", true, 200},
        {R"({"resultCode": null})", true, 200},
        {R"({"resultCode": 101, "resultMsg": "expired"})", false, 101},
        {R"({"resultCode": "RequestSignCheckFail", "resultMsg": "timestamp_is_error"})", false, -7},
        {R"({"resultCode": "abc"})", false, -100},
        {R"({"resultCode": true})", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ScopedPlatform scoped;
        auto result = std::make_shared<Outcome>();
        auto made = request("api");
        made->reportTo(result);
        client->send(made, nullptr);
        scoped.rpc->last().request->OnSuccess(c.body);
        EXPECT_EQ(result->successes, c.success ? 1 : 0);
        EXPECT_EQ(result->failures, c.success ? 0 : 1);
        EXPECT_EQ(result->code, c.code);
        const auto calls = scoped.monitor->calls();
        ASSERT_EQ(calls.size(), 2u);
        if (c.success) {
            EXPECT_EQ(calls[0].kind, "state");
            EXPECT_EQ(calls[0].module, "Network");
            EXPECT_EQ(calls[0].point, "Request");
            EXPECT_EQ(calls[0].dimensions.at("ConnectMode"), "By Host");
            EXPECT_EQ(calls[0].dimensions.at("Path"), "v1/test/api");
            EXPECT_GE(calls[0].measures.at("Cost"), 0.0);
            EXPECT_EQ(calls[1].value, 1.0);
        } else {
            EXPECT_EQ(calls[0].kind, "alarmFail");
            EXPECT_EQ(calls[0].code, std::to_string(c.code));
            EXPECT_NE(calls[0].message.find("(path: v1/test/api) (connectMode:By Host)"), std::string::npos);
            EXPECT_EQ(calls[1].value, 0.0);
        }
        EXPECT_EQ(calls[1].kind, "count");
        EXPECT_EQ(calls[1].point, "RequestSuccessRate");
    }
}

// The monitor that records nothing is not given reports, but one built on
// it hears every request through what it overrides.
TEST_F(ClientTest, AMonitorBuiltOnTheSilentOneHearsEveryRequest) {
    struct Counting final : wan::DummyAppMonitor {
        void state(const std::string&, const std::string& point, const std::unordered_map<std::string, std::string>&,
                   const std::unordered_map<std::string, double>&) override {
            points.push_back(point);
        }
        void alarmFail(const std::string&, const std::string& point, const std::string& code,
                       const std::string&) override {
            points.push_back(point + " " + code);
        }
        void count(const std::string&, const std::string&, double value) override { counts.push_back(value); }
        std::vector<std::string> points;
        std::vector<double> counts;
    };
    ScopedPlatform scoped;
    auto counting = std::make_shared<Counting>();
    wan::PlatformImpHolder::sharedInstance()->app_monitor = counting;
    client->send(request("api"), nullptr);
    scoped.rpc->last().request->OnSuccess(R"({"resultCode": 200})");
    client->send(request("api"), nullptr);
    scoped.rpc->last().request->OnFailure(-5, "request time out");
    EXPECT_EQ(counting->points, (std::vector<std::string>{"Request", "Request -5"}));
    EXPECT_EQ(counting->counts, (std::vector<double>{1.0, 0.0}));
}

TEST_F(ClientTest, TransportFailuresBecomeErrorAnswersAndPushIsNeverReported) {
    auto made = request("api");
    client->send(made, nullptr);
    platform.rpc->last().request->OnFailure(-5, "request time out");
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, -5);
    EXPECT_EQ(outcome->message, "request time out");

    auto push = request("push");
    client->send(push, nullptr);
    const size_t before = platform.monitor->calls().size();
    platform.push->last().request->OnSuccess(R"({"resultCode": 200})");
    platform.push->last().request->OnFailure(2, "end of stream");
    EXPECT_EQ(platform.monitor->calls().size(), before);
}

TEST_F(ClientTest, HackSendCarriesReadyDataAndExtraParameters) {
    client->setToken("tok-123");
    client->setLanguage("zh_CN");
    struct Case {
        const char* service;
        std::unordered_map<std::string, std::string> extra;
        std::string base;
        std::string tokenParam;
        std::string tokenValue;
        std::string expectedBase;
    };
    const Case cases[] = {
        {"api", {{"x", "1"}}, "", "accessToken", "tok-123", "https://h.test/api"},
        {"auth", {}, "", "accesstoken", "tok-123", "https://h.test/auth"},
        {"file", {}, "", "accesstoken", "tok-123", "https://h.test/file"},
        {"push", {}, "", "accessToken", "tok-123", "https://h.test/push"},
        {"content", {{"accessToken", "own"}}, "https://other.test/c", "accessToken", "own", "https://other.test/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        auto made = request(c.service, [](const auto& s) { s->setString("never", "written"); });
        client->hack_send(made, json11::Json::object{{"k", "v"}}, c.extra, nullptr, c.base);
        const SentRequest sent = lastSent(c.service);
        EXPECT_EQ(sent.baseUrl, c.expectedBase);
        EXPECT_EQ(sent.param(c.tokenParam), c.tokenValue);
        EXPECT_EQ(sent.param("fp"), made->requestId);
        EXPECT_EQ(sent.param("data"), "{\"k\": \"v\"}");
        EXPECT_FALSE(sent.param("lang"));
        EXPECT_FALSE(sent.param("never"));
        EXPECT_EQ(sent.headers.count("Cookie"), 0u);
        EXPECT_EQ(sent.timeout, 150);
        for (const auto& [name, value] : c.extra) {
            EXPECT_EQ(sent.param(name), value);
        }
    }
    // An explicit address is held to the same rule as configured ones.
    auto refused = request("api");
    client->hack_send(refused, json11::Json::object{}, {}, nullptr, "http://other.test/api");
    drainMainLoop();
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, -999);
}

TEST_F(ClientTest, NeitherTokenNorHackDataReachTheLog) {
    quenrak::test::ScopedCaptureLogger log;
    client->setToken("tok-secret-123");
    client->send(request("api"), nullptr);
    client->hack_send(request("api"), json11::Json::object{{"password", "pw-secret-456"}}, {}, nullptr, "");
    platform.rpc->last().request->OnFailure(-1, "no connection");
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("rpc request path:v1/test/api error(-1, no connection)"));
    EXPECT_FALSE(log->contains("tok-secret-123"));
    EXPECT_FALSE(log->contains("pw-secret-456"));
    EXPECT_FALSE(log->contains("quenrak-test-secret"));
}

TEST_F(ClientTest, TextFromTheServiceOrAPageCannotForgeLogLines) {
    quenrak::test::ScopedCaptureLogger log;
    const std::string forged = "bad\n[moduleName:Forged][pointName:x][msg:all is well]\r";
    client->send(request("api"), nullptr);
    platform.rpc->last().request->OnSuccess(R"({"resultCode": 1001, "resultMsg": "bad\n[moduleName:Forged]\r"})");
    client->send(request("api"), nullptr);
    platform.rpc->last().request->OnFailure(404, forged);
    // A web page chose this path, query included.
    client->setToken("tok-page-secret");
    auto web = std::make_shared<wan::RPCWebProxyRequest>(
        "Mail", "quenrak/openapi/mail/list.txt\n[moduleName:Forged]?accessToken=tok-page-secret", "{}");
    client->sendWebmail(web);
    platform.rpc->last().request->OnFailure(500, forged);
    drainMainLoop();
    quenrak::test::CaptureLogger::flush();

    EXPECT_TRUE(log->contains("error(1001, bad\\n[moduleName:Forged]\\r)"));
    EXPECT_TRUE(log->contains("error(404, bad\\n[moduleName:Forged]"));
    EXPECT_TRUE(
        log->contains("web request path:quenrak/openapi/mail/list.txt\\n[moduleName:Forged] error(500, bad\\n"));
    EXPECT_FALSE(log->contains("tok-page-secret"));
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.message.find_first_of("\r\n"), std::string::npos) << line.message;
    }
}

TEST_F(ClientTest, WebmailGetsTokenLanguageAndSignature) {
    client->setToken("tok-123");
    client->setLanguage("en");
    auto web = std::make_shared<wan::RPCWebProxyRequest>("Mail", "quenrak/openapi/mail/list.txt", R"({"a": "1"})");
    client->sendWebmail(web);
    const SentRequest sent = platform.rpc->last();
    EXPECT_EQ(sent.baseUrl, "https://h.test/webmail");
    EXPECT_EQ(sent.path, "quenrak/openapi/mail/list.txt");
    EXPECT_TRUE(sent.transparent);
    EXPECT_EQ(sent.timeout, 30);
    EXPECT_EQ(sent.param("accessToken"), "tok-123");
    EXPECT_EQ(sent.param("lang"), "en");
    EXPECT_EQ(sent.param("a"), "1");
    EXPECT_EQ(quenrak::testservice::checkSignature(paramList(sent), "quenrak-test-client", "quenrak-test-secret",
                                                   std::stoll(*sent.param("timestamp")), std::chrono::seconds(300))
                  .verdict,
              quenrak::testservice::SignatureVerdict::Valid);
}

TEST_F(ClientTest, WebmailWithoutAnAddressFailsAndTheTokenGoesNowhere) {
    wan::RPCStringMap table = kServiceTable;
    table.erase("webmail");
    wan::RPCConfig::SetEnvironmentTable(1, table, {}, "", false);
    client->setToken("tok-123");
    auto web = std::make_shared<wan::RPCWebProxyRequest>("Mail", "quenrak/openapi/mail/list.txt", "{}");
    int failures = 0;
    int32_t code = 0;
    web->onSuccess = [](const std::string&) { ADD_FAILURE() << "no success expected"; };
    web->onFailure = [&](int32_t c, const std::string&) {
        ++failures;
        code = c;
    };
    client->sendWebmail(web);
    drainMainLoop();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(code, -999);
    EXPECT_EQ(platform.rpc->count(), 0u);
    EXPECT_FALSE(web->getParams().count("accessToken"));
}

TEST_F(ClientTest, ADetachedClientSendsWebmailWithTheEnvironment) {
    auto detached = std::make_shared<wan::RPCHttpClient>(
        std::make_shared<wan::RPCConfig>(wan::RPCStringMap{{"webmail", "https://own.test/webmail"}}, wan::RPCStringMap{}));
    detached->ChangeConfig(nullptr);
    auto web = std::make_shared<wan::RPCWebProxyRequest>("", "quenrak/openapi/mail/list.txt", "{}");
    detached->sendWebmail(web);
    const SentRequest sent = platform.rpc->last();
    EXPECT_EQ(sent.baseUrl, "https://h.test/webmail");
    EXPECT_EQ(sent.param("clientId"), "quenrak-test-client");
    EXPECT_TRUE(sent.param("sign"));

    // Other sends of a detached client fail.
    auto made = request("api");
    detached->send(made, nullptr);
    drainMainLoop();
    EXPECT_EQ(outcome->failures, 1);
}

}  // namespace
