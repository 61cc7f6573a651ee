// Web-mail open-API calls: their parameters, and how replies are parsed off
// "main" and answered on it.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "tests/driver/rpc/rpc_test_support.h"

namespace {

using quenrak::test::runMainUntil;

struct ProxyWebOutcome {
    int successes = 0;
    int failures = 0;
    std::string body;
    int32_t code = 0;
    std::string message;
    bool onMain = true;
};

void reportTo(wan::RPCWebProxyRequest& request, const std::shared_ptr<ProxyWebOutcome>& outcome) {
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
}

TEST(RPCWebProxyRequest, MembersOfTheParameterObjectBecomeParameters) {
    wan::RPCWebProxyRequest request("Mail", "quenrak/openapi/mail/recall.txt",
                                    R"({"mailId": "m1", "limit": 20, "flags": [1, 2], "on": true, "none": null,
                                        "o": {"k": "v"}})");
    const auto params = request.getParam();
    EXPECT_EQ(params.at("mailId"), "m1");
    EXPECT_EQ(params.at("limit"), "20");
    EXPECT_EQ(params.at("flags"), "[1, 2]");
    EXPECT_EQ(params.at("on"), "true");
    EXPECT_EQ(params.at("none"), "null");
    EXPECT_EQ(params.at("o"), "{\"k\": \"v\"}");
    EXPECT_EQ(request.module(), "Mail");
    EXPECT_EQ(request.getService(), "webmail");
    EXPECT_EQ(request.getHttpMethod(), "POST");
    EXPECT_EQ(request.getHttpHeader().at("Accept"), "application/json");
    EXPECT_TRUE(request.isTransparentRequest());
    EXPECT_EQ(request.timeout(), 30);

    for (const char* text : {"", "not json", "[1, 2]", "\"text\""}) {
        EXPECT_TRUE(wan::RPCWebProxyRequest("", "p", text).getParam().empty()) << text;
    }
    request.setParam("lang", "en");
    request.removeParam("lang");
    EXPECT_EQ(request.getParam().count("lang"), 0u);
    request.removeParam("lang");
    EXPECT_EQ(request.getParam().count("lang"), 0u);
}

TEST(RPCWebProxyRequest, RepliesAreParsedOnTheirOwnThreadAndAnsweredOnMain) {
    struct Case {
        const char* reply;
        bool success;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {R"({"resultCode": "success", "data": 1})", true, 0, ""},
        {R"({"resultCode": 200})", true, 0, ""},
        {R"({"data": []})", true, 0, ""},
        {R"({"resultCode": "1001", "resultMsg": "busy"})", false, 1001, "busy"},
        {R"({"resultCode": "RequestSignCheckFail"})", false, -7, ""},
        {R"({"resultCode": "x", "resultMsg": 5})", false, -100, ""},
        {R"({"resultCode": false})", false, 0, ""},
        {"<html>not json</html>", false, -2, "json parse error"},
        {"", false, -2, "json parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto outcome = std::make_shared<ProxyWebOutcome>();
        auto request = std::make_shared<wan::RPCWebProxyRequest>("", "quenrak/openapi/mail/x.txt", "{}");
        reportTo(*request, outcome);
        request->OnSuccess(c.reply);
        // Released before the reply is read: the answer still arrives.
        request.reset();
        ASSERT_TRUE(runMainUntil([&] { return outcome->successes + outcome->failures > 0; }));
        EXPECT_EQ(outcome->successes, c.success ? 1 : 0);
        EXPECT_EQ(outcome->failures, c.success ? 0 : 1);
        if (c.success) {
            EXPECT_EQ(outcome->body, c.reply);
        } else {
            EXPECT_EQ(outcome->code, c.code);
            EXPECT_EQ(outcome->message, c.message);
        }
        EXPECT_TRUE(outcome->onMain);
    }
}

TEST(RPCWebProxyRequest, ARawReplyFunctionHearsTheBodyAsItCame) {
    const char* const replies[] = {
        R"({"resultCode": "success", "data": 1})",
        R"({"resultCode": "1001", "resultMsg": "busy"})",
        R"(var r = {&quot;resultCode&quot;: 200})",
        "<html>not json</html>",
        "",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        auto outcome = std::make_shared<ProxyWebOutcome>();
        wan::RPCWebProxyRequest request("Contact", "/quenrak/openapi/mailGroup/x.txt", "{}");
        reportTo(request, outcome);
        std::vector<std::string> heard;
        const auto caller = std::this_thread::get_id();
        bool onCaller = true;
        request.onRawReply = [&](const std::string& body) {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            heard.push_back(body);
        };
        request.OnSuccess(reply);
        // Heard before the delivery returns, and nothing follows on "main".
        EXPECT_EQ(heard, std::vector<std::string>{reply});
        EXPECT_TRUE(onCaller);
        quenrak::test::drainMainLoop();
        EXPECT_EQ(outcome->successes + outcome->failures, 0);
    }

    auto outcome = std::make_shared<ProxyWebOutcome>();
    wan::RPCWebProxyRequest request("Contact", "p", "{}");
    reportTo(request, outcome);
    int raw = 0;
    request.onRawReply = [&](const std::string&) { ++raw; };
    request.OnFailure(-5, "request time out");
    EXPECT_EQ(raw, 0);
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, -5);
}

