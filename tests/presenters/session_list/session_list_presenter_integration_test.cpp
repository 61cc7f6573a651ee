// The mail list presenter over a synced database and the real mail module:
// what the screen hears when a folder is shown and in what order, which
// folders list conversations and which single mails, the list caches, the
// sort kinds on the shown proxy, and a deleted folder's lists.
#include <gtest/gtest.h>

#include "presenters/search/session_search_controller.h"
#include "presenters/zorvel_gen/mail_application.h"
#include "tests/presenters/session_list/session_list_world.h"

namespace {

using sessionlistworld::ListWorld;
using sessionlistworld::ResetCounter;
using SessionModel = wan::SessionListPresenter::SessionModel;
using MailModel = wan::SessionListPresenter::MailModel;

// Each test gets a fresh ListWorld, which puts a recording monitor into the shared platform holder
// and creates the presenter over a recording screen; its destructor drops the presenter, drains
// main and restores the saved monitor. Tests call the presenter directly, wait for journal entries
// to learn that asynchronous work has arrived, and call settle() before exact counts so that a
// late, unwanted callback would be seen.
class SessionListPresenterTest : public ::testing::Test {
protected:
    ListWorld lw;
};

TEST_F(SessionListPresenterTest, TheInboxIsAnnouncedThenShownOnMainAfterItsFirstWindow) {
    lw.fill("1", 30, "in");
    EXPECT_TRUE(lw.screen->journal.all().empty()) << "creating the presenter calls nothing";
    lw.presenter->ChangeFolder(lw.folder("1"));
    // These entries exist as soon as ChangeFolder returns. Nothing has run main yet, so anything
    // the first window reports must come after them.
    EXPECT_EQ(presenterworld::joined(lw.screen->journal.all()), "ShowLoading:,SQLModelChanged,HasMoreChanged:1")
        << "synchronously, in this order";
    // The first HasMoreChanged came with ChangeFolder itself, so the second one marks the arrival
    // of the window.
    ASSERT_TRUE(lw.waitFor("HasMoreChanged:", 2));
    EXPECT_EQ(presenterworld::joined(lw.screen->journal.all()),
              "ShowLoading:,SQLModelChanged,HasMoreChanged:1,HideLoading,HasMoreChanged:1");
    EXPECT_FALSE(lw.screen->journal.offMain());
    // Comparing the whole vector pins the count as well as the name: a second sample for the same
    // switch would fail here.
    EXPECT_EQ(lw.monitor->costs(), std::vector<std::string>{"APP/SwitchFolder"});
    EXPECT_EQ(lw.rows(), 30u);
    EXPECT_NE(std::dynamic_pointer_cast<SessionModel>(lw.shown()), nullptr);
}

TEST_F(SessionListPresenterTest, AFirstWindowShorterThanAScreenLoadsMoreAtOnce) {
    struct Case {
        const char* folderId;
        size_t mails;
        const char* expectedAfterWindow;
    };
    // The two sizes sit on either side of the limit: 19 rows are too few and trigger paging, which
    // ends in LoadMoreFinished, while 20 rows are enough and just report that more may exist.
    const Case cases[] = {{"1", 19, "LoadMoreFinished:"}, {"5", 20, "HasMoreChanged:1"}};
    for (const auto& c : cases) {
        // A prefix per folder keeps subjects and conversation ids apart, for example "f1-s0" and
        // "f5-s0"; shared ids would put mails of both folders in one conversation.
        lw.fill(c.folderId, c.mails, std::string("f") + c.folderId);
        // Entries of the previous case would otherwise satisfy the waits below at once.
        lw.screen->journal.clear();
        lw.presenter->ChangeFolder(lw.folder(c.folderId));
        ASSERT_TRUE(lw.waitFor("HideLoading")) << c.folderId;
        ASSERT_TRUE(lw.waitFor(c.expectedAfterWindow)) << c.folderId;
        // A second answer could still be queued on main. Running everything dry first makes the
        // distance check at the end of the loop meaningful.
        lw.settle();
        const auto all = lw.screen->journal.all();
        const auto after = std::find(all.begin(), all.end(), "HideLoading");
        // The wait for HideLoading above has to succeed first, because std::next on end() is
        // undefined.
        ASSERT_NE(std::next(after), all.end());
        // rfind with position 0 is a prefix test, so "LoadMoreFinished:" matches whatever argument
        // follows the colon.
        EXPECT_EQ(std::next(after)->rfind(c.expectedAfterWindow, 0), 0u) << presenterworld::joined(all);
        // A distance of 2 means HideLoading itself plus exactly one entry behind it.
        EXPECT_EQ(all.end() - after, 2) << "one answer after the window: " << presenterworld::joined(all);
    }
}

TEST_F(SessionListPresenterTest, ConversationsOrSingleMailsByFolderModeAndFilter) {
    auto database = lw.w.world.database;
    auto localFolder = [&](const std::string& id) { return mailworld::MailWorld::FolderOf(database, id); };
    // The flagged folder's row is inserted by hand, while the other local folders in the table are
    // looked up by id without such a step.
    auto flagged = std::make_shared<wan::MutableFolder>();
    flagged->setFolderID("localIDForFlag");
    flagged->setType(2);
    flagged->setIsLocalFolder(true);
    // The call waits for the write, so the row is there when the case table below looks it up.
    database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        flagged->addToContext(database);
        flagged->insertObject(c);
    });
    struct Case {
        const char* name;
        std::shared_ptr<wan::Folder> folder;
        int32_t mode;
        int32_t filter;
        bool sessions;
    };
    // The folder decides first, then mode and filter can take conversations away: the inbox gives
    // true with 0/0, but false with mode 1, with filter 1 and with filter 2.
    const Case cases[] = {
        {"inbox", lw.folder("1"), 0, 0, true},
        {"user folder", lw.folder("5"), 0, 0, true},
        {"drafts", lw.folder("2"), 0, 0, false},
        {"sent", lw.folder("3"), 0, 0, false},
        {"trash", lw.folder("4"), 0, 0, false},
        {"local flagged", localFolder("localIDForFlag"), 0, 0, true},
        {"local recently read", localFolder("localIDForRecentReadFolder"), 0, 0, false},
        {"local outbox", localFolder("localIDForOutbox"), 0, 0, false},
        {"local unread", localFolder("localIDForGlobalUnread"), 0, 0, false},
        {"inbox as mails", lw.folder("1"), 1, 0, false},
        {"inbox unread", lw.folder("1"), 0, 1, false},
        {"inbox with attachments", lw.folder("1"), 0, 2, false},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.folder, nullptr) << c.name;
        lw.presenter->ChangeAccount(lw.w.world.account);
        // Mode and filter are set before the folder, so the list that ChangeFolder builds already
        // follows this case and not the values left by the previous one.
        lw.presenter->SessionDisplayModeChanged(c.mode);
        lw.presenter->ApplyFilter(c.filter);
        lw.presenter->ChangeFolder(c.folder);
        EXPECT_EQ(lw.presenter->shouldShowSessions(), c.sessions) << c.name;
        // shouldShowSessions() reports the decision; the cast checks that the proxy's source
        // really is a model of that kind.
        if (c.sessions) {
            EXPECT_NE(std::dynamic_pointer_cast<SessionModel>(lw.shown()), nullptr) << c.name;
        } else {
            EXPECT_NE(std::dynamic_pointer_cast<MailModel>(lw.shown()), nullptr) << c.name;
        }
    }
    // The loop never waits for a window, so work queued on main by the lists is run here, before
    // the world is torn down.
    lw.settle();
}

