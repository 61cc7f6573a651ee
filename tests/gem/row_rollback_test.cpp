// Row objects of the generated table models are changed only by a committed
// transaction: whatever ends the transaction without a commit, a row that
// was inserted or updated in it keeps what it wrote as pending changes, and
// a retry writes them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "folder.h"
#include "gem_test_support.h"
#include "wal_fault_vfs.h"

namespace {

using gemtest::Folder;
using gemtest::MutableFolder;
using gemtest::TestDatabase;
using Connection = std::shared_ptr<gem::ReadWriteConnection>;

// Ends the job's transaction without a commit, after the row was written.
struct Cause {
    const char* name;
    // Called inside the still open transaction. It may set `rollback`, throw, or leave a condition
    // behind that makes the commit fail.
    std::function<void(TestDatabase& db, const Connection& c, bool& rollback)> afterWrite;
};

// Built once and shared by the tests. The lambdas capture nothing and get the database and
// connection of the running test as arguments, so no state passes from one test to the next
// through this list.
const std::vector<Cause>& causes() {
    static const std::vector<Cause> all = {
        {"rollback asked for", [](TestDatabase&, const Connection&, bool& rollback) { rollback = true; }},
        {"a later statement fails and SQLite rolls the transaction back",
         [](TestDatabase&, const Connection& c, bool&) {
             // rid 1 exists: the conflict rolls back the whole transaction.
             EXPECT_FALSE(c->query("INSERT OR ROLLBACK INTO Folder (rid, name) VALUES (1, 'clash')")->execute());
             // What the job runs after that must not commit on its own.
             EXPECT_FALSE(c->query("INSERT INTO Folder (rid, name) VALUES (999, 'after')")->execute());
         }},
        {"the commit fails", [](TestDatabase&, const Connection&, bool&) { gemtest::g_fail_wal_writes = true; }},
        {"the function throws",
         [](TestDatabase&, const Connection&, bool&) { throw std::runtime_error("given up halfway"); }},
    };
    return all;
}

struct RowRollbackTest : ::testing::Test {
    // Runs before the first test's `db` member is built, and the matching removal runs after the
    // last one is destroyed, so no database of this suite outlives the VFS.
    static void SetUpTestSuite() { gemtest::installFaultVfs(); }
    static void TearDownTestSuite() { gemtest::removeFaultVfs(); }
    void SetUp() override {
        Folder::registerClass(db.context);
        ASSERT_TRUE(db.context->setupWithTableMigrationCB([this](const Connection& c) {
                        Folder::setupTable(db.context, c);
                    }).committed());
        // rid 1, stored and committed.
        stored = std::make_shared<MutableFolder>(db.context);
        stored->setName("Inbox");
        // The ROLLBACK cause inserts rid 1 to provoke its conflict, so the stored row must really
        // have that rid.
        ASSERT_EQ(stored->rid(), 1u);
        ASSERT_TRUE(write([&](const Connection& c) { ASSERT_TRUE(stored->insertObject(c)); }).committed());
    }
    // The flag is global. Clearing it here as well keeps one test's failing writes out of the next
    // test.
    void TearDown() override { gemtest::g_fail_wal_writes = false; }

    // Runs `fn` and then the cause in one transaction; without a cause, the transaction is left to
    // commit. An ASSERT that fails inside `fn` leaves only that lambda, so callers also check the
    // returned result.
    gem::TransactionResult write(const std::function<void(const Connection&)>& fn,
                                 const Cause* cause = nullptr) {
        auto result = db.context->executeReadWriteAndWaitInTransaction([&](const Connection& c, bool& rollback) {
            fn(c);
            if (cause) cause->afterWrite(db, c, rollback);
        });
        // Cleared only after the call has returned, because the commit that has to fail happens
        // inside it. Left set, it would also break the retry that follows.
        gemtest::g_fail_wal_writes = false;
        return result;
    }
    int64_t count(const std::string& where) { return db.scalar("SELECT count(*) FROM Folder WHERE " + where); }

