// Sharing writes the shared tag and the people into the row (as JSON
// arrays); ending it clears both. The server search stores its page.
#include <gtest/gtest.h>

#include "netdisk/task/load_files_task.h"
#include "netdisk/task/share_search_tasks.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

// Starts with one file that is known on both sides: added to the service's tree, then listed into
// the local table. The same id finds it in both places.
class ShareSearch : public ::testing::Test {
protected:
    void SetUp() override {
        id = w.drive([](auto& drive, auto& tree) { return drive.add(tree, "/#user/", "report.pdf", false, "r"); });
        auto list = std::make_shared<wan::LoadFilesTask>(wan::SDKContext::sharedInstance(), w.account, "", "/#user/",
                                                         w.aliases, w.cache, false, false, 0);
        ASSERT_EQ(w.run(list).successes, 1);
    }
    DriveWorld w;
    std::string id;
};

TEST_F(ShareSearch, SharingTagsTheRowAndEndingItClearsTheTag) {
    const std::vector<std::string> people = {"bo@example.com", "cy@example.com"};
    // The last argument chooses the direction: false shares with the people given, true ends the
    // sharing.
    auto share =
        std::make_shared<wan::ShareUpdateTask>(wan::SDKContext::sharedInstance(), w.account, people, id, "", 0, false);
    ASSERT_EQ(w.run(share).successes, 1);
    // Both columns are joined into one string, so a single comparison covers them: the tag array
    // ["10"] followed directly by the array of addresses.
    EXPECT_EQ(
        w.column("SELECT CAST(tags AS TEXT) || CAST(shareList AS TEXT) FROM OpenFile WHERE itemId = '" + id + "'"),
        (std::vector<std::string>{"[\"10\"][\"bo@example.com\", \"cy@example.com\"]"}));
    // The service's own list is checked too, as a right local row alone would not prove that the
    // request took effect.
    EXPECT_EQ(w.drive([&](auto&, auto& tree) { return tree.items.at(id).shareList; }), people);
    const auto sent = w.world.service.requestsTo("api", "v2/cj/MMS2/AppendShareTo").back();
    std::string error;
    const auto data = json11::Json::parse(*sent.param("data"), error);
    EXPECT_EQ(data["shareObject"]["netDiskShareObject"]["itemId"].string_value(), id);
    EXPECT_EQ(data["shareTo"][1]["emailAddr"].string_value(), "cy@example.com");

    // Only the first of the two people is named, yet both arrays in the row end up empty: ending a
    // share clears the row's whole list, not just the named address.
    auto cancel = std::make_shared<wan::ShareUpdateTask>(wan::SDKContext::sharedInstance(), w.account,
                                                         std::vector<std::string>{"bo@example.com"}, id, "", 0, true);
    ASSERT_EQ(w.run(cancel).successes, 1);
    EXPECT_EQ(
        w.column("SELECT CAST(tags AS TEXT) || CAST(shareList AS TEXT) FROM OpenFile WHERE itemId = '" + id + "'"),
        (std::vector<std::string>{"[][]"}));
}

TEST_F(ShareSearch, TheServerSearchReusesKnownRowsAndStoresNewOnes) {
    // Added after the listing in SetUp, so "report-old.pdf" has no local row until the search
    // stores one.
    w.drive([](auto& drive, auto& tree) {
        const std::string deep = drive.add(tree, "/#user/", "deep", true);
        drive.add(tree, deep, "report-old.pdf", false, "o");
    });
    auto search =
        std::make_shared<wan::SearchFilesTask>(wan::SDKContext::sharedInstance(), w.account, "", "report", 0, 50);
    ASSERT_EQ(w.run(search).successes, 1);
    ASSERT_EQ(search->results.size(), 2u);
    // The known file is among the two results. A count of 1 shows that its row was used again and
    // not inserted a second time.
    EXPECT_EQ(w.column("SELECT COUNT(*) FROM OpenFile WHERE itemId = '" + id + "'"), (std::vector<std::string>{"1"}));
    auto found = w.row("name = 'report-old.pdf'");
    ASSERT_TRUE(found);
    // The folder "deep" was not listed before, so the row's path has to come from the search
    // itself.
    EXPECT_EQ(found->dir(), "/#user/deep/");
    EXPECT_EQ(found->status(), 1);
}

}  // namespace
}  // namespace netdisktest
