// The push channel's records on their own: how settings texts are read, how
// settings and folder flags are written, the do-not-disturb hour's way to
// the service's zone and back, and the subscription and payload forms.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "src/mail_common/push/push_payload.h"
#include "src/mail_common/push/push_service_v1.h"
#include "src/mail_common/push/push_setting.h"
#include "src/mail_common/push/subscribe_folder.h"
#include "src/mail_common/tables/folder_lookup.h"

namespace {

json11::Json written(const std::shared_ptr<wan::ISerializable>& record) { return wan::JSONSerializer::ToJson(record); }

json11::Json parse(const std::string& text) {
    std::string error;
    return json11::Json::parse(text, error);
}

std::vector<std::string> keysOf(const json11::Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.object_items()) keys.push_back(key);
    return keys;
}

std::shared_ptr<wan::MutableAccountConfig> settingsRow(bool push, bool dnd, bool badge, int64_t start,
                                                       int64_t duration, int32_t zone) {
    auto row = std::make_shared<wan::MutableAccountConfig>();
    row->setEnablePush(push);
    row->setEnablePushDnd(dnd);
    row->setShowBadge(badge);
    row->setDndStartTime(start);
    row->setDndDuration(duration);
    row->setTimeZone(zone);
    return row;
}

TEST(BoolFromString, ReadsDigitsAsANumberAndOtherwiseOnlyTrue) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true},     {"0", false},    {"2", true},     {"007", true}, {"000", false},
        {"TRUE", true},  {" true", true}, {"True\t", false}, {"true ", false}, {"yes", false}, {"false", false},
        {"", false},     {"-1", false},   {"1x", false},   {"99999999999999999999999", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(wan::BoolFromString(text), expected) << '"' << text << '"';
}

TEST(PushSettingRead, TakesTextsAndDefaultsWhatIsMissing) {
    struct Case {
        const char* json;
        bool push, dnd, badge;
        int64_t start, duration;
        int32_t zone;
    };
    const Case cases[] = {
        {R"({})", false, false, true, 0, 0, 0},
        {R"({"showBadge": null, "enablePush": null})", false, false, true, 0, 0, 0},
        {R"({"enablePush": "1", "enablePushDnd": "true", "showBadge": "false"})", true, true, false, 0, 0, 0},
        // A JSON boolean is not a text: it reads false.
        {R"({"enablePush": true, "showBadge": true})", false, false, false, 0, 0, 0},
        {R"({"dndStartTime": "8", "dndDuration": "60", "timeZone": "-5"})", false, false, true, 8, 60, -5},
        // Hours as numbers are not read; a zone text that is no number reads 0.
        {R"({"dndStartTime": 8, "dndDuration": 60, "timeZone": "x"})", false, false, true, 0, 0, 0},
        {R"({"dndStartTime": " 22h", "timeZone": "+14"})", false, false, true, 22, 0, 14},
    };
    for (const auto& c : cases) {
        const wan::PushSetting setting(parse(c.json));
        EXPECT_EQ(setting.enablePush, c.push) << c.json;
        EXPECT_EQ(setting.enablePushDnd, c.dnd) << c.json;
        EXPECT_EQ(setting.showBadge, c.badge) << c.json;
        EXPECT_EQ(setting.dndStartTime, c.start) << c.json;
        EXPECT_EQ(setting.dndDuration, c.duration) << c.json;
        EXPECT_EQ(setting.timeZone, c.zone) << c.json;
    }
}

TEST(PushSettingWrite, SendsDndValuesOnlyWhileDndIsOn) {
    auto off = written(std::make_shared<wan::PushSetting>(settingsRow(true, false, true, 7, 60, 0)));
    EXPECT_EQ(keysOf(off), (std::vector<std::string>{"enablePush", "enablePushDnd", "showBadge"}));
    EXPECT_TRUE(off["enablePush"].bool_value());
    EXPECT_TRUE(off["enablePushDnd"].is_bool());

    auto on = written(std::make_shared<wan::PushSetting>(settingsRow(false, true, false, 7, 90, 0)));
    EXPECT_EQ(keysOf(on), (std::vector<std::string>{"dndDuration", "dndStartTime", "enablePush", "enablePushDnd",
                                                    "showBadge", "timeZone"}));
    EXPECT_EQ(on["dndStartTime"].int_value(), 15);
    EXPECT_EQ(on["dndDuration"].int_value(), 90);
    EXPECT_EQ(on["timeZone"].int_value(), 0);
}

TEST(PushSettingWrite, SendsTheStartHourInTheServicesZone) {
    const std::pair<std::pair<int64_t, int32_t>, int64_t> cases[] = {
        {{22, 8}, 22}, {{0, 8}, 0}, {{1, -5}, 14}, {{23, 14}, 17}, {{7, 0}, 15}, {{0, -12}, 20},
    };
    for (const auto& [in, expected] : cases) {
        auto json = written(std::make_shared<wan::PushSetting>(settingsRow(true, true, true, in.first, 30, in.second)));
        EXPECT_EQ(json["dndStartTime"].int_value(), expected) << in.first << " at " << in.second;
    }
}

TEST(DndHour, ComesBackToTheLocalHourForEveryZoneAndHour) {
    for (const int32_t zone : {-12, -5, 0, 5, 8, 13, 14}) {
        for (int64_t hour = 0; hour < 24; ++hour) {
            const int64_t service = wan::LocalDndHourToService(hour, zone);
            EXPECT_GE(service, 0);
            EXPECT_LT(service, 24);
            EXPECT_EQ(wan::ServiceDndHourToLocal(service, zone), hour) << hour << " at " << zone;
            EXPECT_EQ(wan::LocalDndHourToService(wan::ServiceDndHourToLocal(hour, zone), zone), hour);
        }
    }
}

