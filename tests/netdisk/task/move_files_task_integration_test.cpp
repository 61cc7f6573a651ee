// Move and copy against the local test service: per-item codes of the newer
// answer, local rows moved under the destination, a copy asking for the
// destination to be listed again, folders refused into themselves.
#include <gtest/gtest.h>

#include "gem/sql_query.h"

#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/task/load_files_task.h"
#include "netdisk/task/move_files_task.h"
#include "tests/netdisk/drive_world.h"

namespace netdisktest {
namespace {

// Keeps each message as one "email|folder" string, so a test can compare count, order and content
// in a single check.
struct FolderRefreshes : wan::IMessageSubscriber<wan::CFileFolderData> {
    void OnMessage(const std::shared_ptr<wan::Message<wan::CFileFolderData>>& m) override {
        heard.push_back(m->email + "|" + std::get<1>(m->data));
    }
    std::vector<std::string> heard;
};

// The tree is built so that one move can both succeed and fail: "a.txt" is free to go into "dest",
// while "b.txt" meets a file of the same name there. The callbacks set up by task() fill the
// vectors below, which the tests then read.
class MoveCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the id returned for "dest" is the parent of the second "b.txt".
        w.drive([&](auto& drive, auto& tree) {
            dest = drive.add(tree, "/#user/", "dest", true);
            a = drive.add(tree, "/#user/", "a.txt", false, "a");
            b = drive.add(tree, "/#user/", "b.txt", false, "b");
            drive.add(tree, dest, "b.txt", false, "older b");
            sub = drive.add(tree, "/#user/", "sub", true);
        });
        // So far the items exist only on the service. This listing of "/#user/" creates the local
        // rows that rowOf() and the tests look up by item id.
        auto list = std::make_shared<wan::LoadFilesTask>(wan::SDKContext::sharedInstance(), w.account, "", "/#user/",
                                                         w.aliases, w.cache, false, false, 0);
        ASSERT_EQ(w.run(list).successes, 1);
    }
    // The lookup result is used without a null check, so the item must already have been listed.
    std::shared_ptr<wan::MutableOpenFile> rowOf(const std::string& itemId) {
        return w.row("itemId = '" + itemId + "'")->mutableCopy();
    }
    // The callbacks capture the fixture, so the task has to finish within the test. Rows that went
    // and rows that were refused are told through separate functions, and one run can call both.
    std::shared_ptr<wan::MoveFilesTask> task(std::vector<std::shared_ptr<wan::MutableOpenFile>> files,
                                             const std::string& to, bool copy) {
        auto t = std::make_shared<wan::MoveFilesTask>(wan::SDKContext::sharedInstance(), w.account, std::move(files),
                                                      w.cache, to, "", false, false, copy);
        t->onSucceeded = [this](const auto& rows) {
            for (const auto& r : rows) succeeded.push_back(r->name());
        };
        t->onFailed = [this](const auto& rows, const wan::ErrorPtr& error) {
            // The code on the row and the code of the whole call are kept apart because they can
            // differ: in one test "b.txt" carries 1043 while batch is 1021.
            for (const auto& r : rows) failed.push_back(r->name() + ":" + std::to_string(r->lastErrCode()));
            batch = error ? error->error_code() : 0;
        };
        return t;
    }

    DriveWorld w;
    std::string dest, a, b, sub;
    std::vector<std::string> succeeded, failed;
    int64_t batch = 0;
};

