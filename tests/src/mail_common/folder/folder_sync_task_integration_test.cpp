// The folder-list sync task against the local test service: a first run
// replaces the own mailbox's server folders in one transaction between the
// full-sync notices, a later run applies exactly the changes it is sent,
// failed and malformed answers change nothing, and a task that is gone
// changes nothing and still lets a begun full sync end.
#include <sqlite3.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "tests/src/mail_common/folder/folder_sync_test_support.h"

namespace foldersynctest {
namespace {

using testservice::FolderAnswerShape;
using testservice::FolderStore;
namespace faults = testservice::faults;

// The statements a database's write connection runs while it is traced
// (installed and removed by jobs on that connection's own queue).
class WriteTrace {
public:
    explicit WriteTrace(std::shared_ptr<gem::Context> database) : database_(std::move(database)) {
        // Waiting for the job means that the trace is in place when the constructor returns, so a
        // sync started afterwards is recorded from its first statement. SQLite keeps the raw
        // `this`, so the object must stay where it is until the destructor has removed the trace.
        database_->executeReadWriteAndWait([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3_trace_v2(
                c->handle(), SQLITE_TRACE_STMT,
                [](unsigned, void* self, void* statement, void*) {
                    auto* trace = static_cast<WriteTrace*>(self);
                    // The callback runs on the thread that executes the statement, while count is
                    // called from the test's thread; the mutex guards the list they share.
                    std::lock_guard lock(trace->mutex_);
                    // With the bound values, so that a statement names its row.
                    char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
                    trace->statements_.push_back(text != nullptr ? text : "");
                    // The expanded text is allocated by SQLite and has to go back through
                    // sqlite3_free. It can be null when memory or the length limit runs out;
                    // freeing null does nothing.
                    sqlite3_free(text);
                    return 0;
                },
                this);
        });
    }
    ~WriteTrace() {
        // Removing the trace takes its turn in the same queue and is waited for, so no callback
        // can reach the members once they are destroyed.
        database_->executeReadWriteAndWait(
            [](const std::shared_ptr<gem::ReadWriteConnection>& c) { sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr); });
    }
    size_t count(const std::string& sql) {
        std::lock_guard lock(mutex_);
        // Whole statements are compared, so the expected text must match in spacing, brackets and
        // bound values.
        return static_cast<size_t>(std::count(statements_.begin(), statements_.end(), sql));
    }

private:
    std::shared_ptr<gem::Context> database_;
    std::mutex mutex_;
    std::vector<std::string> statements_;
};

// The fixture prepares both sides of a sync: rows in the user database and a folder list in the
// test service. The tests then run the real task through `world` and compare rows, requests and
// notices.
class FolderSyncTask : public ::testing::Test {
protected:
    void SetUp() override {
        world.addUserAccountRow("");
        // Each row has a part in the clean-up: 5001 is local and 5002 lies in a space, so both
        // must survive a full sync, while 5003 is a server folder that the service does not list
        // and must go. 5004, of type 11, holds the unread total, and the Attendee row shows
        // whether the address cache was cleared.
        world.exec(
            "INSERT INTO Folder (rid, folderID, type, name, path, level, spaceRID, isLocalFolder) VALUES "
            "(5001, 'mine', 8, 'Mine', 'Mine/', 0, 0, 1),"
            "(5002, 'n1', 600, 'Notes', 'Notes/', 0, 9, 0),"
            "(5003, '99', 8, 'Stale', 'Stale/', 0, 0, 0);"
            "INSERT INTO Folder (rid, folderID, type, name, unreadCount, isLocalFolder, spaceRID) VALUES "
            "(5004, '', 11, 'Unread', 0, 1, 0);"
            "INSERT INTO Attendee (rid, name, email) VALUES (5090, 'Ann', 'ann@example.com')");
        // The unread counts are chosen to tell the sums apart: inbox 4 and Kid 2 give the expected
        // 6, and the 9 in the trash would make it 15. Kid hangs under the inbox and Sub under
        // Work, which gives one child of each kind.
        world.folders([](FolderStore& s) {
            s.put(kEmail, {{"folderId", "1"}, {"type", 2}, {"name", "Inbox"}, {"isSystem", true}, {"unread", 4}});
            s.put(kEmail, {{"folderId", "2"}, {"type", 5}, {"name", "Sent"}, {"isSystem", true}});
            s.put(kEmail, {{"folderId", "3"}, {"type", 4}, {"name", "Trash"}, {"isSystem", true}, {"unread", 9}});
            s.put(kEmail, {{"folderId", "20"}, {"type", 12}, {"name", "Work"}, {"level", 0}, {"order", 5}});
            s.put(kEmail, {{"folderId", "21"}, {"type", 12}, {"name", "Kid"}, {"level", 1}, {"parentId", "1"},
                           {"unread", 2}});
            s.put(kEmail, {{"folderId", "22"}, {"type", 12}, {"name", "Sub"}, {"level", 1}, {"parentId", "20"}});
            return s.put(kEmail, {{"folderId", "30"}, {"type", 12}, {"name", "Shared"},
                                  {"ownerEmail", "bob@example.com"}});
        });
    }
    // type|name|path|level|parentID|groupName|shouldPush|order|hasChildFolder of a folder id outside spaces.
    std::string row(const std::string& folderId) {
        // hasChildFolder comes last, so a test can read it as the final character. A NULL in one
        // of these columns would turn the whole text into NULL.
        return world.value(
            "SELECT type || '|' || name || '|' || path || '|' || level || '|' || parentID || '|' || groupName || '|' "
            "|| shouldPush || '|' || \"order\" || '|' || hasChildFolder FROM Folder WHERE spaceRID = 0 AND folderID "
            "= '" + folderId + "'");
    }
    std::string serviceKey() { return world.folders([](FolderStore& s) { return s.currentKey(kEmail); }); }

