// Paging the mail list against the local test service: the window widens
// over the stored mails first and asks the service only once they are all
// shown; a failed page keeps offering more; a list replaced while its page
// is on the way hears nothing of it.
#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/presenters/session_list/session_list_world.h"

namespace {

using sessionlistworld::ListWorld;
namespace faults = quenrak::testservice::faults;

class SessionListPagingTest : public ::testing::Test {
protected:
    // 200 inbox mails on the service, the newest 120 stored, shown as
    // single mails through their first window.
    SessionListPagingTest() {
        const auto ids = lw.fill("1", 200, "m");
        // As if only the newest 120 had been synced: the older 80 are not
        // stored, and the folder pages on from the oldest stored one.
        lw.w.world.exec("DELETE FROM Mail WHERE sendDate < " + std::to_string(1700000000 + 80 * 60));
        lw.w.world.exec("UPDATE Folder SET oldestItemID = '" + ids[80] + "', hasMore = 1 WHERE folderID = '1'");
        stored = lw.w.world.value("SELECT COUNT(*) FROM Mail");
        lw.presenter->SessionDisplayModeChanged(1);
        lw.presenter->ChangeFolder(lw.folder("1"));
        EXPECT_TRUE(lw.waitFor("HasMoreChanged:", 3)) << "the mode change, the folder and its first window";
        lw.settle();
    }
    size_t requests() { return lw.w.world.world.service.requests().size(); }
    // Asks for more and waits for the answer; the answer's text.
    std::string loadMore() {
        const size_t before = lw.screen->journal.count("LoadMoreFinished:");
        lw.presenter->LoadMore();
        EXPECT_TRUE(lw.waitFor("LoadMoreFinished:", before + 1));
        lw.settle();
        const auto answers = lw.screen->journal.starting("LoadMoreFinished:");
        return answers.empty() ? std::string() : answers.back();
    }
    void failPages() {
        for (const char* path : {"v1/items/sync", "v1/items/search"}) {
            lw.w.world.world.service.script("api", path, faults::sticky(faults::serverError()));
        }
    }

    ListWorld lw;
    std::string stored;
};

TEST_F(SessionListPagingTest, StoredMailsWidenTheWindowBeforeTheServiceIsAsked) {
    ASSERT_EQ(stored, "120");
    ASSERT_EQ(lw.rows(), 50u);
    const size_t before = requests();
    EXPECT_EQ(loadMore(), "LoadMoreFinished:1");
    EXPECT_EQ(lw.rows(), 100u);
    loadMore();
    EXPECT_EQ(lw.rows(), 120u);
    EXPECT_EQ(requests(), before) << "two pages from the database, no request";
    EXPECT_FALSE(lw.presenter->listHolder()->dbHasMore());

    // The service pages by its own window; the answer then follows the
    // folder row it left (here: nothing older remains).
    EXPECT_EQ(loadMore(), "LoadMoreFinished:0");
    EXPECT_GT(requests(), before);
    const int fetched = std::stoi(lw.w.world.value("SELECT COUNT(*) FROM Mail")) - 120;
    EXPECT_EQ(fetched, 80) << "the older mails were stored";
    // The stored page reaches the list through the database's change notice,
    // which may come after the page's answer.
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return lw.rows() == 120u + fetched; })) << "and shown: " << lw.rows();
    EXPECT_FALSE(lw.screen->journal.offMain());
}

TEST_F(SessionListPagingTest, AFailedPageStillOffersMore) {
    loadMore();
    loadMore();
    ASSERT_FALSE(lw.presenter->listHolder()->dbHasMore());
    failPages();
    EXPECT_EQ(loadMore(), "LoadMoreFinished:1");
    EXPECT_EQ(lw.rows(), 120u);
    EXPECT_FALSE(lw.presenter->listHolder()->dbHasMore()) << "the flags stay";
    lw.w.world.world.service.clearAllScripts();
    loadMore();
    // As above, the stored page may reach the list after the page's answer.
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return lw.rows() > 120u; }))
        << "the next call asks the service again: " << lw.rows();
}

TEST_F(SessionListPagingTest, ReplacingTheListWhileItsPageIsOnTheWayCancelsIt) {
    loadMore();
    loadMore();
    const size_t answers = lw.screen->journal.count("LoadMoreFinished:");
    for (const char* path : {"v1/items/sync", "v1/items/search"}) {
        lw.w.world.world.service.script("api", path, faults::sticky(faults::delay(std::chrono::milliseconds(800))));
    }
    lw.presenter->LoadMore();
    std::weak_ptr<wan::SessionListHolder> old = lw.presenter->listHolder();
    // The same folder again: its cached list under a new pager.
    lw.presenter->ChangeFolder(lw.folder("1"));
    EXPECT_TRUE(old.expired()) << "the old pager is gone with its list";
    EXPECT_FALSE(quenrak::test::runMainUntil(
        [&] { return lw.screen->journal.count("LoadMoreFinished:") > answers; }, std::chrono::milliseconds(2500)));
    lw.w.world.world.service.clearAllScripts();
    lw.settle();
    EXPECT_EQ(lw.screen->journal.count("LoadMoreFinished:"), answers);
}

// The list is made before the first sync says the server holds older mail:
// once the stored pages are shown it has reached the end, until the folder's
// row says more exists; then the footer is told, and asking reaches the
// service.
TEST_F(SessionListPagingTest, AListThatReachedItsEndOffersMoreOnceTheFolderRowSaysSo) {
    lw.w.world.exec("UPDATE Folder SET hasMore = 0, syncKey = 'k1', mailCountInServer = 200 WHERE folderID = '1'");
    loadMore();
    EXPECT_EQ(loadMore(), "LoadMoreFinished:0");
    ASSERT_EQ(lw.rows(), 120u);
    ASSERT_FALSE(lw.presenter->hasMore());
    const size_t offers = lw.screen->journal.count("HasMoreChanged:1");

    lw.w.world.exec("UPDATE Folder SET hasMore = 1 WHERE folderID = '1'");
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return lw.screen->journal.count("HasMoreChanged:1") > offers; }))
        << "the changed row reaches the list's footer";
    EXPECT_TRUE(lw.presenter->hasMore());
    const size_t before = requests();
    loadMore();
    EXPECT_GT(requests(), before);
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return lw.rows() > 120u; })) << lw.rows();

    // A row change that leaves the answer alone tells nobody.
    const size_t told = lw.screen->journal.count("HasMoreChanged:");
    lw.w.world.exec("UPDATE Folder SET name = 'Inbox again' WHERE folderID = '1'");
    lw.settle();
    EXPECT_EQ(lw.screen->journal.count("HasMoreChanged:"), told);
}

// A pager with nothing to ask still answers its caller, once.
TEST(SessionListHolderAnswers, APagerWithoutFolderTagOrListAnswersNoMoreOnce) {
    ListWorld lw;
    using MailModel = wan::SessionListHolder::MailModel;
    auto lonely = std::make_shared<wan::SessionListHolder>(lw.w.world.account, std::shared_ptr<wan::Folder>(),
                                                           std::shared_ptr<MailModel>(), 0);
    std::vector<bool> heard;
    lonely->loadMoreFromNetwork([&](bool more) { heard.push_back(more); });
    lonely->LoadMore([&](bool more) { heard.push_back(more); });
    lonely->loadMoreFromDB([&](bool more) { heard.push_back(more); });
    lw.settle();
    EXPECT_EQ(heard, (std::vector<bool>{false, false, false}));
}

}  // namespace