TEST_F(MoveCopy, ANewFormMoveReportsEachItemAndMovesTheRowsThatWent) {
    // One refused item does not fail the task: the run counts as a success and the refusal shows
    // only in onFailed.
    ASSERT_EQ(w.run(task({rowOf(a), rowOf(b)}, "/#user/dest/", false)).successes, 1);
    EXPECT_EQ(succeeded, (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(failed, (std::vector<std::string>{"b.txt:1015"}));
    EXPECT_EQ(batch, 1015);
    auto moved = w.row("itemId = '" + a + "'");
    EXPECT_EQ(moved->dir(), "/#user/dest/");
    EXPECT_EQ(moved->parentItemId(), dest);
    EXPECT_EQ(w.row("itemId = '" + b + "'")->dir(), "/#user/");
}

TEST_F(MoveCopy, AMoveWhoseRowsCannotBeWrittenTellsTheMovedItemsFailedWith300) {
    w.refuseFolderChanges();
    std::vector<std::string> dirs;
    auto move = task({rowOf(a), rowOf(b)}, "/#user/dest/", false);
    // Replaces the fixture's handler because onFailed runs twice here and batch would keep only
    // the last code. The folder is noted inside the call, to show what the row says at that
    // moment.
    move->onFailed = [&](const auto& rows, const wan::ErrorPtr& error) {
        for (const auto& r : rows) {
            failed.push_back(r->name() + ":" + std::to_string(r->lastErrCode()) + ":" +
                             std::to_string(error ? error->error_code() : 0));
            dirs.push_back(r->dir());
        }
    };
    auto outcome = w.run(move);
    EXPECT_EQ(outcome.successes, 1) << "the task ends once, after its result functions";
    EXPECT_TRUE(succeeded.empty());
    // The order shows two calls: first the service's refusal of "b.txt" with 1015, then "a.txt",
    // which the service did move but whose local row could not be written, with 300.
    EXPECT_EQ(failed, (std::vector<std::string>{"b.txt:1015:1015", "a.txt:300:300"}));
    EXPECT_EQ(dirs, (std::vector<std::string>{"/#user/", "/#user/"})) << "told as the rows still are";
    EXPECT_EQ(w.row("itemId = '" + a + "'")->dir(), "/#user/");
}

TEST_F(MoveCopy, ACopyChangesNoRowAndAsksForTheDestinationAgain) {
    auto listener = std::make_shared<FolderRefreshes>();
    auto queue = wan::FindOrCreateDriveQueue<wan::CFileFolderData>(wan::kQueueOpenFileFolder);
    // Subscribed before the task runs, as the message is sent in the course of it. The queue is
    // found by its name.
    queue->Subscribe(wan::kTopicFolderRefresh, listener);
    ASSERT_EQ(w.run(task({rowOf(a)}, "/#user/dest/", true)).successes, 1);
    EXPECT_EQ(succeeded, (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{std::string(kEmail) + "|/#user/dest/"}));
    // The original stays in its folder. The copy gets its row from a later listing, which the
    // refresh message asks for.
    EXPECT_EQ(w.row("itemId = '" + a + "'")->dir(), "/#user/");
    const auto sent = w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskCopyMove").back();
    std::string error;
    EXPECT_TRUE(json11::Json::parse(*sent.param("data"), error)["destUser"].is_object());
}

TEST_F(MoveCopy, AnOldFormAnswerRefusesAFolderIntoItself) {
    // This form of answer only names the refused ids and gives no code for them, so the codes
    // expected below come from the client.
    w.world.service.script("api", "v2/cj/MMS2/NetDiskCopyMove",
                           testservice::faults::answer(testservice::Reply::success({{"failedItemIdList", {b}}})));
    // "sub" is to go into its own path. The scripted answer lists only "b.txt", so the 1021 for
    // "sub" is the client's own finding, while "b.txt" gets the general 1043.
    ASSERT_EQ(w.run(task({rowOf(sub), rowOf(b), rowOf(a)}, "/#user/sub/", false)).successes, 1);
    EXPECT_EQ(failed, (std::vector<std::string>{"sub:1021", "b.txt:1043"}));
    // With two different codes in one call, batch holds that of the first failed row, "sub".
    EXPECT_EQ(batch, 1021);
    EXPECT_EQ(succeeded, (std::vector<std::string>{"a.txt"}));
}

TEST_F(MoveCopy, AnOldFormAnswerThatRefusesItemsIsAFailureWithACode) {
    w.world.service.script("api", "v2/cj/MMS2/NetDiskCopyMove",
                           testservice::faults::answer(testservice::Reply::success({{"failedItemIdList", {b}}})));
    ASSERT_EQ(w.run(task({rowOf(b), rowOf(a)}, "/#user/dest/", false)).successes, 1);
    EXPECT_EQ(failed, (std::vector<std::string>{"b.txt:1043"}));
    // No folder is refused here, so the general code 1043 also becomes the code of the call.
    EXPECT_EQ(batch, 1043);
    EXPECT_EQ(succeeded, (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(w.row("itemId = '" + b + "'")->dir(), "/#user/") << "a refused item stays where it was";
}

TEST_F(MoveCopy, ADestinationWithoutARowIsRefused) {
    // "nowhere" was not added to the tree, so no local row exists for it. The task ends with 1014
    // before the service is asked.
    auto outcome = w.run(task({rowOf(a)}, "/#user/nowhere/", false));
    EXPECT_EQ(outcome.code, 1014);
    EXPECT_TRUE(w.world.service.requestsTo("api", "v2/cj/MMS2/NetDiskCopyMove").empty());
}

}  // namespace
}  // namespace netdisktest