    FolderSyncWorld world;
};

// A first answer is a full list: the old server folders are cleared, the listed ones are stored,
// and totals, order and key follow. The checks go from the request through the rows to the
// notices.
TEST_F(FolderSyncTask, AFirstRunReplacesTheServerFoldersInOneTransactionBetweenTheNotices) {
    const Outcome outcome = world.syncFolders();
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    EXPECT_EQ(outcome.calls, 1);

    const auto requests = world.folderSyncRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], json({{"syncKey", ""}}));
    EXPECT_FALSE(testservice::auth_support::param(world.service().requestsTo("api", "v1/folders/sync")[0], "fp").empty());

    // The inbox has a child flag of 1 because Kid names it as parent, although Kid itself is
    // stored at level 0 with the path Kid/. Sub, by contrast, stays at level 1 under Work/.
    EXPECT_EQ(row("1"), "0|Inbox|Inbox/|0||default|1|9999999|1");
    EXPECT_EQ(row("2"), "4|Sent|Sent/|0||default|0|9999999|0");
    EXPECT_EQ(row("3"), "5|Trash|Trash/|0||default|0|9999999|0");
    EXPECT_EQ(row("20"), "8|Work|Work/|0||default|0|5|1");
    EXPECT_EQ(row("21"), "8|Kid|Kid/|0|1|default|0|9999999|0") << "an inbox child is at the top level";
    EXPECT_EQ(row("22"), "8|Sub|Work/Sub/|1|20|default|0|9999999|0");
    EXPECT_EQ(row("30"), "8|Shared|Shared/|0||shared|0|9999999|0");
    EXPECT_EQ(row("99"), "<no row>") << "a server folder the list no longer has";
    EXPECT_EQ(world.column("SELECT rid FROM Folder WHERE rid IN (5001, 5002) ORDER BY rid"),
              (std::vector<std::string>{"5001", "5002"}))
        << "local and space folders survive";
    EXPECT_EQ(world.value("SELECT count(*) FROM Attendee"), "0");
    EXPECT_EQ(world.value("SELECT unreadCount FROM Folder WHERE type = 11"), "6") << "inbox and Kid, not trash";
    // Type 11, the unread row, is left out by the limit of 8. Putting the values in a set drops
    // duplicates, so equal sizes mean that no two folders share a place.
    const auto orders = world.column("SELECT calculatedOrder FROM Folder WHERE type <= 8 AND spaceRID = 0");
    EXPECT_EQ(std::set<std::string>(orders.begin(), orders.end()).size(), orders.size()) << "one running order";
    EXPECT_EQ(world.userKey(), serviceKey());

    EXPECT_EQ(world.value("SELECT count(*) FROM TriggerMark"), "1");
    // The handler's mark falls between begin and success, and the closing notice comes after the
    // success callback. Listeners can rely on this order.
    EXPECT_EQ(events().all(), (std::vector<std::string>{"begin", "trigger", "success", "occured"}));
}

