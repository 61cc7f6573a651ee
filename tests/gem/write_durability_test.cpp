// How far a write job's commit is made durable: a kProcess job commits
// without flushing the write-ahead log (and one after it as well), and every
// other job after it, whatever became of it, commits at the connection's own
// level again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <stdexcept>

#include "gem_test_support.h"
#include "wal_fault_vfs.h"

namespace {

using gemtest::g_wal_syncs;
using gemtest::installFaultVfs;
using gemtest::TestDatabase;

struct WriteDurabilityTest : ::testing::Test {
    static void SetUpTestSuite() { installFaultVfs(); }
    static void TearDownTestSuite() { gemtest::removeFaultVfs(); }
    void SetUp() override { ASSERT_TRUE(db.exec("CREATE TABLE t (rid INTEGER PRIMARY KEY, v)")); }

    // Runs `job` as one write job and waits for its outcome.
    gem::TransactionResult write(gem::WriteDurability durability,
                                 std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&, bool&)> job) {
        std::promise<gem::TransactionResult> done;
        db.context->executeWrite(
            [job = std::move(job)](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                   gem::TransactionCompletion&) { job(c, rollback); },
            [&](const gem::TransactionResult& result) { done.set_value(result); }, durability);
        return done.get_future().get();
    }

    // The synchronous level a plain write job commits at.
    int64_t level() {
        int64_t value = -1;
        write(gem::WriteDurability::kDisk, [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&) {
            if (auto q = c->query("PRAGMA synchronous"); q && q->next()) value = q->int64ValueAtIndex(0);
        });
        return value;
    }

    TestDatabase db;
};

TEST_F(WriteDurabilityTest, AProcessJobSkipsTheFlushAndTheNextJobFlushesAgain) {
    const int64_t own = level();
    ASSERT_EQ(own, 2) << "the system's SQLite commits in WAL mode at FULL";

    struct Case {
        gem::WriteDurability durability;
        bool flushes;
    };
    int value = 0;
    for (const Case& c : {Case{gem::WriteDurability::kDisk, true}, Case{gem::WriteDurability::kProcess, false},
                          Case{gem::WriteDurability::kProcess, false}, Case{gem::WriteDurability::kDisk, true}}) {
        ++value;
        const int before = g_wal_syncs.load();
        int64_t levelInside = -1;
        const auto result = write(c.durability, [&](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                    bool&) {
            connection->query("INSERT OR REPLACE INTO t VALUES (1, " + std::to_string(value) + ")")->execute();
            if (auto q = connection->query("PRAGMA synchronous"); q && q->next()) levelInside = q->int64ValueAtIndex(0);
        });
        EXPECT_TRUE(result.committed());
        EXPECT_EQ(g_wal_syncs.load() > before, c.flushes) << "write " << value;
        EXPECT_EQ(levelInside, c.flushes ? own : 1) << "write " << value;
        EXPECT_EQ(db.scalar("SELECT v FROM t WHERE rid = 1"), value);
    }
    EXPECT_EQ(level(), own);
}

TEST_F(WriteDurabilityTest, TheLevelComesBackAfterARollbackAndAThrow) {
    const int64_t own = level();
    using Job = std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&, bool&)>;
    const Job jobs[] = {
        [](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
            c->query("INSERT INTO t VALUES (2, 'x')")->execute();
            rollback = true;
        },
        [](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&) {
            c->query("INSERT INTO t VALUES (3, 'x')")->execute();
            throw std::runtime_error("the job fails");
        },
    };
    for (const Job& job : jobs) {
        const auto result = write(gem::WriteDurability::kProcess, job);
        EXPECT_FALSE(result.committed());
        EXPECT_EQ(level(), own);
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 0);
}

}  // namespace