TEST(DndHour, TheServicesReferenceZoneIsASetting) {
    ASSERT_EQ(wan::ServiceDndReferenceOffset(), 8);
    wan::SetServiceDndReferenceOffset(0);
    EXPECT_EQ(wan::LocalDndHourToService(7, 0), 7);
    EXPECT_EQ(wan::LocalDndHourToService(7, 2), 5);
    wan::SetServiceDndReferenceOffset(8);
    EXPECT_EQ(wan::LocalDndHourToService(7, 0), 15);
}

TEST(FolderSettingRead, TakesTheTypeAsNumberOrTextAndTheFlagAsText) {
    struct Case {
        const char* json;
        const char* id;
        int32_t type;
        bool push;
    };
    const Case cases[] = {
        {R"({"folderId": "f1", "folderType": 7, "folderSet": {"shouldPush": "1"}})", "f1", 7, true},
        {R"({"folderId": "f2", "folderType": "7", "folderSet": {"shouldPush": "true"}})", "f2", 7, true},
        {R"({"folderId": "f3", "folderType": "x", "folderSet": {"shouldPush": "false"}})", "f3", 0, false},
        {R"({"folderId": 4})", "", 0, false},
        {R"({"folderId": "f5", "folderSet": {"shouldPush": true}})", "f5", 0, false},
    };
    for (const auto& c : cases) {
        const wan::FolderSetting setting(parse(c.json));
        EXPECT_EQ(setting.folderId, c.id) << c.json;
        EXPECT_EQ(setting.folderType, c.type) << c.json;
        EXPECT_EQ(setting.shouldPush, c.push) << c.json;
    }
}

TEST(FolderSettingWrite, SendsTheServicesTypeAndTheFlagAsAnObject) {
    auto folder = std::make_shared<wan::MutableFolder>();
    folder->setFolderID("inbox-1");
    folder->setType(wan::kLocalFolderInbox);
    folder->setShouldPush(true);
    auto json = written(std::make_shared<wan::FolderSetting>(folder));
    EXPECT_EQ(json["folderId"].string_value(), "inbox-1");
    EXPECT_EQ(json["folderType"].int_value(), wan::ServerFolderTypeFromLocalType(wan::kLocalFolderInbox));
    EXPECT_TRUE(json["folderSet"]["shouldPush"].bool_value());

    folder->setType(wan::kLocalFolderSavedSearch);
    folder->setShouldPush(false);
    json = written(std::make_shared<wan::FolderSetting>(folder));
    EXPECT_EQ(json["folderType"].int_value(), wan::ServerFolderTypeFromLocalType(wan::kLocalFolderSavedSearch));
    EXPECT_TRUE(json["folderSet"]["shouldPush"].is_bool());
    EXPECT_FALSE(json["folderSet"]["shouldPush"].bool_value());
}

TEST(PushSubscription, NamesIncrementAndEveryFolderRecordInOrder) {
    std::vector<std::shared_ptr<wan::ISerializable>> folders = {
        std::make_shared<wan::SubscribeFolder>("11", 1),
        std::make_shared<wan::SubscribeFolder>("0", 9),
    };
    auto request = std::make_shared<wan::ApiPushRequest>(folders, wan::ApiPushRequest::kFlagIncrement);
    auto json = written(request);
    EXPECT_EQ(json["type"].string_value(), "increment");
    ASSERT_EQ(json["syncFolders"].array_items().size(), 2u);
    EXPECT_EQ(json["syncFolders"][0]["folderId"].string_value(), "11");
    EXPECT_EQ(json["syncFolders"][0]["folderType"].int_value(), 1);
    EXPECT_EQ(json["syncFolders"][1].dump(), R"({"folderId": "0", "folderType": 9})");
    // No key of the base request: the subscription carries no "fp".
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"syncFolders", "type"}));

    auto none = written(std::make_shared<wan::ApiPushRequest>(std::vector<std::shared_ptr<wan::ISerializable>>{}, 3));
    EXPECT_EQ(none["type"].string_value(), "increment,newmail");
    EXPECT_TRUE(none["syncFolders"].is_array());
    EXPECT_TRUE(none["syncFolders"].array_items().empty());
    EXPECT_TRUE(written(std::make_shared<wan::ApiPushRequest>(folders, 0))["type"].is_null());
}

TEST(PushPayload, CarriesTheMailsItemIdAndSenderInItsBody) {
    wan::PushPayload payload("ana@example.com", 3);
    payload.Build("Subject", "Brief", "", "123");
    const json11::Json json(payload.object);
    EXPECT_EQ(json["MsgBody"].string_value(), "0|0|123|");
    EXPECT_EQ(json["MsgType"].int_value(), 3);
    EXPECT_EQ(json["Email"].string_value(), "ana@example.com");
    EXPECT_EQ(json["aps"]["alert"]["title"].string_value(), "Subject");
    EXPECT_EQ(json["aps"]["alert"]["body"].string_value(), "Brief");
    EXPECT_EQ(json["aps"]["badge"].int_value(), 1);
    payload.Build("S", "B", "bob@example.com", "9");
    EXPECT_EQ(json11::Json(payload.object)["MsgBody"].string_value(), "0|0|9|bob@example.com");
}

}  // namespace