// The second run sends the key saved by the first and gets changes instead of a full list. Folder
// 40 is added, 30 renamed, 22 deleted, and 23 carries an action that must be skipped.
TEST_F(FolderSyncTask, ALaterRunAppliesExactlyTheChangesItIsSentAndRefreshesEachParentOnce) {
    ASSERT_TRUE(world.syncFolders().ok);
    const std::string firstKey = world.userKey();
    const auto before = world.folderRows();
    world.folders([](FolderStore& s) {
        s.put(kEmail, {{"folderId", "40"}, {"type", 12}, {"name", "New"}, {"level", 1}, {"parentId", "20"}});
        s.put(kEmail, {{"folderId", "30"}, {"name", "Shared2"}});
        s.remove(kEmail, "22");
        return s.appendChange(kEmail, {{"folderId", "23"}, {"action", 4}, {"parentId", "21"}, {"type", 12},
                                       {"name", "Ignored"}});
    });
    // Drops the notices of the first run, so that the list checked at the end belongs to the
    // second.
    events().clear();

    const std::string parent = world.value("SELECT rid FROM Folder WHERE folderID = '20'");
    Outcome outcome;
    {
        WriteTrace trace(world.database);
        outcome = world.syncFolders();
        // Folder 20 already had the value 1 after the first run, so this counts refreshes and not
        // changes of value. The new 40 and the deleted 22 both sit under 20; a refresh per item
        // would give 2.
        EXPECT_EQ(trace.count("UPDATE Folder SET [hasChildFolder] = (1) WHERE rid = " + parent), 1u)
            << "two items name the parent";
    }
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(world.folderSyncRequests().back(), json({{"syncKey", firstKey}}));

    // Rows that went and rows that came (a changed row does both).
    auto diff = [](std::vector<std::string> a, std::vector<std::string> b) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::vector<std::string> out;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
        return out;
    };
    auto holds = [](const std::vector<std::string>& rows, const std::string& part) {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(part) != r.npos; });
    };
    const auto after = world.folderRows();
    const auto gone = diff(before, after);
    const auto came = diff(after, before);
    // The gone rows are 22 and the old text of 30; the new ones are the new text of 30 and 40.
    // Fixing the size at 2 on both sides also proves that no other row was touched.
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_TRUE(holds(gone, "|22|8|Sub|")) << "deleted";
    EXPECT_TRUE(holds(gone, "|30|8|Shared|"));
    EXPECT_EQ(came.size(), 2u);
    EXPECT_TRUE(holds(came, "|30|8|Shared2|")) << "updated";
    EXPECT_TRUE(holds(came, "|40|8|New|Work/New/|1|")) << "added";
    EXPECT_EQ(row("23"), "<no row>") << "action 4 is not applied";
    // Folder 20 lost its child 22 but gained 40, so its flag must still be 1.
    EXPECT_EQ(row("20").back(), '1');
    EXPECT_EQ(world.userKey(), serviceKey());
    EXPECT_EQ(events().all(), std::vector<std::string>{"success"}) << "no full sync";
}

