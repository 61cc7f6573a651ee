// Where a mail body finds its inline images: the local file once it is on
// disk (and complete, unless the body is a draft's own), else the service's
// address of the file, which never carries the account's token.
#include "presenters/attachment/mail_body_processor_imp.h"
#include "tests/presenters/attachment/attachments_presenter_world.h"

namespace presentertest {
namespace {

// Builds attachment rows with a chosen file state, status and parent, passes them to the body
// processor and checks the source that comes back for each inline image. The image helper makes a
// row and, on request, its file; resolve calls the shared processor with a fixed owner address,
// which the tests expect to find again in the service address. The world's folder lives as long as
// the fixture, so a file written for one row stays on disk for later rows of the same test.
class InlineImages : public ::testing::Test {
protected:
    // The row gets its local URL whether or not the file is written, so onDisk false gives a row
    // that points at a missing file. Content id, attachment id and file name all derive from cid:
    // "away" gives "att-away" and "away.png".
    std::shared_ptr<wan::MutableAttachment> image(const std::string& cid, bool onDisk, int32_t status,
                                                  bool isInline = true, int32_t parentType = 0) {
        auto row = std::make_shared<wan::MutableAttachment>();
        const std::string path = world.world.folder.file("images/" + cid + ".png");
        if (onDisk) writeFile(path, "png");
        row->setLocalURL(zorvel::StringUtils::URLFromFilePath(path));
        row->setContentID(cid);
        row->setAttachmentID("att-" + cid);
        row->setFileNameInServer(cid + ".png");
        row->setDownloadStatus(status);
        row->setIsInline(isInline);
        row->setParentType(parentType);
        return row;
    }
    std::vector<zorvel_gen::InlineImageSource> resolve(const std::vector<std::shared_ptr<wan::Attachment>>& rows,
                                                       const std::string& hostItemId) {
        return zorvel_gen::RichBodyProcessor::GetInstance()->GetInlineImageSource(world.account, hostItemId,
                                                                                 "owner@example.com", rows);
    }

    AttachmentWorld world;
};

// With host "mail-1" a file on disk is used at status 2 but not at status 1; with an empty host it
// is used at 0 and 1 as well. A missing file leads to the service address even at status 2.
TEST_F(InlineImages, ALocalFileIsUsedWhenCompleteOrWhenTheBodyHasNoHostItem) {
    const struct {
        bool onDisk;
        int32_t status;
        const char* host;
        bool local;
    } cases[] = {
        {true, 2, "mail-1", true}, {true, 1, "mail-1", false}, {true, 1, "", true},
        {false, 2, "mail-1", false}, {false, 2, "", false},    {true, 0, "", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs its own cid, because a file written for an earlier case would make a
        // later "not on disk" case find one. As n is raised here, a failure message shows the
        // case's index plus one.
        auto row = image("c" + std::to_string(n++), c.onDisk, c.status);
        const auto sources = resolve({row}, c.host);
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].cid, "cid:" + row->contentID());
        EXPECT_EQ(sources[0].download, c.local) << n;
        if (c.local) {
            EXPECT_EQ(sources[0].src, row->localURL()) << n;
        } else {
            EXPECT_NE(sources[0].src.find("/v1/attachment?data="), std::string::npos) << sources[0].src;
        }
    }
}

TEST_F(InlineImages, TheServiceAddressNamesTheFileAndItsParentButNoToken) {
    const std::string token = world.account->accessToken();
    // An empty token would be found at position 0 of any address, so the search for it below needs
    // a real one.
    ASSERT_FALSE(token.empty());
    const struct {
        int32_t parentType;
        const char* fileType;
    } cases[] = {{0, "0"}, {1, "3"}, {2, "2"}, {7, "0"}};
    // Parent types 0, 1 and 2 become file types "0", "3" and "2"; 7 shows that a type outside
    // these falls back to "0".
    for (const auto& c : cases) {
        auto row = image("away", false, 0, true, c.parentType);
        const auto sources = resolve({row}, "mail-9");
        ASSERT_EQ(sources.size(), 1u);
        const std::string address = zorvel::StringUtils::url_decode(sources[0].src);
        const auto start = address.find("data=");
        ASSERT_NE(start, std::string::npos) << address;
        // Skips the five characters of "data=" and parses all that follows, so the JSON has to be
        // the last part of the address. Parsing without exceptions turns bad JSON into a discarded
        // value, which fails the comparison and prints the address.
        const auto data = nlohmann::json::parse(address.substr(start + 5), nullptr, false);
        EXPECT_EQ(data, (nlohmann::json{{"mailId", "mail-9"},
                                        {"fileId", "att-away"},
                                        {"fileName", "away.png"},
                                        {"fileType", c.fileType},
                                        {"ownerEmail", "owner@example.com"}}))
            << address;
        // The search runs on the decoded address, so a token hidden by URL escapes would be found
        // too.
        EXPECT_EQ(address.find(token), std::string::npos) << address;
        EXPECT_EQ(address.find("accesstoken"), std::string::npos) << address;
    }
}

TEST_F(InlineImages, OnlyInlineRowsGiveRecordsInListOrderDuplicatesIncluded) {
    EXPECT_TRUE(resolve({}, "mail-1").empty());
    // Rows one and three share a cid and differ in status, and row two is not inline, so two
    // records with the same cid are expected. The third row also shares the first one's path, so
    // its file does exist here; the checks look at the cids alone.
    const auto sources = resolve({image("one", true, 2), image("plain", true, 2, false), image("one", false, 0)},
                                 "mail-1");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].cid, "cid:one");
    EXPECT_EQ(sources[1].cid, "cid:one");
    EXPECT_EQ(zorvel_gen::RichBodyProcessor::GetInstance(), zorvel_gen::RichBodyProcessor::GetInstance());
}

}  // namespace
}  // namespace presentertest
