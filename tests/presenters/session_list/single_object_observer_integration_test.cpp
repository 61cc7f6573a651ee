// Watching one row of a user database: which committed writes reach the
// watcher, how a deleted row and a row that never existed are told, and a
// watcher dropped before its read ends.
#include <gtest/gtest.h>

#include "presenters/session_list/single_object_observer.h"
#include "tests/presenters/session_list/session_list_world.h"

namespace {

using quenrak::test::drainMain;
using quenrak::test::flushWrites;

class SingleObjectObserverTest : public ::testing::Test {
protected:
    // A watcher of `rid` in table Folder, recording the names it is given
    // ("<null>" for no row).
    std::shared_ptr<acd::SingleObjectObserver<wan::Folder>> watch(int64_t rid) {
        // The world's own writes of its set-up (folder counts among them)
        // are done first: they would be changes of the table too.
        settle();
        auto observer = std::make_shared<acd::SingleObjectObserver<wan::Folder>>();
        observer->observe(mw.database, wan::Folder::tableName(), rid);
        auto seen = this->seen;
        observer->setOnChange([seen](const std::shared_ptr<wan::Folder>& row) {
            seen->push_back(row ? row->name() : "<null>");
        });
        return observer;
    }
    void exec(const std::string& sql) {
        mw.exec(sql);
        settle();
    }
    // Lets every committed write be told: the writes end, their change
    // notices are handed out on the change thread, and what those posted
    // runs on "main". A notice still on its way when a watcher registers
    // would reach it as a change of the table.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            flushWrites(mw.database);
            mw.database->database()->changeQueue()->DispatchSync([] {});
            mw.database->readWriteConn()->queue()->DispatchSync([] {});
            drainMain();
        }
    }
    std::string seenText() { return presenterworld::joined(*seen); }
    // Waits until `count` calls came.
    bool waitSeen(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return quenrak::test::runMainUntil([&] { return seen->size() >= count; }, timeout);
    }

    mailworld::MailWorld mw;
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
};

TEST_F(SingleObjectObserverTest, OnlyWritesToTheWatchedRowAreReportedEachWithItsFreshRow) {
    auto inbox = mw.folder("1");
    auto observer = watch(static_cast<int64_t>(inbox->rid()));
    exec("UPDATE Folder SET name = 'one' WHERE folderID = '1'");
    ASSERT_TRUE(waitSeen(1));
    EXPECT_EQ(seenText(), "one") << "the first notice of the table learns the row id";

    exec("UPDATE Folder SET name = 'other' WHERE folderID = '5'");
    exec("INSERT OR REPLACE INTO Tag (rid, tagValue, tagName) VALUES (" + std::to_string(inbox->rid()) +
         ", 'zz', 'same row id')");
    exec("UPDATE Folder SET name = 'two' WHERE folderID = '1'");
    ASSERT_TRUE(waitSeen(2));
    EXPECT_EQ(seenText(), "one,two") << "another row, another table: nothing";
    exec("UPDATE Folder SET name = 'three' WHERE folderID = '1'");
    ASSERT_TRUE(waitSeen(3));
    EXPECT_EQ(seenText(), "one,two,three");

    exec("DELETE FROM Folder WHERE folderID = '1'");
    ASSERT_TRUE(waitSeen(4));
    EXPECT_EQ(seenText(), "one,two,three,<null>");
    exec("INSERT INTO Folder (rid, folderID, name) VALUES (" + std::to_string(inbox->rid()) + ", '1', 'back')");
    exec("UPDATE Folder SET name = 'again' WHERE folderID = '1'");
    EXPECT_FALSE(waitSeen(5, std::chrono::milliseconds(800))) << "silent once the row has gone: " << seenText();
}

TEST_F(SingleObjectObserverTest, TheTablesFirstChangeReportsTheRowWhicheverRowItNamed) {
    auto inbox = mw.folder("1");
    const std::string name = inbox->name();
    auto observer = watch(static_cast<int64_t>(inbox->rid()));
    exec("UPDATE Folder SET name = 'other' WHERE folderID = '5'");
    ASSERT_TRUE(waitSeen(1));
    EXPECT_EQ(seenText(), name) << "the row as it is, its row id now learned";
    exec("UPDATE Folder SET name = 'still other' WHERE folderID = '5'");
    EXPECT_FALSE(waitSeen(2, std::chrono::milliseconds(800))) << seenText();
}

TEST_F(SingleObjectObserverTest, ARowThatNeverExistedIsReportedGoneOnTheTablesFirstChange) {
    auto observer = watch(987654321);
    exec("UPDATE Tag SET tagName = 'x'");
    EXPECT_EQ(seenText(), "") << "another table";
    exec("UPDATE Folder SET name = 'a' WHERE folderID = '5'");
    ASSERT_TRUE(waitSeen(1));
    EXPECT_EQ(seenText(), "<null>");
    exec("UPDATE Folder SET name = 'b' WHERE folderID = '5'");
    EXPECT_FALSE(waitSeen(2, std::chrono::milliseconds(800))) << seenText();
}

TEST_F(SingleObjectObserverTest, ADroppedWatcherIsNotCalledBack) {
    auto observer = watch(static_cast<int64_t>(mw.folder("1")->rid()));
    mw.exec("UPDATE Folder SET name = 'late' WHERE folderID = '1'");
    observer.reset();
    settle();
    EXPECT_EQ(seenText(), "");
}

}  // namespace
