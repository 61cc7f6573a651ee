// The folder-list answer: only an object "data" with a numeric "syncType"
// and a "folders" array (empty or not), and a key when it asks to go on, is
// a usable folder list; its values are read as given.
#include <gtest/gtest.h>

#include "src/mail_common/requests/api_folder_sync_request.h"

namespace {

TEST(ApiFolderSyncResponse, OnlyADataObjectWithANumericSyncTypeAndAFolderListIsUsable) {
    const struct {
        const char* answer;
        bool usable;
    } cases[] = {
        {R"({"resultCode":200,"data":{"syncKey":"k","syncType":0,"folders":[]}})", true},
        {R"({"resultCode":200,"data":{"syncKey":"k","syncType":1}})", false},
        {R"({"resultCode":200,"data":{"syncKey":"k","syncType":0,"folders":"none"}})", false},
        {R"({"resultCode":200,"data":{"syncType":1,"shouldContinue":true,"folders":[]}})", false},
        {R"({"resultCode":200,"data":{"syncType":1,"folders":[]}})", true},
        {R"({"resultCode":200,"data":{}})", false},
        {R"({"resultCode":200,"data":null})", false},
        {R"({"resultCode":200})", false},
        {R"({"resultCode":200,"data":"text"})", false},
        {R"({"resultCode":200,"data":{"syncKey":"k","folders":[]}})", false},
        {R"({"resultCode":200,"data":{"syncType":"0"}})", false},
        {R"({"resultCode":200,"data":{"syncType":null}})", false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto json = json11::Json::parse(c.answer, error);
        ASSERT_TRUE(error.empty()) << c.answer;
        EXPECT_EQ(wan::ApiFolderSyncResponse(json).usable(), c.usable) << c.answer;
    }

    std::string error;
    const wan::ApiFolderSyncResponse full(json11::Json::parse(
        R"({"resultCode":200,"data":{"syncKey":"1:7","syncType":2,"shouldContinue":true,"folders":[{"folderId":"a"},{"folderId":"b"}]}})",
        error));
    EXPECT_EQ(full.syncKey, "1:7");
    EXPECT_EQ(full.syncType, 2);
    EXPECT_TRUE(full.shouldContinue);
    ASSERT_EQ(full.folders.size(), 2u);
    EXPECT_EQ(full.folders[1]["folderId"].string_value(), "b");
}

}  // namespace
