// Reading the app list's reply: each app's key/value pairs (the first of
// two pairs with one key counts), texts that are not text read empty, and
// the flags follow the service's text-to-boolean rule.
#include <gtest/gtest.h>

#include "assistant/microapp/micro_app_service.h"

namespace {

json11::Json pair(const std::string& key, const json11::Json& value) {
    return json11::Json::object{{"Key", key}, {"Val", value}};
}

json11::Json listReply(const json11::Json& appInfos) {
    return json11::Json::object{{"resultCode", 0}, {"data", json11::Json::object{{"AppInfos", appInfos}}}};
}

TEST(MicroAppItem, FlagsReadTheirTextByTheServiceRule) {
    struct Case {
        const char* name;
        json11::Json value;
        bool expected;
    };
    const Case cases[] = {
        {"capital TRUE", "TRUE", true}, {"digit one", "1", true},    {"digit zero", "0", false},
        {"digit two", "2", true},       {"zeros", "000", false},     {"yes", "yes", false},
        {"JSON true", true, false},     {"empty text", "", false},   {"JSON number 1", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wan::MicroApp app(wan::MicroAppItem::FromJson(json11::Json::object{
                              {"HasWebEntry", c.value}, {"HasAppEntry", c.value}, {"IsDeleted", c.value}}),
                          0);
        EXPECT_EQ(app.hasWebEntry(), c.expected);
        EXPECT_EQ(app.hasAppEntry(), c.expected);
        EXPECT_EQ(app.isDeleted(), c.expected);
    }
    // A missing member reads false too.
    wan::MicroApp bare(wan::MicroAppItem::FromJson(json11::Json::object{}), 0);
    EXPECT_FALSE(bare.hasWebEntry());
}

TEST(MicroAppItem, ListReplyKeepsTheFirstValueOfAKeyAndTextsOnly) {
    wan::ApiGetH5AppListResponse reply(listReply(json11::Json::array{
        json11::Json::object{{"Item", json11::Json::array{pair("AppId", "first"), pair("AppId", "second"),
                                                          pair("Order", 7), pair("AppName", "Mail merge"),
                                                          pair("IsDeleted", "true"), json11::Json("stray")}}},
        json11::Json::object{{"Item", "not a list"}},
        json11::Json::object{},
    }));
    ASSERT_EQ(reply.apps.size(), 3u);
    wan::MicroApp first(reply.apps[0], 4);
    EXPECT_EQ(first.appId(), "first");
    EXPECT_EQ(first.order(), "");  // a number is no text
    EXPECT_EQ(first.appName(), "Mail merge");
    EXPECT_TRUE(first.isDeleted());
    EXPECT_EQ(first.badge(), 4);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(reply.apps[i]->appId, "");
        EXPECT_EQ(reply.apps[i]->appOuterId, "");
    }

    for (const json11::Json& spoilt : {json11::Json(), json11::Json("AppInfos"), json11::Json(json11::Json::object{})}) {
        wan::ApiGetH5AppListResponse empty(listReply(spoilt));
        EXPECT_TRUE(empty.apps.empty());
    }
}

TEST(MicroAppItem, ANullItemAnswersEmptyTextsAndFalseFlags) {
    wan::MicroApp app(nullptr, -2);
    EXPECT_EQ(app.appId(), "");
    EXPECT_EQ(app.webUrl(), "");
    EXPECT_EQ(app.durvixResourceId(), "");
    EXPECT_FALSE(app.hasAppEntry());
    EXPECT_EQ(app.badge(), -2);
}

TEST(MicroAppItem, EveryFieldReadsItsOwnMember) {
    const std::vector<std::pair<std::string, std::string (wan::MicroApp::*)()>> fields = {
        {"AppId", &wan::MicroApp::appId},
        {"AppOuterId", &wan::MicroApp::appOuterId},
        {"IconUrl", &wan::MicroApp::iconUrl},
        {"AppName", &wan::MicroApp::appName},
        {"AppUrl", &wan::MicroApp::appUrl},
        {"AppUrlName", &wan::MicroApp::appUrlName},
        {"AppStatus", &wan::MicroApp::appStatus},
        {"ProductsRange", &wan::MicroApp::productsRange},
        {"Order", &wan::MicroApp::order},
        {"WebUrl", &wan::MicroApp::webUrl},
        {"WebIconUrl", &wan::MicroApp::webIconUrl},
        {"JavascriptUrl", &wan::MicroApp::javascriptUrl},
        {"MobileTerminalUrl", &wan::MicroApp::mobileTerminalUrl},
        {"IconUrlFirst", &wan::MicroApp::iconUrlFirst},
        {"IconUrlSecond", &wan::MicroApp::iconUrlSecond},
        {"DurvixResourceId", &wan::MicroApp::durvixResourceId},
    };
    json11::Json::object members;
    for (const auto& [key, field] : fields) members[key] = "v-" + key;
    wan::MicroApp app(wan::MicroAppItem::FromJson(members), 0);
    for (const auto& [key, field] : fields) EXPECT_EQ((app.*field)(), "v-" + key) << key;
}

}  // namespace
