// The per-parent records of the item-sync requests and answers: which keys a
// request entry writes, and how an answer's result reads missing keys.
#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_params.h"

namespace {

json11::Json written(const std::shared_ptr<wan::ISerializable>& record) { return wan::JSONSerializer::ToJson(record); }

std::vector<std::string> keysOf(const json11::Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.object_items()) keys.push_back(key);
    return keys;
}

TEST(SyncParams, AFolderEntryWritesOnlyWhatIsSet) {
    auto bare = std::make_shared<wan::SyncV1Param>("", "", "", "", 12, 0, 20, 0, 0, 0, false, false, true);
    EXPECT_EQ(keysOf(written(bare)), (std::vector<std::string>{"filterType", "folderType", "windowSize"}));

    auto full = std::make_shared<wan::SyncV1Param>("1:4", "f1", "m9", "rw", 12, 9, 50, 3, 200, 7, true, true, false);
    const auto json = written(full);
    EXPECT_EQ(json.dump(),
              R"({"filterType": 9, "folderAcl": "rw", "folderId": "f1", "folderType": 12, "getSentStatus": 1, )"
              R"("getUnreadCount": 1, "initTotal": 7, "oldestItemId": "m9", "summarySize": 200, "support": 3, )"
              R"("syncKey": "1:4", "windowSize": 50})");
}

TEST(SyncParams, ASpaceEntryWritesItsWindowButNeverAnUnsetOffset) {
    auto bare = std::make_shared<wan::SyncV2Param>("", 3, "", "note");
    EXPECT_EQ(written(bare).dump(), R"({"dataScope": 3, "windowSize": 20})");

    auto full = std::make_shared<wan::SyncV2Param>("s1", 11, "scope", "note");
    full->SetSyncKey("2:0");
    full->SetLoadMoreId("older");
    full->SetWindowOffser(0);
    full->QueryParam()["q"] = "v";
    full->SetExtra("local", "kept");
    full->SetMore(true);
    EXPECT_EQ(written(full).dump(),
              R"({"dataScope": 11, "loadMoreId": "older", "queryParam": {"q": "v"}, "scopeId": "scope", )"
              R"("spaceId": "s1", "syncKey": "2:0", "windowOffser": 0, "windowSize": 20})");
    EXPECT_EQ(full->GetExtra("local"), "kept");
}

TEST(SyncParams, AFolderResultReadsMissingKeysAsEmpty) {
    struct Case {
        const char* answer;
        int32_t unread;
    };
    // Only a missing or null count reads as "not told" (-1); a count of
    // another kind reads as 0, like every other mistyped number.
    for (const Case& c : {Case{R"({"unreadCount": null})", -1}, Case{R"({"unreadCount": 0})", 0},
                          Case{R"({})", -1}, Case{R"({"unreadCount": 5})", 5}, Case{R"({"unreadCount": "5"})", 0},
                          Case{R"({"unreadCount": true})", 0}, Case{R"({"unreadCount": [3]})", 0}}) {
        std::string error;
        wan::SyncV1Result result(json11::Json::parse(c.answer, error));
        EXPECT_EQ(result.unreadCount, c.unread) << c.answer;
        EXPECT_TRUE(result.syncKey.empty());
        EXPECT_TRUE(result.errorCode.empty());
        EXPECT_TRUE(result.items.empty());
        EXPECT_FALSE(result.more);
        EXPECT_FALSE(result.forceFullSync);
    }
}

TEST(SyncParams, AnswersWithoutTheirListGiveNoResults) {
    std::string error;
    for (const char* answer : {R"({"resultCode": 200, "data": "text"})", R"({"resultCode": 200, "data": {}})",
                               R"({"resultCode": 200})", R"({"resultCode": 200, "data": {"folders": {}}})"}) {
        const auto json = json11::Json::parse(answer, error);
        EXPECT_TRUE(wan::ApiSyncItemV1Response(json, {}).results.empty()) << answer;
        EXPECT_TRUE(wan::ApiSyncItemV2Response(json, {}).results.empty()) << answer;
    }
    const auto two = json11::Json::parse(R"({"data": {"folders": [{"errorCode": "7"}, {"more": true}]}})", error);
    wan::ApiSyncItemV1Response response(two, {});
    ASSERT_EQ(response.results.size(), 2u);
    EXPECT_EQ(response.results[0]->errorCode, "7");
    EXPECT_TRUE(response.results[1]->more);
}

}  // namespace
