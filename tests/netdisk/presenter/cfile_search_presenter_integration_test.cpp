// Drive searches against the local test service: pages of 50, a repeated
// keyword within 4 s only refreshing the screen, and the keyword history
// kept in "history.data" (private to the user) from one presenter to the
// next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/util/clock.h"
#include "netdisk/presenter/cfile_search_presenter.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

class SearchScreen final : public zorvel_gen::CFileSearchResultInterface {
public:
    void onResultsUpdate() override { results++; }
    void onLoadHistory() override { histories++; }
    void onResultItemUpdate(int32_t) override {}
    void onSelectionUpdate(int32_t, int32_t) override {}
    int results = 0;
    int histories = 0;
};

class DriveSearch : public ::testing::Test {
protected:
    void SetUp() override {
        now = wan::NowSeconds();
        wan::SetNowSecondsSource([this] { return now; });
        user = w.world.root()->userCache()->GetUser(kEmail, false);
        ASSERT_TRUE(user);
        // The user's file cache outlives a test's world: a history an
        // earlier test stored is no part of this one.
        std::remove(historyFile().c_str());
        w.drive([&](auto& d, auto& tree) {
            for (int i = 0; i < 99; ++i) d.add(tree, "/#user/", "report" + std::to_string(100 + i), false, "x");
            d.add(tree, "/#user/", "a.txt", false, "x");
            d.add(tree, "/#user/", "b.txt", false, "x");
        });
    }
    void TearDown() override { wan::SetNowSecondsSource(nullptr); }
    size_t searches() { return w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskSearch").size(); }
    std::string historyFile() {
        return user->localCache("open_file")->GetCachePath("open_file_search", "history.data");
    }

    DriveWorld w;
    int64_t now = 0;
    std::shared_ptr<wan::User> user;
};

TEST_F(DriveSearch, PagesOfFiftyThenFortyNineAndAStillAskedNextPage) {
    auto search = zorvel_gen::CFileSearchResultUI::CreateInstance(user);
    auto screen = std::make_shared<SearchScreen>();
    search->AddInterface(screen);
    search->SearchByKeyword("report", {});
    search->SearchByKeyword("", {""});
    EXPECT_EQ(searches(), 0u);
    EXPECT_TRUE(search->searchHistory().empty());

    search->SearchByKeyword("report", {""});
    search->LoadMore();  // refused while the page is asked for
    ASSERT_TRUE(runMainUntil([&] { return !search->isLoading(); }));
    EXPECT_EQ(search->filesCount(), 50);
    EXPECT_TRUE(search->hasMore());
    search->LoadMore();
    ASSERT_TRUE(runMainUntil([&] { return !search->isLoading(); }));
    EXPECT_EQ(search->filesCount(), 99);
    EXPECT_FALSE(search->hasMore());
    search->LoadMore();
    ASSERT_TRUE(runMainUntil([&] { return !search->isLoading(); }));
    const auto asked = w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskSearch");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(asked[2].param("data").value_or("{}")).value("offset", -1), 99)
        << asked[2].param("data").value_or("");
    EXPECT_EQ(screen->results, 3);
}

TEST_F(DriveSearch, TheSameKeywordWithinFourSecondsOnlyRefreshesTheScreen) {
    auto search = zorvel_gen::CFileSearchResultUI::CreateInstance(user);
    auto screen = std::make_shared<SearchScreen>();
    search->AddInterface(screen);
    search->SearchByKeyword("a.txt", {""});
    ASSERT_TRUE(runMainUntil([&] { return !search->isLoading(); }));
    struct Case {
        int64_t after;
        size_t requests;
    };
    for (const Case c : {Case{3, 1}, Case{4, 2}}) {
        SCOPED_TRACE(c.after);
        const int shown = screen->results;
        now += c.after;
        search->SearchByKeyword("a.txt", {""});
        ASSERT_TRUE(runMainUntil([&] { return !search->isLoading(); }));
        EXPECT_EQ(searches(), c.requests);
        EXPECT_EQ(screen->results, shown + 1);
        EXPECT_EQ(search->filesCount(), 1);
    }
}

TEST_F(DriveSearch, TheHistoryIsStoredAtLeaveAndReadByTheNextPresenter) {
    auto search = zorvel_gen::CFileSearchResultUI::CreateInstance(user);
    for (const char* keyword : {"a", "b", "a"}) {
        search->SearchByKeyword(keyword, {""});
        ASSERT_TRUE(runMainUntil([&] { return !search->isLoading(); }));
    }
    search->Leave();
    std::stringstream content;
    content << std::ifstream(historyFile(), std::ios::binary).rdbuf();
    EXPECT_EQ(content.str(), "a,b");
    // The user's keywords are theirs alone, whatever the process's umask.
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(historyFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Empty pieces are dropped; a keyword with a comma comes back as two.
    std::ofstream(historyFile(), std::ios::binary | std::ios::trunc) << ",x,,a,b,";
    auto next = zorvel_gen::CFileSearchResultUI::CreateInstance(user);
    auto screen = std::make_shared<SearchScreen>();
    next->AddInterface(screen);
    EXPECT_EQ(next->searchHistory(), (std::vector<std::string>{"x", "a", "b"}));
    EXPECT_EQ(screen->histories, 1);
    next->ClearHistory();
    next->Leave();
    EXPECT_FALSE(std::filesystem::exists(historyFile()));
}

// The drive's queue runs five tasks at once: with five searches held at the
// service, the presenter's next search waits in the queue, and a search that
// supersedes it must take it out there, not let it run first.
TEST_F(DriveSearch, ASupersededSearchIsCancelledBeforeItRuns) {
    auto service = std::dynamic_pointer_cast<wan::CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user));
    ASSERT_TRUE(service);
    auto stalled = quenrak::testservice::faults::stall();
    stalled.sticky = true;
    w.world.service.script("api", "v2/cj/MMS2/NetDiskSearch", stalled);
    for (int i = 0; i < 5; ++i) service->SearchFiles("", "busy" + std::to_string(i), 0, 50, nullptr);
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.service.waitForInFlight("api", "v2/cj/MMS2/NetDiskSearch", 5, std::chrono::milliseconds(0));
    }));

    auto search = zorvel_gen::CFileSearchResultUI::CreateInstance(user);
    search->SearchByKeyword("report", {""});
    search->SearchByKeyword("a.txt", {""});
    w.world.service.clearScripts("api", "v2/cj/MMS2/NetDiskSearch");
    w.world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return !search->isLoading(); }));
    EXPECT_EQ(search->filesCount(), 1);

    std::vector<std::string> keywords;
    for (const auto& asked : w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskSearch")) {
        keywords.push_back(nlohmann::json::parse(asked.param("data").value_or("{}")).value("keyword", ""));
    }
    EXPECT_EQ(std::count(keywords.begin(), keywords.end(), "report"), 0) << ::testing::PrintToString(keywords);
    EXPECT_EQ(std::count(keywords.begin(), keywords.end(), "a.txt"), 1) << ::testing::PrintToString(keywords);

    // A search left on the screen's way out is taken out of the queue too.
    w.world.service.script("api", "v2/cj/MMS2/NetDiskSearch", stalled);
    for (int i = 0; i < 5; ++i) service->SearchFiles("", "busy" + std::to_string(i), 0, 50, nullptr);
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.service.waitForInFlight("api", "v2/cj/MMS2/NetDiskSearch", 5, std::chrono::milliseconds(0));
    }));
    now += 10;
    search->SearchByKeyword("b.txt", {""});
    search->Leave();
    w.world.service.clearScripts("api", "v2/cj/MMS2/NetDiskSearch");
    w.world.service.releaseStalled();
    auto probe = zorvel_gen::CFileSearchResultUI::CreateInstance(user);
    probe->SearchByKeyword("report", {""});
    ASSERT_TRUE(runMainUntil([&] { return !probe->isLoading(); }));
    for (const auto& asked : w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskSearch")) {
        EXPECT_NE(nlohmann::json::parse(asked.param("data").value_or("{}")).value("keyword", ""), "b.txt");
    }
}

}  // namespace
}  // namespace netdisktest
