// The RPC client against the local test service over real HTTP: where the
// token goes, that signatures verify on the service's side, timeouts,
// result codes, base paths, refused addresses and the web mail's open API.
#include <gtest/gtest.h>

#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/rpc/system_requests.h"
#include "tests/driver/rpc/rpc_integration_fixture.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::FieldsRequest;
using quenrak::test::kAccount;
using quenrak::test::kAccountToken;
using quenrak::test::kEchoPath;
using quenrak::test::runMainUntil;
using quenrak::testservice::SignatureVerdict;
using quenrak::testservice::TokenVerdict;
namespace faults = quenrak::testservice::faults;

using ClientIntegration = quenrak::test::ServiceClientTest;

bool isSignedService(const std::string& key) {
    return key == "auth" || key == "api" || key == "Locate" || key == "webmail" || key == "sso";
}

TEST_F(ClientIntegration, EveryServiceGetsItsTokenWhereTheServiceLooksAndSignaturesVerify) {
    quenrak::test::ScopedCaptureLogger log;
    // The push stream client is another issue's; the plain client speaks the
    // same interface and shows where a push request puts its token.
    wan::PlatformImpHolder::sharedInstance()->push_client = rpc;
    for (const auto& key : quenrak::test::servedKeys()) {
        SCOPED_TRACE(key);
        auto request = std::make_shared<FieldsRequest>("echo_" + key, [](const auto& s) {
            s->setString("plain", "p 1&2");
            s->setString("note", "über");
        });
        auto outcome = sendAndWait(request);
        EXPECT_EQ(outcome->successes, 1);
        EXPECT_TRUE(outcome->onMain);

        const auto received = service.requestsTo(key, kEchoPath);
        ASSERT_EQ(received.size(), 1u);
        const auto& seen = received.front();
        EXPECT_FALSE(seen.hostRooted);
        EXPECT_EQ(seen.token.verdict, key == "auth" ? TokenVerdict::NotSent : TokenVerdict::Accepted)
            << toString(seen.token.verdict);
        if (key != "auth") {
            EXPECT_EQ(seen.token.account, kAccount);
        }
        EXPECT_EQ(seen.signature.verdict, isSignedService(key) ? SignatureVerdict::Valid : SignatureVerdict::Unsigned)
            << seen.signature.detail;
        EXPECT_EQ(seen.param("plain"), "p 1&2");
        EXPECT_EQ(seen.param("lang"), "en");
        EXPECT_EQ(seen.param("fp"), request->requestId);
        EXPECT_EQ(seen.param("data"), "{\"note\": \"über\"}");
    }
    quenrak::test::CaptureLogger::flush();
    EXPECT_FALSE(log->contains(kAccountToken));
    EXPECT_FALSE(log->contains(service.clientSecret()));
}

// Passes every request on and notes the timeout it was handed with.
class TimeoutSpy : public zorvel_gen::RpcClient {
public:
    explicit TimeoutSpy(std::shared_ptr<zorvel_gen::RpcClient> real) : real_(std::move(real)) {}
    void setCocurrentOperationCount(int32_t count) override { real_->setCocurrentOperationCount(count); }
    bool vembMode() override { return real_->vembMode(); }
    void setCookie(const std::string& d, const std::string& p, const std::string& n, const std::string& v) override {
        real_->setCookie(d, p, n, v);
    }
    void send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& baseUrl,
              const std::shared_ptr<zorvel_gen::DataCallback>& callback) override {
        timeouts.push_back(request->timeout());
        real_->send(request, baseUrl, callback);
    }
    void setLocalTestEnvironment(bool enabled) override { real_->setLocalTestEnvironment(enabled); }

    std::vector<int64_t> timeouts;

private:
    std::shared_ptr<zorvel_gen::RpcClient> real_;
};

TEST_F(ClientIntegration, AContentRequestAskingForSixtySecondsIsSentWithThreeHundred) {
    auto spy = std::make_shared<TimeoutSpy>(rpc);
    wan::PlatformImpHolder::sharedInstance()->rpc_client = spy;
    EXPECT_EQ(sendAndWait(std::make_shared<FieldsRequest>("echo_content", nullptr, 60))->successes, 1);
    EXPECT_EQ(sendAndWait(std::make_shared<FieldsRequest>("echo_api", nullptr, 60))->successes, 1);
    EXPECT_EQ(sendAndWait(std::make_shared<FieldsRequest>("echo_api"))->successes, 1);
    EXPECT_EQ(spy->timeouts, (std::vector<int64_t>{300, 60, 150}));
}

TEST_F(ClientIntegration, TheResultCodeRuleHoldsForWhatTheServiceAnswers) {
    struct Case {
        const char* what;
        quenrak::testservice::FaultScript script;
        bool success;
        int32_t code;
    };
    const Case cases[] = {
        {"number 200", faults::resultCode(200), true, 200},
        {"number 1101", faults::resultCode(1101, "wrong"), false, 1101},
        {"success", faults::resultCode("success"), true, 200},
        {"RequestSignCheckFail", faults::resultCode("RequestSignCheckFail", "sign"), false, -7},
        {"decimal text", faults::resultCode("421", "expired"), false, 421},
        {"other text", faults::resultCode("abc"), false, -100},
        {"null", faults::resultCode(nullptr), true, 200},
        {"missing", faults::withoutResultCode(), true, 200},
        {"boolean", faults::resultCode(true), false, 0},
        {"empty 200", faults::empty200(), false, -2},
        {"204", faults::noContent(), false, 204},
        {"500", faults::serverError(), false, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.script("api", kEchoPath, c.script);
        auto outcome = sendAndWait(std::make_shared<FieldsRequest>("echo_api"));
        EXPECT_EQ(outcome->successes, c.success ? 1 : 0);
        EXPECT_EQ(outcome->failures, c.success ? 0 : 1);
        EXPECT_EQ(outcome->code, c.code);
        EXPECT_TRUE(outcome->onMain);
    }
}

TEST_F(ClientIntegration, ABaseAddressKeepsItsPath) {
    auto account = std::make_shared<wan::RPCConfig>(
        wan::RPCStringMap{{"api", "http://127.0.0.1:" + std::to_string(service.port()) + "/api/v1"}},
        wan::RPCStringMap{});
    wan::RPCClientFactory::sharedInstance()->SetConfig(kAccount, account);
    static const wan::ApiDefinition nested("nested_echo", "echo", "POST", "api", {}, {}, "data", "", false, false, "");
    EXPECT_EQ(sendAndWait(std::make_shared<FieldsRequest>("nested_echo"))->successes, 1);
    const auto received = service.requestsTo("api", kEchoPath);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().target.substr(0, received.front().target.find('?')), "/api/v1/echo");
}