TEST_F(SessionListPresenterTest, ComingBackToAFolderShowsItsCachedListWithoutASecondCost) {
    lw.fill("1", 25, "a");
    lw.fill("5", 25, "b");
    auto inbox = lw.folder("1");
    lw.presenter->ChangeFolder(inbox);
    ASSERT_TRUE(lw.waitFor("HideLoading", 1));
    // Holding the pointer keeps this model alive, so a later model cannot get the same address and
    // the identity checks below are reliable.
    auto first = lw.shown();
    lw.presenter->ChangeFolder(lw.folder("5"));
    // The journal still holds the inbox's HideLoading, hence a total of two.
    ASSERT_TRUE(lw.waitFor("HideLoading", 2));
    EXPECT_NE(lw.shown(), first);
    lw.screen->journal.clear();
    lw.presenter->ChangeFolder(inbox);
    ASSERT_TRUE(lw.waitFor("HideLoading"));
    lw.settle();
    EXPECT_EQ(lw.shown(), first) << "the same model object again";
    // One sample for each of the two folders; a rebuild of the inbox would have made it three.
    EXPECT_EQ(lw.costs(), 2u) << "no cost for a cached list";
    EXPECT_EQ(lw.screen->journal.all().front(), "ShowLoading:");
    EXPECT_EQ(lw.rows(), 25u);

    // Filtered lists are built anew; back to no filter reuses the cache.
    lw.presenter->ApplyFilter(1);
    auto unread = lw.shown();
    lw.presenter->ApplyFilter(1);
    EXPECT_EQ(lw.shown(), unread) << "the same filter again does nothing";
    lw.presenter->ApplyFilter(0);
    EXPECT_EQ(lw.shown(), first);
    lw.settle();
}

