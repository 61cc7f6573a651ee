// How a signature item of the service reads: its tags, its date in
// milliseconds (a number or a decimal text; any other text reads 0) and the
// preview tag that makes the item one to skip.
#include "src/mail_common/signature/signature_sync_entity.h"

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace {

using json11::Json;

TEST(SignatureItem, ReadsTagsDatesAndSkipsPreviewItems) {
    const struct {
        const char* what;
        Json::object item;
        bool skipped;
        int32_t tagType;
        int64_t date;
    } cases[] = {
        {"both tags", {{"tags", Json::array{"TagsignatureIdForNew", "TagsignatureIdForResponse"}}}, false, 3, 0},
        {"replies only", {{"tags", Json::array{"other", "TagsignatureIdForResponse"}}}, false, 2, 0},
        {"date as a number", {{"date", 1700000000123.0}}, false, 0, 1700000000},
        {"date as a decimal text", {{"date", "1700000000999"}}, false, 0, 1700000000},
        {"date as other text", {{"date", "yesterday"}}, false, 0, 0},
        {"date with trailing text", {{"date", "1700000000000ms"}}, false, 0, 0},
        {"preview item", {{"tags", Json::array{"TagsignatureIdForNew", "x-nimbra-mail-preview"}}}, true, 0, 0},
    };
    for (const auto& c : cases) {
        Json::object item = c.item;
        item["itemId"] = "sig-9";
        item["signatureTitle"] = "Title";
        item["bodyHTML"] = "<b>hi</b>";
        wan::SignatureSyncEntity entity;
        entity.ParseItem(Json(item));
        if (c.skipped) {
            EXPECT_FALSE(entity.row()) << c.what;
            continue;
        }
        ASSERT_TRUE(entity.row()) << c.what;
        EXPECT_EQ(entity.row()->tagType(), c.tagType) << c.what;
        EXPECT_EQ(entity.row()->date(), c.date) << c.what;
        EXPECT_EQ(entity.row()->itemID(), "sig-9") << c.what;
        EXPECT_EQ(entity.row()->title(), "Title") << c.what;
        EXPECT_EQ(entity.row()->signature(), "<b>hi</b>") << c.what;
        EXPECT_FALSE(entity.row()->isLocal()) << c.what;
    }
}

}  // namespace