TEST_F(ClientIntegration, AddressesThatAreNotHttpsAreRefusedServerSuppliedOnesToo) {
    // As a login answer would install them for the account.
    auto account = std::make_shared<wan::RPCConfig>(wan::RPCStringMap{{"api", "http://192.0.2.1/api"}},
                                                    wan::RPCStringMap{});
    wan::RPCClientFactory::sharedInstance()->SetConfig(kAccount, account);
    auto outcome = sendAndWait(std::make_shared<FieldsRequest>("echo_api"), std::chrono::seconds(2));
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, -999);
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(ClientIntegration, TheSwitchConfigurationTurnsOnTheGatewayFlag) {
    service.setSwitchConfigNp(1);
    auto root = wan::RPCClientFactory::sharedInstance()->get_client(wan::RPCClientFactory::kRootAccount);
    auto request = std::make_shared<wan::ApiSwitchConfigRequest>("app-key", "Quenrak", "1.2.3");
    int32_t np = -1;
    request->onSuccess = [&np](const std::shared_ptr<wan::ApiBaseResponse>& response) {
        np = std::dynamic_pointer_cast<wan::ApiSwitchConfigResponse>(response)->np;
    };
    request->onFailure = [&np](const std::shared_ptr<wan::ApiBaseResponse>&) { np = -2; };
    root->send(request, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return np != -1; }));
    EXPECT_EQ(np, 1);
    const auto received = service.requestsTo("auth", "v1/system/switchconfig");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().method, "GET");
    EXPECT_EQ(received.front().signature.verdict, SignatureVerdict::Valid);
    // The signing set replaces the lower-case application fields.
    EXPECT_FALSE(received.front().param("appname"));
    EXPECT_EQ(received.front().param("appName"), "Quenrak");
}

struct WebOutcome {
    int successes = 0;
    int failures = 0;
    std::string body;
    int32_t code = 0;
    std::string message;
    bool onMain = true;
};

std::shared_ptr<WebOutcome> watch(wan::RPCWebProxyRequest& request) {
    auto outcome = std::make_shared<WebOutcome>();
    auto main = [] { return zorvel::platform::MainLoop::instance()->isCurrentThread(); };
    request.onSuccess = [outcome, main](const std::string& body) {
        outcome->onMain = outcome->onMain && main();
        ++outcome->successes;
        outcome->body = body;
    };
    request.onFailure = [outcome, main](int32_t code, const std::string& message) {
        outcome->onMain = outcome->onMain && main();
        ++outcome->failures;
        outcome->code = code;
        outcome->message = message;
    };
    return outcome;
}

TEST_F(ClientIntegration, TheOpenApiReceivesSignedParametersAndAnswersOnMain) {
    auto request = std::make_shared<wan::RPCWebProxyRequest>("Mail", "quenrak/openapi/task/getTaskDetail.txt",
                                                             R"({"mailId": "m1", "limit": 20, "flags": [1, 2]})");
    auto outcome = watch(*request);
    client->sendWebmail(request);
    ASSERT_TRUE(runMainUntil([&] { return outcome->successes + outcome->failures > 0; }));
    ASSERT_EQ(outcome->successes, 1) << outcome->code << " " << outcome->message;
    EXPECT_TRUE(outcome->onMain);

    const auto received = service.requestsTo("webmail", "quenrak/openapi/task/getTaskDetail.txt");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().signature.verdict, SignatureVerdict::Valid);
    EXPECT_EQ(received.front().token.verdict, TokenVerdict::Accepted);
    std::string error;
    const auto echoed = json11::Json::parse(outcome->body, error)["data"]["params"];
    EXPECT_EQ(echoed["mailId"].string_value(), "m1");
    EXPECT_EQ(echoed["limit"].string_value(), "20");
    EXPECT_EQ(echoed["lang"].string_value(), "en");
    EXPECT_EQ(json11::Json::parse(echoed["flags"].string_value(), error), (json11::Json::array{1, 2}));

    service.setOpenApiAnswer("mailGroup", "list", {{"resultCode", "1001"}, {"resultMsg", "busy"}});
    auto busy = std::make_shared<wan::RPCWebProxyRequest>("", "quenrak/openapi/mailGroup/list.txt", "{}");
    auto busyOutcome = watch(*busy);
    client->sendWebmail(busy);
    ASSERT_TRUE(runMainUntil([&] { return busyOutcome->successes + busyOutcome->failures > 0; }));
    EXPECT_EQ(busyOutcome->failures, 1);
    EXPECT_EQ(busyOutcome->code, 1001);
    EXPECT_EQ(busyOutcome->message, "busy");
}

}  // namespace
