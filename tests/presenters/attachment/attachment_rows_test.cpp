// The texts an attachment row shows and the recipient tokens of the
// compose window.
#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "presenters/attachment/attachment_view_model_imp.h"
#include "presenters/attachment/attendee_token_imp.h"

namespace {

std::shared_ptr<wan::AttachmentViewModelImp> rowOf(const std::string& name, int64_t size,
                                                   std::shared_ptr<wan::Attachment> record = nullptr) {
    return std::make_shared<wan::AttachmentViewModelImp>("file:///tmp/a/" + name, "", name, size, std::move(record),
                                                         nullptr, "");
}

// Whole bytes, then two decimals of 1,024-units scaled in single
// precision: a size's low digits are gone before it is rounded.
TEST(AttachmentRowTexts, DisplaySizeSwitchesUnitAtEachPowerOf1024) {
    const struct {
        int64_t bytes;
        const char* shown;
    } cases[] = {
        {-5, "-5 B"},
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 kB"},
        {1536, "1.50 kB"},
        {335872, "328.00 kB"},
        {1048575, "1024.00 kB"},
        {1048576, "1.00 MB"},
        {52428800, "50.00 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {5368709120, "5.00 GB"},
        {4676145447LL, "4.36 GB"},
        // 289.125001 MB in double precision; the float holds 289.125.
        {303169548, "289.12 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(rowOf("f.bin", c.bytes)->displaySize(), c.shown) << c.bytes;
}

TEST(AttachmentRowTexts, ExtensionIsTheLastOfTwoOrMoreNonEmptyPieces) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a.tar.gz", "gz"}, {"report.PDF", "PDF"}, {"noext", ""}, {".profile", ""},
        {"name.", ""},      {"a..b", "b"},         {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rowOf(c.name, 1)->extension(), c.extension) << c.name;
}

TEST(AttachmentRowTexts, ContentIdOfAFileIsStableAndARecordsOwnWins) {
    const std::string url = zorvel::StringUtils::URLFromFilePath("/tmp/a dir/pic.png");
    const std::string generated = zorvel_gen::AttachmentViewModel::GenerateCIDFromURL(url);
    EXPECT_EQ(generated, "__nimbra_" + zorvel::StringUtils::md5("/tmp/a dir/pic.png"));
    auto fromFile = std::make_shared<wan::AttachmentViewModelImp>(url, "", "pic.png", 3, nullptr, nullptr, "");
    EXPECT_EQ(fromFile->contentId(), generated);

    auto record = std::make_shared<wan::MutableAttachment>();
    record->setContentID("saved-cid");
    fromFile->setDataModel(record);
    EXPECT_EQ(fromFile->contentId(), "saved-cid");
    // A record without a content id answers its empty one, not the file's.
    record->setContentID("");
    EXPECT_EQ(fromFile->contentId(), "");
}

TEST(AttachmentRowTexts, OnlyRowsWithABigAttachmentRecordAreBigAndCompleteOnceItHasAnId) {
    auto plain = rowOf("a.txt", 1);
    EXPECT_FALSE(plain->isBigAttachment());
    EXPECT_FALSE(plain->isBigAttachmentCompleted());
    auto record = std::make_shared<wan::MutableBigAttachment>();
    auto big = std::make_shared<wan::AttachmentViewModelImp>("", "", "big.iso", 9, nullptr, record, "");
    EXPECT_TRUE(big->isBigAttachment());
    EXPECT_FALSE(big->isBigAttachmentCompleted());
    record->setBigAttachmentID("drive-1");
    EXPECT_TRUE(big->isBigAttachmentCompleted());
}

TEST(RecipientTokens, KeepNameAndAddressAndFixValidityAtCreation) {
    const struct {
        const char* address;
        const char* name;
        bool check;
        bool valid;
    } cases[] = {
        {"bob@example.com", "Bob", true, true},
        {"bob@example.com", "", true, true},
        {"not an address", "Bob", true, false},
        {"", "", true, false},
        {"not an address", "Bob", false, true},
    };
    for (const auto& c : cases) {
        wan::AttendeeTokenImp token(c.address, c.name, c.check);
        EXPECT_EQ(token.email(), c.address);
        EXPECT_EQ(token.name(), c.name);
        EXPECT_EQ(token.displayString(), c.name);
        EXPECT_EQ(token.isValid(), c.valid) << c.address << " " << c.check;
        EXPECT_FALSE(token.isAppend());
        token.setIsAppend(true);
        EXPECT_TRUE(token.isAppend());
        EXPECT_EQ(token.isValid(), c.valid);
    }
    auto generated = zorvel_gen::AttendeeToken::GenerateAttendeeToken("not an address", "X");
    EXPECT_FALSE(generated->isValid());
}

}  // namespace