TEST_F(FolderSyncTask, FailedAndMalformedAnswersFailOnceAndChangeNothing) {
    ASSERT_TRUE(world.syncFolders().ok);
    // After the reset an accepted answer would be a full one and would clear folders, and folder
    // 50 would appear. An answer that is wrongly applied therefore shows up in the rows.
    world.folders([](FolderStore& s) {
        s.reset(kEmail);  // the next answer would be a full sync
        return s.put(kEmail, {{"folderId", "50"}, {"type", 12}, {"name", "Later"}});
    });
    const auto rows = world.folderRows();
    const std::string key = world.userKey();

    // `spoil` is run right before the sync of its case and damages the answer. The transport and
    // service failures accept any failure code, while an answer that arrives but cannot be used
    // must give the task's own local code and name the reason.
    const struct {
        const char* what;
        std::function<void()> spoil;
        int64_t code;  // 0: any failure code
        const char* message;
    } cases[] = {
        {"status 500", [&] { world.service().script("api", "v1/folders/sync", faults::status(500)); }, 0, ""},
        {"dropped connection",
         [&] { world.service().script("api", "v1/folders/sync", faults::sticky(faults::drop())); }, 0, ""},
        {"service error", [&] { world.service().script("api", "v1/folders/sync", faults::resultCode(1001, "busy")); },
         0, "busy"},
        {"data {}", [&] { world.folders([](FolderStore& s) { s.shapeNext(FolderAnswerShape::DataEmpty); return 0; }); },
         wan::SyncFolderTask::kLocalFailureCode, "malformed"},
        {"data null", [&] { world.folders([](FolderStore& s) { s.shapeNext(FolderAnswerShape::DataNull); return 0; }); },
         wan::SyncFolderTask::kLocalFailureCode, "malformed"},
        {"no syncType",
         [&] { world.folders([](FolderStore& s) { s.shapeNext(FolderAnswerShape::NoSyncType); return 0; }); },
         wan::SyncFolderTask::kLocalFailureCode, "malformed"},
        {"syncType as text",
         [&] { world.folders([](FolderStore& s) { s.shapeNext(FolderAnswerShape::SyncTypeText); return 0; }); },
         wan::SyncFolderTask::kLocalFailureCode, "malformed"},
        // A full list read as empty would delete every server folder.
        {"a full list without \"folders\"",
         [&] { world.service().script("api", "v1/folders/sync", faults::dropField("folders")); },
         wan::SyncFolderTask::kLocalFailureCode, "malformed"},
    };
    for (const auto& c : cases) {
        events().clear();
        c.spoil();
        const Outcome outcome = world.syncFolders();
        EXPECT_EQ(outcome.calls, 1) << c.what;
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_NE(outcome.code, 200) << c.what;
        // 200 is the service's success and 0 would read as no error, so neither may be reported
        // along with a failure.
        EXPECT_NE(outcome.code, 0) << c.what;
        if (c.code != 0) EXPECT_EQ(outcome.code, c.code) << c.what;
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.what << ": " << outcome.message;
        EXPECT_EQ(world.folderRows(), rows) << c.what;
        EXPECT_EQ(world.userKey(), key) << c.what;
        // Without a begin notice the answer was turned down before the full sync started, which
        // means that the clean-up had not run either.
        EXPECT_EQ(events().all(), std::vector<std::string>{"failure"}) << c.what << ": no full sync begun";
        // A sticky fault such as the dropped connection would otherwise hit the following cases
        // too.
        world.service().clearAllScripts();
    }
}

TEST_F(FolderSyncTask, AnApplyThatCannotCommitRollsEverythingBackAndStillEndsTheFullSync) {
    // The trigger lets the task read its key from Account but refuses the update that stores the
    // new one. The folder changes share a transaction with that update and must be undone with it.
    world.exec("CREATE TRIGGER refuse_key BEFORE UPDATE ON Account BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const auto rows = world.folderRows();
    const Outcome outcome = world.syncFolders();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, wan::SyncFolderTask::kLocalFailureCode);
    EXPECT_EQ(world.folderRows(), rows) << "the clean-up and the items went with the key";
    EXPECT_EQ(world.value("SELECT count(*) FROM Attendee"), "1");
    EXPECT_EQ(world.value("SELECT count(*) FROM TriggerMark"), "0") << "the handler's write shared the rollback";
    // The notices are kept outside the database, so trigger stays in the list although the
    // handler's row was rolled back. The closing notice must follow the failure too, or listeners
    // would wait for a full sync that had already ended.
    EXPECT_EQ(events().all(), (std::vector<std::string>{"begin", "trigger", "failure", "occured"}));
}