// A short folder's first window asks for more at once; arriving after the
// screen moved on, it must not page, hide the loading notice or report
// "more" for the folder shown next.
TEST_F(SessionListPresenterTest, AFolderLeftBeforeItsFirstWindowLeavesTheNextFolderAlone) {
    lw.fill("5", 5, "short");
    lw.fill("1", 30, "long");
    lw.screen->journal.clear();
    lw.presenter->ChangeFolder(lw.folder("5"));
    // This drops the entries folder 5 made synchronously. Main is not run between the two folder
    // changes, so the first folder's window is still undelivered when the inbox is shown.
    lw.screen->journal.clear();
    lw.presenter->ChangeFolder(lw.folder("1"));
    ASSERT_TRUE(lw.waitFor("HasMoreChanged:", 2));
    lw.settle();
    // The same text as for an undisturbed inbox of 30 mails. An extra HideLoading,
    // LoadMoreFinished or HasMoreChanged from folder 5 would lengthen it.
    EXPECT_EQ(presenterworld::joined(lw.screen->journal.all()),
              "ShowLoading:,SQLModelChanged,HasMoreChanged:1,HideLoading,HasMoreChanged:1");
    EXPECT_EQ(lw.costs(), 1u) << "only the shown folder's window is timed";
    EXPECT_EQ(lw.rows(), 30u);
}

// The subjects of the shown rows, in order.
std::vector<std::string> shownSubjects(ListWorld& lw) {
    std::vector<std::string> out;
    auto proxy = lw.presenter->proxyModel();
    for (uint32_t row = 0; row < proxy->numberOfObjects(); ++row) {
        bool isGroupRow = false;
        // The proxy addresses its objects by index path, so the flat row number is converted
        // first.
        auto item = proxy->objectAtACDIP(proxy->acdipForRow(row, false, isGroupRow));
        // Rows that are not mails are skipped, so a conversation list would give an empty result;
        // callers need the single-mail mode.
        if (auto mail = std::dynamic_pointer_cast<wan::Mail>(item.objectValue())) out.push_back(mail->subject());
    }
    return out;
}

TEST_F(SessionListPresenterTest, TheSortKindOrdersTheShownList) {
    int64_t date = 1700000000000;
    // The date grows before each use, so beta is oldest, then alpha, then gamma. Filing order,
    // date order and alphabetical order therefore all give different or reversed results that can
    // be told apart.
    for (const auto* subject : {"beta", "alpha", "gamma"}) {
        lw.w.world.file("1", mailworld::serverMail(subject, "a@example.com", date += 60000));
    }
    ASSERT_TRUE(lw.w.world.sync("1").ok);
    // Single mails are needed because shownSubjects() reads mail rows.
    lw.presenter->SessionDisplayModeChanged(1);
    lw.presenter->ChangeFolder(lw.folder("1"));
    ASSERT_TRUE(lw.waitFor("HideLoading"));
    lw.settle();
    EXPECT_EQ(presenterworld::joined(shownSubjects(lw)), "gamma,alpha,beta");
    // The order is read straight after the call without running main, so sorting has to take
    // effect synchronously.
    lw.presenter->ApplySort(2);
    EXPECT_EQ(presenterworld::joined(shownSubjects(lw)), "alpha,beta,gamma");
    // The subject order is in force here on purpose: a fallback to newest first would show
    // "gamma,alpha,beta" instead.
    lw.presenter->ApplySort(4);
    EXPECT_EQ(presenterworld::joined(shownSubjects(lw)), "alpha,beta,gamma") << "an unknown kind keeps the ordering";
    lw.presenter->ApplySort(0);
    EXPECT_EQ(presenterworld::joined(shownSubjects(lw)), "gamma,alpha,beta");
    lw.settle();
}

TEST_F(SessionListPresenterTest, DeletingTheShownFolderResetsAndDropsItsListsOnce) {
    lw.fill("5", 5, "p");
    auto projects = lw.folder("5");
    lw.presenter->ChangeFolder(projects);
    ASSERT_TRUE(lw.waitFor("HideLoading"));
    lw.settle();
    // Kept alive for the identity checks, and to carry the delegate that counts resets.
    auto old = lw.shown();
    auto counter = std::make_shared<ResetCounter>();
    old->addDelegate(counter);

    lw.w.world.exec("UPDATE Folder SET name = 'Renamed' WHERE folderID = '5'");
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return lw.presenter->currentFolder()->name() == "Renamed"; }))
        << "an update replaces the shown row";
    EXPECT_EQ(lw.shown(), old) << "without a rebuild";

    lw.w.world.exec("DELETE FROM Folder WHERE folderID = '5'");
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return counter->resets > 0; }));
    // Another write to the Folder table after the deletion gives a list that was not dropped the
    // chance to reset a second time.
    lw.w.world.exec("UPDATE Folder SET name = 'x' WHERE folderID = '1'");
    lw.settle();
    EXPECT_EQ(counter->resets, 1);
    ASSERT_NE(lw.presenter->currentFolder(), nullptr) << "the deleted row stays current";
    EXPECT_EQ(lw.presenter->currentFolder()->folderID(), "5");

    const auto costs = lw.costs();
    // The folder object fetched before the deletion is passed again, so only the dropped cache
    // entry can explain a new model under the same id.
    lw.presenter->ChangeFolder(projects);
    EXPECT_NE(lw.shown(), old) << "the same folder id builds a new list";
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return lw.costs() > costs; }));
    lw.settle();
}

