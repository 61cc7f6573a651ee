// Commit failures, injected through a VFS that answers SQLITE_FULL to
// writes of the write-ahead log while armed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>

#include "gem_test_support.h"
#include "wal_fault_vfs.h"

namespace {

using gemtest::g_fail_wal_writes;
using gemtest::installFaultVfs;
using gemtest::Recorder;
using gemtest::TestDatabase;

// The fault VFS is installed before any db of this suite is opened, because gtest runs
// SetUpTestSuite before it constructs the first fixture object.
struct CommitFailureTest : ::testing::Test {
    static void SetUpTestSuite() { installFaultVfs(); }
    static void TearDownTestSuite() { gemtest::removeFaultVfs(); }
    void SetUp() override {
        ASSERT_TRUE(db.exec("CREATE TABLE t (rid INTEGER PRIMARY KEY, v)"));
        // Clears what the CREATE TABLE may have queued before the recorder joins, so the recorder
        // sees only the test's own rows.
        db.drainNotices();
        db.context->addChangeResponder(recorder);
    }
    // The flag is shared by the tests, so it is cleared even when a failed assertion ended the
    // test while it was set.
    void TearDown() override { g_fail_wal_writes = false; }

    TestDatabase db;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(CommitFailureTest, FailedCommitRollsBackReportsFailureAndAnnouncesNothing) {
    std::promise<gem::TransactionResult> reported;
    db.context->executeReadWrite2([&](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                      gem::TransactionCompletion& completion) {
        c->query("INSERT INTO t VALUES (1, 'lost')")->execute();
        // Armed only after the insert has run, so the begin and the statement succeed and the
        // commit is what meets the failure.
        g_fail_wal_writes = true;
        completion = [&](const gem::TransactionResult& result) { reported.set_value(result); };
    });
    const gem::TransactionResult result = reported.get_future().get();
    // Disarmed only once the outcome is known; any earlier and the commit could still succeed.
    g_fail_wal_writes = false;
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kCommitFailed);
    // The low byte of an extended SQLite code is its primary code: SQLITE_BUSY_SNAPSHOT, 517,
    // gives 5, which is SQLITE_BUSY.
    EXPECT_EQ(result.code & 0xff, SQLITE_FULL);
    db.drainNotices();
    EXPECT_TRUE(recorder->notices().empty());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 0);

    // The next job starts a transaction of its own: its rollback does not
    // reach back, and its commit announces only its own row.
    auto next = db.context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        c->query("INSERT INTO t VALUES (2, 'kept')")->execute();
    });
    EXPECT_TRUE(next.committed());
    db.drainNotices();
    EXPECT_EQ(recorder->notices(), (std::vector<std::pair<std::string, gem::RowIdSet>>{{"t", {2}}}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 1);
}

TEST_F(CommitFailureTest, FailedBeginDoesNotRunTheFunction) {
    // A foreign handle holding the write lock makes "begin" fail (busy).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    bool ran = false;
    auto result = db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>&) {
        ran = true;
    });
    // The lock is held until the waiting call has returned, so a begin that is tried again cannot
    // succeed late.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kBeginFailed);
    EXPECT_EQ(result.code & 0xff, SQLITE_BUSY);
    EXPECT_FALSE(ran);
}

}  // namespace