TEST_F(FolderSyncTask, TheKeyComesFromTheUserDatabaseElseTheAccountDatabaseAndWithNeitherTheTaskFails) {
    // The account exists in two databases, the user's own and the shared one. The keys are given
    // different texts, so the request itself tells which one was read.
    auto accounts = wan::SDKContext::sharedInstance()->rootContext();
    auto onAccounts = [&](const std::string& sql) {
        accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        });
    };
    onAccounts("UPDATE Account SET folderSyncKey = 'from-accounts'");
    world.exec("UPDATE Account SET folderSyncKey = 'from-user'");
    EXPECT_TRUE(world.syncFolders().ok);
    EXPECT_EQ(world.folderSyncRequests().back(), json({{"syncKey", "from-user"}}));

    // Without the user row the task falls back to the other database. The key found there is still
    // from-accounts, so the successful run before this one did not overwrite it.
    world.exec("DELETE FROM Account");
    EXPECT_TRUE(world.syncFolders().ok);
    EXPECT_EQ(world.folderSyncRequests().back(), json({{"syncKey", "from-accounts"}}));

    onAccounts("DELETE FROM Account");
    // Forgets the two earlier requests, so the empty list below proves that the third run failed
    // before it asked the service.
    world.service().clearRequests();
    const Outcome outcome = world.syncFolders();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok) << "an account in neither database is not a success";
    EXPECT_EQ(outcome.code, wan::SyncFolderTask::kLocalFailureCode);
    EXPECT_TRUE(world.folderSyncRequests().empty());
}

TEST_F(FolderSyncTask, ATaskGoneBeforeItsAnswerChangesNothingButABegunFullSyncStillEnds) {
    const auto rows = world.folderRows();
    // Both callbacks raise the same counter, as neither may be heard once the task is gone. They
    // hold the counter by shared pointer and so do not depend on the life of the test's own
    // variables.
    auto heard = std::make_shared<std::atomic<int>>(0);
    auto start = [&] {
        auto task = std::make_shared<wan::SyncFolderTask>(wan::SDKContext::sharedInstance(), world.account);
        task->successCallback = [heard] { (*heard)++; };
        task->failureCallback = [heard](const wan::ErrorPtr&) { (*heard)++; };
        // The returned pointer is the one the test lets go of later. If the task kept itself alive
        // during a request, the reset would not end it and the counter would rise.
        task->process();
        return task;
    };

    // Released while the request is held by the service.
    world.service().script("api", "v1/folders/sync", faults::stall());
    auto task = start();
    // The main loop has to run while waiting, so the predicate asks with a wait of 0 and returns
    // at once. The task is released only when the service really holds the request.
    ASSERT_TRUE(quenrak::test::runMainUntil([&] {
        return world.service().waitForInFlight("api", "v1/folders/sync", 1, std::chrono::milliseconds(0));
    }));
    task.reset();
    world.service().releaseStalled();
    ASSERT_TRUE(world.service().waitForInFlight("api", "v1/folders/sync", 0, std::chrono::seconds(10)));
    // The predicate is false throughout, so this runs the main loop for the full 300 ms and gives
    // a late callback time to show itself.
    quenrak::test::runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(*heard, 0);
    EXPECT_TRUE(events().all().empty());

    // Released after a full answer has arrived, while its write waits in
    // the queue: nothing is written, and the full sync still ends.
    std::atomic<bool> release{false};
    // This job is queued without waiting and occupies the write queue, so the task's own write has
    // to line up behind it. The 20 second deadline bounds the wait.
    world.database->executeReadWrite([&release](const std::shared_ptr<gem::ReadWriteConnection>&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    task = start();
    // begin is heard while the queue is still blocked, so the notice goes out before the write
    // gets its turn. That opens the moment in which the task can be released.
    ASSERT_TRUE(quenrak::test::runMainUntil([] { return events().has("begin"); }));
    task.reset();
    // The order matters: the queue is freed after the reset, or the write could run while the task
    // still exists.
    release = true;
    ASSERT_TRUE(quenrak::test::runMainUntil([] { return events().has("occured"); }));
    EXPECT_EQ(*heard, 0);
    EXPECT_EQ(world.folderRows(), rows);
    EXPECT_EQ(world.userKey(), "");
    // No trigger is listed, as the handler runs inside the write that was skipped, and no success
    // or failure, as nobody is left to hear it. The closing notice must still come to match the
    // begin.
    EXPECT_EQ(events().all(), (std::vector<std::string>{"begin", "occured"}));
}

}  // namespace
}  // namespace foldersynctest