TEST_F(SessionListPresenterTest, BeforeAnyListNothingPagesAndANullFolderBuildsNothing) {
    EXPECT_FALSE(lw.presenter->hasMore());
    lw.presenter->LoadMore();
    lw.presenter->ApplySort(1);
    // The three calls together leave one entry: no paging starts, and sorting without a list
    // reports nothing.
    EXPECT_EQ(presenterworld::joined(lw.screen->journal.all()), "HasMoreChanged:0");
    lw.presenter->ChangeFolder(nullptr);
    EXPECT_EQ(lw.shown(), nullptr);
    // The null folder adds just one more "no more" entry, with neither a loading notice nor a
    // model change.
    EXPECT_EQ(presenterworld::joined(lw.screen->journal.all()), "HasMoreChanged:0,HasMoreChanged:0");
    lw.presenter->ChangeAccount(lw.w.world.account);
    EXPECT_EQ(lw.screen->journal.all().back(), "AccountChanged");
    lw.settle();
    // Counted after settling, so a page load started by mistake would have had time to finish and
    // show up.
    EXPECT_EQ(lw.screen->journal.count("LoadMoreFinished"), 0u);
}

TEST_F(SessionListPresenterTest, EveryOperationIsReachedThroughTheGeneratedInterfaces) {
    // Without the search kit at first, whatever an earlier test of the
    // program installed; the program's own seam comes back at the end.
    const auto saved = wan::SessionListSearchSeam::Get();
    wan::SessionListSearchSeam::Set({});
    lw.fill("1", 3, "c");
    auto app = zorvel_gen::MailApplication::GetInstance();
    // This second presenter shares the screen with the fixture's own, which has shown no folder
    // here, so the entries awaited below come from this one.
    std::shared_ptr<zorvel_gen::SessionListPresenter> list = app->CreateSessionList(lw.w.world.account, lw.screen);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(zorvel_gen::SessionListPresenter::CreateInstance(nullptr, lw.screen), nullptr);
    EXPECT_EQ(zorvel_gen::SessionListPresenter::CreateInstance(lw.w.world.account, nullptr), nullptr);
    auto proxy = list->proxyModel();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(list->proxyModel(), proxy) << "one proxy for the presenter's life";
    list->SetSearchUIInterface(lw.screen);
    // Mode, filter and sort are given before any folder is shown, and must be kept for the list
    // built later.
    list->SessionDisplayModeChanged(1);
    list->ApplyFilter(0);
    list->ApplySort(3);
    list->ChangeFolder(lw.folder("1"));
    // Three mails are fewer than a screen, so paging starts without a LoadMore call.
    ASSERT_TRUE(lw.waitFor("LoadMoreFinished:"));
    EXPECT_EQ(proxy->numberOfObjects(), 3u);
    bool isGroupRow = false;
    auto row = std::dynamic_pointer_cast<wan::Mail>(proxy->objectAtACDIP(proxy->acdipForRow(0, false, isGroupRow)).objectValue());
    ASSERT_NE(row, nullptr);
    std::shared_ptr<zorvel_gen::SessionListViewModel> cell = zorvel_gen::SessionListViewModel::ViewModelFromMail(row);
    list->PerformSessionAction({cell}, 1);
    EXPECT_EQ(cell->subject(), row->subject());
    list->LoadMore();
    // The automatic page gave the first entry; the second answers the explicit LoadMore.
    ASSERT_TRUE(lw.waitFor("LoadMoreFinished:", 2));
    list->hasMore();
    list->ChangeTag(nullptr);
    EXPECT_EQ(list->searchController(), nullptr) << "no search kit installed";
    // With the search kit, each list makes its controller once.
    wan::SessionSearchController::InstallForMailLists();
    // The same presenter answered null a moment ago, so a missing kit must not be remembered as
    // the final answer.
    const auto controller = list->searchController();
    EXPECT_NE(controller, nullptr);
    list->ChangeFolder(lw.folder("1"));
    EXPECT_EQ(list->searchController(), controller);
    wan::SessionListSearchSeam::Set(saved);
    list->ChangeAccount(lw.w.world.account);
    lw.settle();
    EXPECT_FALSE(lw.screen->journal.offMain());
}

}  // namespace
