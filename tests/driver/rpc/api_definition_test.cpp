// Result codes of answers, the definition registry, and the two requests of
// the client itself.
#include <gtest/gtest.h>

#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "driver/rpc/json_serializer.h"
#include "driver/rpc/system_requests.h"

namespace {

json11::Json parse(const std::string& text) {
    std::string error;
    return json11::Json::parse(text, error);
}

struct ResultCodeCase {
    const char* answer;
    int32_t code;
};

TEST(ResultCodeRule, ReadsEveryKindOfResultCode) {
    const ResultCodeCase cases[] = {
        {R"({"resultCode": 200})", 200},
        {R"({"resultCode": 101})", 101},
        {R"({"resultCode": -3})", -3},
        {R"({"resultCode": 421.9})", 421},
        {R"({"resultCode": "success"})", 200},
        {R"({"resultCode": "RequestSignCheckFail"})", -7},
        {R"({"resultCode": "200"})", 200},
        {R"({"resultCode": "-12"})", -12},
        {R"({"resultCode": "1001"})", 1001},
        {R"({"resultCode": "abc"})", -100},
        {R"({"resultCode": "12abc"})", -100},
        {R"({"resultCode": " 12"})", -100},
        {R"({"resultCode": ""})", -100},
        {R"({"resultCode": "99999999999"})", -100},
        {R"({"resultCode": "Success"})", -100},
        {R"({"resultCode": null})", 200},
        {R"({})", 200},
        {R"({"resultCode": true})", 0},
        {R"({"resultCode": false})", 0},
        {R"({"resultCode": [200]})", 0},
        {R"({"resultCode": {"code": 200}})", 0},
        // Not an object, or not JSON at all: an answer without a result code.
        {R"([1, 2])", 200},
        {"not json", 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wan::ApiBaseResponse(parse(c.answer)).resultCode, c.code) << c.answer;
    }
}

TEST(ResultCodeRule, MessageIsTheStringResultMsgOrEmpty) {
    EXPECT_EQ(wan::ApiBaseResponse(parse(R"({"resultMsg": "busy"})")).resultMsg, "busy");
    EXPECT_EQ(wan::ApiBaseResponse(parse(R"({"resultMsg": 5})")).resultMsg, "");
    EXPECT_EQ(wan::ApiBaseResponse(parse(R"({})")).resultMsg, "");
    const wan::ApiBaseResponse local(-999, "refused");
    EXPECT_EQ(local.resultCode, -999);
    EXPECT_EQ(local.resultMsg, "refused");
}

TEST(ApiDefinitionRegistry, AppendsFpAndKeepsTheFirstRegistration) {
    static const wan::ApiDefinition first("test_registry_twice", "v1/first", "GET", "api", {}, {"a", "b"}, "data", "",
                                          false, false, "");
    static const wan::ApiDefinition second("test_registry_twice", "v1/second", "POST", "api", {}, {}, "data", "",
                                           false, false, "");
    static const wan::ApiDefinition empty("test_registry_empty", "v1/empty", "GET", "api", {}, {}, "data", "", false,
                                          false, "");

    EXPECT_EQ(wan::ApiDefinition::Find("test_registry_twice"), &first);
    EXPECT_EQ(first.paramKeys, (std::vector<std::string>{"a", "b", "fp"}));
    EXPECT_EQ(second.paramKeys, (std::vector<std::string>{"fp"}));
    EXPECT_EQ(empty.paramKeys, (std::vector<std::string>{"fp"}));
    EXPECT_EQ(wan::ApiDefinition::Find("test_registry_unknown"), nullptr);
}

TEST(SystemRequests, AreRegisteredUnderTheirNames) {
    const auto* switchConfig = wan::ApiDefinition::Find("switch_config");
    ASSERT_NE(switchConfig, nullptr);
    EXPECT_EQ(switchConfig->path, "v1/system/switchconfig");
    EXPECT_EQ(switchConfig->method, "GET");
    EXPECT_EQ(switchConfig->service, "auth");
    EXPECT_EQ(switchConfig->paramKeys, (std::vector<std::string>{"appname", "appkey", "appver", "fp"}));

    const auto* proofRead = wan::ApiDefinition::Find("timeproofread");
    ASSERT_NE(proofRead, nullptr);
    EXPECT_EQ(proofRead->path, "v1/system/timeproofread");
    EXPECT_EQ(proofRead->service, "auth");
    EXPECT_EQ(proofRead->paramKeys, (std::vector<std::string>{"appname, appkey, appver", "fp"}));
}

TEST(SystemRequests, ReadTheirAnswerFields) {
    wan::ApiSwitchConfigRequest switchConfig("key", "name", "1.0");
    auto switched = std::dynamic_pointer_cast<wan::ApiSwitchConfigResponse>(
        switchConfig.parseResponse(parse(R"({"resultCode": 200, "data": {"np": 1}})")));
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->np, 1);
    EXPECT_EQ(switched->resultCode, 200);

    wan::ApiTimeProofReadRequest proofRead("name", "key", "1.0");
    auto time = std::dynamic_pointer_cast<wan::ApiTimeProofReadResponse>(
        proofRead.parseResponse(parse(R"({"resultCode": "success", "data": {"timestamp": 1700000003600123}})")));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->timestamp, 1700000003600123);

    auto missing = std::dynamic_pointer_cast<wan::ApiTimeProofReadResponse>(proofRead.parseResponse(parse("{}")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->timestamp, 0);
}

TEST(ApiBaseRequest, GetsAFreshIdAndCancelOnlyMarksWithoutAHandle) {
    wan::ApiSwitchConfigRequest a("k", "n", "v");
    wan::ApiSwitchConfigRequest b("k", "n", "v");
    EXPECT_EQ(a.requestId.size(), 36u);
    EXPECT_NE(a.requestId, b.requestId);
    EXPECT_FALSE(a.isCancel());
    a.cancel();
    EXPECT_TRUE(a.isCancel());
}

class CountingCancel : public zorvel_gen::RpcCancelable {
public:
    void Cancel() override { ++calls; }
    int calls = 0;
};

TEST(ApiBaseRequest, CancelReachesTheHandleAlsoWhenItArrivesLater) {
    wan::ApiSwitchConfigRequest inFlight("k", "n", "v");
    auto handle = std::make_shared<CountingCancel>();
    inFlight.setCancelable(handle);
    EXPECT_EQ(handle->calls, 0);
    inFlight.cancel();
    EXPECT_EQ(handle->calls, 1);

    // A cancel racing with the hand-over still stops the transfer.
    wan::ApiSwitchConfigRequest early("k", "n", "v");
    early.cancel();
    auto late = std::make_shared<CountingCancel>();
    early.setCancelable(late);
    EXPECT_EQ(late->calls, 1);
}

}  // namespace
