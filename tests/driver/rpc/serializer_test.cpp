// How a request's fields travel: the JSON serialiser collects them, the HTTP
// serialiser routes them by the endpoint definition.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/rpc/http_serializer.h"
#include "driver/rpc/json_serializer.h"
#include "driver/rpc/rpc_http_request.h"
#include "driver/rpc/system_requests.h"
#include "tests/driver/rpc/rpc_test_support.h"

namespace {

class Item : public wan::ISerializable {
public:
    explicit Item(std::string id) : id_(std::move(id)) {}
    void serialize(const std::shared_ptr<wan::ISerializer>& serializer) override {
        serializer->setString("id", id_);
        serializer->setInt("n", 1);
    }

private:
    std::string id_;
};

json11::Json serializerParse(const std::string& text) {
    std::string error;
    json11::Json value = json11::Json::parse(text, error);
    EXPECT_TRUE(error.empty()) << text;
    return value;
}

TEST(JSONSerializer, WritesEveryKindAndKeepsTheFirstValueOfAName) {
    auto json = std::make_shared<wan::JSONSerializer>();
    json->setString("x", "1");
    json->setString("x", "2");
    json->setBool("b", true);
    json->setInt("i", -5);
    json->setLong("l", 9007199254740993LL);
    json->setFloat("f", 0.5f);
    json->setCString("c", nullptr);
    json->setIntList("il", {1, 2});
    json->setStringList("sl", {"a", "b"});
    json->setObject("o", std::make_shared<Item>("m1"));
    json->setObject("none", nullptr);
    json->setObjectList("ol", {std::make_shared<Item>("a")});
    json->setStringMap("sm", {{"k", "v"}});
    json->setMapList("ml", {{{"k", "v"}}});
    json->setJson("j", json11::Json::array{1, "two"});

    const json11::Json out = serializerParse(json->serialize());
    EXPECT_EQ(out["x"].string_value(), "1");
    EXPECT_TRUE(out["b"].bool_value());
    EXPECT_EQ(out["i"].int_value(), -5);
    EXPECT_EQ(out["l"].longLong_value(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(out["f"].number_value(), 0.5);
    EXPECT_EQ(out["c"].string_value(), "");
    EXPECT_EQ(out["il"].dump(), "[1, 2]");
    EXPECT_EQ(out["sl"][1].string_value(), "b");
    EXPECT_EQ(out["o"]["id"].string_value(), "m1");
    EXPECT_TRUE(out["none"].is_null());
    EXPECT_EQ(out["ol"][0]["n"].int_value(), 1);
    EXPECT_EQ(out["sm"]["k"].string_value(), "v");
    EXPECT_EQ(out["ml"][0]["k"].string_value(), "v");
    EXPECT_EQ(out["j"][1].string_value(), "two");
    // Members in byte order of their names.
    const std::string text = json->serialize();
    EXPECT_LT(text.find("\"b\""), text.find("\"c\""));
    EXPECT_EQ(wan::JSONSerializer().serialize(), "{}");
}

class HttpSerializerTest : public ::testing::Test {
protected:
    // paramKeys {"plain", "fp"}, headerKeys {"X-Trace"}, dataKey "data",
    // uploadFileKey "logFile", uploadKey "upload".
    const wan::ApiDefinition& definition = quenrak::test::serviceDefinition("api");
    std::shared_ptr<quenrak::test::FieldsRequest> request =
        std::make_shared<quenrak::test::FieldsRequest>("test_api");
    wan::RPCHttpRequest wrapper{request, &definition};
    std::shared_ptr<wan::HttpSerializer> serializer = std::make_shared<wan::HttpSerializer>(&wrapper, &definition);

    json11::Json data() { return serializerParse(wrapper.params.at("data")); }
};

TEST_F(HttpSerializerTest, RoutesStringsToParametersHeadersUploadNameOrData) {
    serializer->setString("plain", "1");
    serializer->setString("plain", "2");
    serializer->setString("X-Trace", "t1");
    serializer->setCString("logFile", "/tmp/log.zip");
    serializer->setString("other", "o1");
    serializer->setString("other", "o2");
    serializer->finish();

    EXPECT_EQ(wrapper.params.at("plain"), "2");
    EXPECT_EQ(wrapper.headers.at("X-Trace"), "t1");
    EXPECT_EQ(wrapper.uploadFileName, "/tmp/log.zip");
    EXPECT_EQ(wrapper.uploadKey, "upload");
    EXPECT_EQ(wrapper.params.count("logFile"), 0u);
    const json11::Json json = data();
    EXPECT_EQ(json["other"].string_value(), "o1");
    EXPECT_TRUE(json["plain"].is_null());
    EXPECT_TRUE(json["X-Trace"].is_null());
    EXPECT_TRUE(json["logFile"].is_null());
}

TEST_F(HttpSerializerTest, OnlyStringsAndListsOfObjectsOrMapsBecomeParameters) {
    serializer->setInt("fp", 7);
    serializer->setBool("plain", true);
    serializer->setStringList("X-Trace", {"a"});
    serializer->finish();

    EXPECT_EQ(wrapper.params.count("fp"), 0u);
    EXPECT_EQ(wrapper.headers.count("X-Trace"), 0u);
    const json11::Json json = data();
    EXPECT_EQ(json["fp"].int_value(), 7);
    EXPECT_TRUE(json["plain"].bool_value());
    EXPECT_EQ(json["X-Trace"][0].string_value(), "a");
}

TEST_F(HttpSerializerTest, ListsUnderAParameterKeyTravelAsJsonText) {
    serializer->setObjectList("plain", {});
    EXPECT_EQ(wrapper.params.at("plain"), "[]");
    serializer->setMapList("plain", {{{"k", "v"}}});
    EXPECT_EQ(serializerParse(wrapper.params.at("plain"))[0]["k"].string_value(), "v");
    serializer->setObjectList("plain", {std::make_shared<Item>("a"), std::make_shared<Item>("b")});
    EXPECT_EQ(serializerParse(wrapper.params.at("plain"))[1]["id"].string_value(), "b");
    serializer->setObjectList("elsewhere", {std::make_shared<Item>("c")});
    serializer->finish();
    EXPECT_EQ(data()["elsewhere"][0]["id"].string_value(), "c");
}

TEST_F(HttpSerializerTest, ARequestThatWritesOnlyFpSendsEmptyData) {
    request->serialize(serializer);
    serializer->finish();
    EXPECT_EQ(wrapper.params.at("fp"), request->requestId);
    EXPECT_EQ(wrapper.params.at("data"), "{}");
}

// The platform sends the parameters in the order the request hands them
// over: byte order of their names, whatever order they were written in,
// with replaced values in their place and removed names gone.
TEST_F(HttpSerializerTest, ParametersComeOutInByteOrderOfTheirNames) {
    const std::vector<std::string> names = {"timestamp", "Zed", "appVer", "a", "ab", "accessToken", "appName",
                                            "nonce",     "b",   "A",      "",  "sign", "data",        "~"};
    for (const std::string& name : names) wrapper.setParam(name, "first " + name);
    wrapper.setParam("appVer", "2.0");
    wrapper.setParam("a", "");
    wrapper.removeParam("nonce");
    wrapper.removeParam("nonce");
    wrapper.removeParam("zz");
    wrapper.removeParam("~");

    std::map<std::string, std::string> expected;
    for (const std::string& name : names) expected[name] = "first " + name;
    expected["appVer"] = "2.0";
    expected["a"] = "";
    expected.erase("nonce");
    expected.erase("~");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(wrapper.getSortedParam(), Pairs(expected.begin(), expected.end()));
    const auto asMap = wrapper.getParam();
    using Ordered = std::map<std::string, std::string>;
    EXPECT_EQ(Ordered(asMap.begin(), asMap.end()), expected);
    ASSERT_NE(wrapper.findParam("appVer"), nullptr);
    EXPECT_EQ(*wrapper.findParam("appVer"), "2.0");
    EXPECT_EQ(wrapper.findParam("nonce"), nullptr);
    EXPECT_THROW(wrapper.params.at("nonce"), std::out_of_range);
}

TEST(SystemRequestSerialisation, SwitchConfigSendsParametersAndProofReadSendsData) {
    struct Case {
        std::shared_ptr<wan::ApiBaseRequest> request;
        const wan::ApiDefinition* definition;
        bool asParameters;
    };
    const Case cases[] = {
        {std::make_shared<wan::ApiSwitchConfigRequest>("k", "n", "v"), wan::ApiDefinition::Find("switch_config"),
         true},
        {std::make_shared<wan::ApiTimeProofReadRequest>("n", "k", "v"), wan::ApiDefinition::Find("timeproofread"),
         false},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.definition, nullptr);
        wan::RPCHttpRequest wrapper(c.request, c.definition);
        auto serializer = std::make_shared<wan::HttpSerializer>(&wrapper, c.definition);
        c.request->serialize(serializer);
        serializer->finish();
        const json11::Json data = serializerParse(wrapper.params.at("data"));
        const std::map<std::string, std::string> expected = {{"appname", "n"}, {"appkey", "k"}, {"appver", "v"}};
        for (const auto& [name, value] : expected) {
            if (c.asParameters) {
                EXPECT_EQ(wrapper.params.at(name), value) << name;
                EXPECT_TRUE(data[name].is_null()) << name;
            } else {
                EXPECT_EQ(wrapper.params.count(name), 0u) << name;
                EXPECT_EQ(data[name].string_value(), value) << name;
            }
        }
        EXPECT_EQ(wrapper.params.at("fp"), c.request->requestId);
    }
}

}  // namespace