// Records the names of the threads the factory makes.
class NamingFactory : public zorvel_gen::PlatformThreadFactory {
public:
    explicit NamingFactory(std::shared_ptr<zorvel_gen::PlatformThreadFactory> real) : real_(std::move(real)) {}
    std::shared_ptr<zorvel_gen::PlatformThread> CreateThread(const std::string& name,
                                                             zorvel_gen::ThreadType type) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            made.emplace_back(name, type);
        }
        return real_->CreateThread(name, type);
    }
    bool IsMainThread() override { return real_->IsMainThread(); }
    std::shared_ptr<zorvel_gen::PlatformThread> current_thread() override { return real_->current_thread(); }

    std::mutex mutex;
    std::vector<std::pair<std::string, zorvel_gen::ThreadType>> made;

private:
    std::shared_ptr<zorvel_gen::PlatformThreadFactory> real_;
};

TEST(RPCWebProxyRequest, EachReplyGetsANewSerialParseThread) {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    auto real = holder->thread_factory;
    auto naming = std::make_shared<NamingFactory>(real);
    holder->thread_factory = naming;
    auto outcome = std::make_shared<ProxyWebOutcome>();
    for (int i = 0; i < 2; ++i) {
        wan::RPCWebProxyRequest request("", "p", "{}");
        reportTo(request, outcome);
        request.OnSuccess(R"({"resultCode": 200})");
    }
    EXPECT_TRUE(runMainUntil([&] { return outcome->successes == 2; }));
    holder->thread_factory = real;
    std::lock_guard<std::mutex> lock(naming->mutex);
    ASSERT_EQ(naming->made.size(), 2u);
    for (const auto& [name, type] : naming->made) {
        EXPECT_EQ(name, "RPCWebRequestBG");
        EXPECT_EQ(type, zorvel_gen::ThreadType::SERIAL);
    }
}

TEST(RPCWebProxyRequest, TransportFailuresPassUnchanged) {
    auto outcome = std::make_shared<ProxyWebOutcome>();
    wan::RPCWebProxyRequest request("", "p", "{}");
    reportTo(request, outcome);
    request.OnFailure(-5, "request time out");
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, -5);
    EXPECT_EQ(outcome->message, "request time out");
}

class RpcWebProxyRequestCountingCancel : public zorvel_gen::RpcCancelable {
public:
    void Cancel() override { ++calls; }
    int calls = 0;
};

TEST(RPCWebProxyRequest, CancelNeedsAHandle) {
    wan::RPCWebProxyRequest request("", "p", "{}");
    request.cancel();
    EXPECT_FALSE(request.isCancel());
    auto handle = std::make_shared<RpcWebProxyRequestCountingCancel>();
    request.setCancelable(handle);
    request.cancel();
    EXPECT_TRUE(request.isCancel());
    EXPECT_EQ(handle->calls, 1);
}

TEST(RPCWebResponse, DropsTextBeforeTheObjectAndUnescapesQuotes) {
    const wan::RPCWebResponse parsed(
        "abc{&quot;fingerPrint&quot;: &quot;fp-1&quot;, &quot;log&quot;: &quot;l&quot;, &quot;n&quot;: 2}", true);
    EXPECT_EQ(parsed.json["fingerPrint"].string_value(), "fp-1");
    EXPECT_EQ(parsed.fingerPrint, "fp-1");
    EXPECT_EQ(parsed.log, "l");
    EXPECT_EQ(parsed.json["n"].int_value(), 2);

    const wan::RPCWebResponse kept("callback({&quot;a&quot;: 1})", false);
    EXPECT_EQ(kept.text, "{\"a\": 1})");
    EXPECT_TRUE(kept.json.is_null());

    const wan::RPCWebResponse noObject("plain &quot;text&quot;", true);
    EXPECT_EQ(noObject.text, "plain \"text\"");
    EXPECT_TRUE(noObject.json.is_null());
    EXPECT_EQ(noObject.fingerPrint, "");
}

}  // namespace