    // Declared before `stored`, so it is destroyed after it: the row object never outlives the
    // context it was made with.
    TestDatabase db;
    std::shared_ptr<MutableFolder> stored;
};

// An update never changes the row object, committed or not: a retry
// writes the same changes.
TEST_F(RowRollbackTest, UpdatedRowKeepsItsChangesWhetherOrNotTheyCommit) {
    for (const Cause& cause : causes()) {
        SCOPED_TRACE(cause.name);
        // The same row goes through every cause. Adding 5 to the pending value gives each round a
        // count no earlier round has written, so the zero expected below cannot be spoiled by an
        // earlier retry.
        stored->setUnreadCount(stored->unreadCount() + 5);
        const int32_t wanted = stored->unreadCount();
        const auto before = stored->storedValues();
        auto result = write([&](const Connection& c) { ASSERT_TRUE(stored->updateObject(c)); }, &cause);
        ASSERT_FALSE(result.committed());
        EXPECT_EQ(count("unreadCount = " + std::to_string(wanted)), 0);
        // Only the ROLLBACK cause tries to insert rid 999. After SQLite has ended the transaction,
        // a further statement would run in autocommit mode and stay in the table, which this would
        // show.
        EXPECT_EQ(count("rid = 999"), 0);
        EXPECT_EQ(stored->storedValues(), before) << "the stored values are those of the last commit";
        // The name is not pending: the committed insert in SetUp cleared its bit, so the count is
        // the one change left.
        EXPECT_EQ(stored->changeBits(), MutableFolder::kUnreadCountBit);
        EXPECT_EQ(stored->unreadCount(), wanted);
        EXPECT_EQ(stored->name(), "Inbox");

        ASSERT_TRUE(write([&](const Connection& c) { ASSERT_TRUE(stored->updateObject(c)); }).committed());
        EXPECT_EQ(count("unreadCount = " + std::to_string(wanted)), 1) << "the retry wrote the change";
        // A committed update leaves the bit set and the stored values as they were, unlike a
        // committed insert, which clears the bits.
        EXPECT_EQ(stored->changeBits(), MutableFolder::kUnreadCountBit);
        EXPECT_EQ(stored->storedValues(), before);
        EXPECT_EQ(stored->unreadCount(), wanted);
    }
}

TEST_F(RowRollbackTest, InsertedRowIsNotStoredUntilACommitTakesIt) {
    for (const Cause& cause : causes()) {
        SCOPED_TRACE(cause.name);
        // A new row for each cause, since the retry at the end of a round turns the object into a
        // stored one that could not be inserted as new again.
        auto row = std::make_shared<MutableFolder>(db.context);
        row->setName("Drafts");
        row->setParentRID(1);
        // The rid is known before the insert, so the test can look for the row both after the
        // failure and after the retry.
        const uint64_t rid = row->rid();
        // Written twice in the transaction: an insert, then an update.
        auto result = write(
            [&](const Connection& c) {
                ASSERT_TRUE(row->insertObject(c));
                // Set between the two statements, so the changes to be kept come from both: name
                // and parent from the insert, the count from the update. All three bits are
                // expected below.
                row->setUnreadCount(2);
                ASSERT_TRUE(row->updateObject(c));
            },
            &cause);
        ASSERT_FALSE(result.committed());
        EXPECT_EQ(count("rid = " + std::to_string(rid)), 0);
        EXPECT_EQ(row->storedValues(), nullptr) << "no stored row with a rolled-back rid";
        EXPECT_EQ(row->changeBits(),
                  MutableFolder::kNameBit | MutableFolder::kParentRIDBit | MutableFolder::kUnreadCountBit);
        EXPECT_EQ(row->name(), "Drafts");
        EXPECT_EQ(row->unreadCount(), 2);
        // Runs without a cause, so the refusal comes from the row having no stored values and not
        // from a failed transaction.
        db.context->executeReadWriteAndWait([&](const Connection& c) {
            EXPECT_FALSE(row->updateObject(c)) << "an update needs a stored row";
        });

        // One insert is enough for the retry. It also writes the unread count, which the failed
        // attempt had written through its update, because that change is still pending.
        ASSERT_TRUE(write([&](const Connection& c) { ASSERT_TRUE(row->insertObject(c)); }).committed());
        EXPECT_EQ(count("rid = " + std::to_string(rid) + " AND name = 'Drafts' AND parentRID = 1 AND unreadCount = 2"),
                  1);
        EXPECT_EQ(row->changeBits(), 0u);
        ASSERT_TRUE(row->storedValues());
    }
}

TEST_F(RowRollbackTest, RowGoneBeforeTheRollbackIsLeftAlone) {
    auto gone = std::make_shared<MutableFolder>(db.context);
    gone->setName("Temporary");
    auto result = db.context->executeReadWriteAndWaitInTransaction([&](const Connection& c, bool& rollback) {
        ASSERT_TRUE(gone->insertObject(c));
        // Drops the test's only reference while the transaction is open, so the rollback has to
        // cope with a row object that may no longer exist.
        gone.reset();
        rollback = true;
    });
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kRolledBack);
    EXPECT_EQ(count("name = 'Temporary'"), 0);
}

}  // namespace
