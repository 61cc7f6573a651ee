// The share records of the sharing task: each reads back the JSON form it
// writes, and its JSON object value is that form.
#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "netdisk/task/share_search_tasks.h"

namespace {

TEST(ShareRecords, ReadBackTheFormTheyWrite) {
    struct Case {
        const char* text;
        // The union's item id, or null for a union without an object.
        const char* itemId;
        // The union's form once read back.
        const char* form;
    };
    const Case cases[] = {
        {R"({"netDiskShareObject": {"itemId": "nd-1"}})", "nd-1", R"({"netDiskShareObject": {"itemId": "nd-1"}})"},
        {R"({"netDiskShareObject": {}})", "", R"({"netDiskShareObject": {"itemId": ""}})"},
        {R"({"netDiskShareObject": {"itemId": 7}})", "", R"({"netDiskShareObject": {"itemId": ""}})"},
        {R"({"netDiskShareObject": "nd-1"})", nullptr, "{}"},
        {"{}", nullptr, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto json = json11::Json::parse(c.text, error);
        ASSERT_TRUE(error.empty()) << error;
        auto shared = wan::ShareObjectUnion::FromJson(json);
        ASSERT_TRUE(shared);
        if (c.itemId) {
            ASSERT_TRUE(shared->netDiskShareObject);
            EXPECT_EQ(shared->netDiskShareObject->itemId, c.itemId);
        } else {
            EXPECT_FALSE(shared->netDiskShareObject);
        }
        // The value and the written form are one.
        EXPECT_EQ(shared->ToJson().dump(), c.form);
        EXPECT_EQ(wan::JSONSerializer::ToJson(shared).dump(), c.form);
    }
    EXPECT_EQ(wan::NetDiskShareObject::FromJson(json11::Json::object{{"itemId", "x"}})->ToJson().dump(),
              R"({"itemId": "x"})");
}

}  // namespace
