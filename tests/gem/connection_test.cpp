/*
 * Drives gem connections from the caller's side and checks what a caller can rely on: which change
 * notices a commit sends, where completions run, what the log says of slow or failed work, how
 * connections are shared out and in which order write jobs run. Work goes in as lambdas, and
 * results come back by return value, promise or captured variable, or through a Recorder
 * registered with the context. Tests that read the recorder after a job drain the notices first.
 * The millisecond clock is set through a free function, not per context, so a test that replaces
 * it puts it back.
 */
#include "gem/connection.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/engine.h"
#include "gem_test_support.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace {

using gemtest::Recorder;
using gemtest::TestDatabase;
using Notices = std::vector<std::pair<std::string, gem::RowIdSet>>;

struct NoticeFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(db.exec("CREATE TABLE Mail (rid INTEGER PRIMARY KEY, v)"));
        ASSERT_TRUE(db.exec("CREATE TABLE Folder (rid INTEGER PRIMARY KEY, v)"));
        ASSERT_TRUE(db.exec("INSERT INTO Folder VALUES (7, 0)"));
        db.drainNotices();
        db.context->addChangeResponder(recorder);
    }
    TestDatabase db;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Rows 5 and 3 arrive in that order and Folder is touched last, yet the expected list is sorted by
// table name and row id: Folder {7}, then Mail {3, 5}.
TEST_F(NoticeFixture, OneNoticePerTableAfterCommitTablesAscending) {
    auto result = db.context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        c->query("INSERT INTO Mail VALUES (5, 'a')")->execute();
        c->query("INSERT INTO Mail VALUES (3, 'b')")->execute();
        c->query("UPDATE Folder SET v = 1 WHERE rid = 7")->execute();
    });
    EXPECT_TRUE(result.committed());
    db.drainNotices();
    EXPECT_EQ(recorder->notices(), (Notices{{"Folder", {7}}, {"Mail", {3, 5}}}));
}

TEST_F(NoticeFixture, RolledBackTransactionLeavesNoRowsAndAnnouncesNothing) {
    auto result = db.context->executeReadWriteAndWaitInTransaction(
        [](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
            c->query("INSERT INTO Mail VALUES (1, 'x')")->execute();
            // The function asks for the rollback through this out parameter and returns normally;
            // the insert before it has already run.
            rollback = true;
        });
    EXPECT_EQ(result.outcome, gem::TransactionOutcome::kRolledBack);
    db.drainNotices();
    EXPECT_TRUE(recorder->notices().empty());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Mail"), 0);
    // The next transaction's notices are not polluted by the rolled-back rows.
    ASSERT_TRUE(db.exec("INSERT INTO Mail VALUES (2, 'y')"));
    db.drainNotices();
    EXPECT_EQ(recorder->notices(), (Notices{{"Mail", {2}}}));
}

TEST_F(NoticeFixture, StatementsOutsideATransactionAnnounceEachRow) {
    // A read connection runs statements in autocommit mode.
    db.context->executeReadAndWait([](const std::shared_ptr<gem::ReadConnection>& c) {
        EXPECT_TRUE(c->query("INSERT INTO Mail VALUES (1, 'a'), (2, 'b'), (3, 'c')")->execute());
    });
    db.drainNotices();
    // One statement, three notices: with no surrounding transaction the rows are not gathered into
    // a single {1, 2, 3} set.
    EXPECT_EQ(recorder->notices(), (Notices{{"Mail", {1}}, {"Mail", {2}}, {"Mail", {3}}}));
}

TEST_F(NoticeFixture, CompletionRunsOnTheWriteQueueAfterTheCommitWithTheOutcome) {
    std::promise<std::pair<gem::TransactionResult, bool>> done;
    auto writeQueue = db.context->database()->writeQueue();
    db.context->executeReadWrite2([&](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                      gem::TransactionCompletion& completion) {
        c->query("INSERT INTO Mail VALUES (9, 'z')")->execute();
        // The connection is captured by value, so it is still alive when the completion asks it
        // whether the transaction has ended.
        completion = [&, c](const gem::TransactionResult& result) {
            done.set_value({result, writeQueue->IsCurrentThread() && !c->isInTransaction()});
        };
    });
    auto [result, onWriteQueueAfterCommit] = done.get_future().get();
    EXPECT_TRUE(result.committed());
    EXPECT_TRUE(onWriteQueueAfterCommit);
}

// The outer job occupies the write queue, so an inner call that waited for its turn there would
// wait forever; it comes back with kNotRun instead.
TEST_F(NoticeFixture, WaitingWriteFromInsideAWriteJobIsRefusedInsteadOfDeadlocking) {
    gem::TransactionResult inner;
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>&) {
        inner = db.context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
    });
    EXPECT_EQ(inner.outcome, gem::TransactionOutcome::kNotRun);
}

TEST(ConnectionTest, SlowJobsLogTheLastStatementAndTheTimings) {
    struct Case {
        std::deque<int64_t> clock;  // submit, start, end
        bool logged;
    };
    // Waiting is start minus submit and execution is end minus start; a report needs one of them
    // above 50, so 50 and 50 stays silent although the total is 100.
    const std::vector<Case> cases = {
        {{0, 0, 51}, true},     // 51 ms of execution
        {{0, 51, 51}, true},    // 51 ms of waiting
        {{0, 50, 100}, false},  // exactly 50 and 50
    };
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (a)"));
    for (const auto& c : cases) {
        quenrak::test::ScopedCaptureLogger log;
        std::mutex mutex;
        std::deque<int64_t> ticks = c.clock;
        gem::setMillisecondClock([&]() -> int64_t {
            std::lock_guard<std::mutex> lock(mutex);
            // Guards front() on an empty deque if the clock is read more than three times.
            if (ticks.empty()) return 1000;
            const int64_t now = ticks.front();
            ticks.pop_front();
            return now;
        });
        db.context->executeReadAndWait(
            [](const std::shared_ptr<gem::ReadConnection>& conn) { conn->query("SELECT count(*) FROM t")->next(); });
        // The clock lambda refers to this round's mutex and ticks, so it must be uninstalled
        // before they go out of scope.
        gem::setMillisecondClock(nullptr);
        quenrak::test::CaptureLogger::flush();
        EXPECT_EQ(log->contains("----->sql[SELECT count(*) FROM t]"), c.logged);
        EXPECT_EQ(log->contains("----->read DB synchronous wait["), c.logged);
    }
}

// A waiting write job starts its clock on the connection's queue: the time
// it then spends waiting for the write queue counts as execution.
TEST(ConnectionTest, AWaitingWriteJobCountsTheWriteQueuesWaitAsExecution) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (a)"));
    quenrak::test::ScopedCaptureLogger log;
    // Every reading on the write queue is 60 ms later than any elsewhere.
    gem::setMillisecondClock([]() -> int64_t {
        auto threads = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
        auto current = threads ? threads->current_thread() : nullptr;
        // rfind with position 0 matches only at the start, so this is a prefix test on the thread
        // name; a null current thread counts as elsewhere.
        return current && current->name().rfind("open_database_write_thread_", 0) == 0 ? 60 : 0;
    });
    db.context->executeReadWriteAndWait(
        [](const std::shared_ptr<gem::ReadWriteConnection>& conn) { conn->query("INSERT INTO t VALUES (1)")->execute(); });
    gem::setMillisecondClock(nullptr);
    quenrak::test::CaptureLogger::flush();
    // Submit and start are both read off the write queue as 0 and the end on it as 60, giving 0 ms
    // of waiting and 60 ms of execution.
    EXPECT_TRUE(log->contains("----->readWrite DB synchronous wait[0ms], execute[60ms]"));
}

// The report names at most the first 2047 bytes of a statement, cut before a
// character that would not fit whole.
TEST(ConnectionTest, TheLastStatementOfAThreadIsKeptWholeOrCutAtACharacter) {
    struct Case {
        const char* what;
        std::string sql;
        std::string kept;
    };
    // After 2046 bytes the two-byte character would occupy bytes 2047 and 2048, so it is dropped
    // whole and 2046 bytes remain; after 2045 it ends exactly at 2047 and stays.
    const std::string filler(2046, 'x');
    const Case cases[] = {
        {"short", "SELECT 1", "SELECT 1"},
        {"exactly the buffer", std::string(2047, 'a'), std::string(2047, 'a')},
        {"one byte over", std::string(2048, 'a'), std::string(2047, 'a')},
        // "é" is two bytes: its second would be byte 2048.
        {"a character across the end", filler + "\xC3\xA9" + "tail", filler},
        {"a character just inside", std::string(2045, 'x') + "\xC3\xA9" + "tail", std::string(2045, 'x') + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        gem::SQLQuery::recordOnThread(c.sql);
        EXPECT_EQ(std::string(gem::SQLQuery::lastStatementOnThread()), c.kept) << c.what;
    }
    // Forgetting leaves an empty string rather than a null pointer, so callers can print the
    // result without a check.
    gem::SQLQuery::forgetStatementOnThread();
    EXPECT_STREQ(gem::SQLQuery::lastStatementOnThread(), "");
}

TEST(ConnectionTest, TheLayerSpeaksOnlyThroughTheLoggerAndNeverNamesKeysOrBoundValues) {
    quenrak::test::ScopedCaptureLogger log;
    quenrak::test::TempDir dir;
    const std::string path = dir.file("keyed.sqlite");
    const std::string key = "key-QSECRET-0123";
    // Captured so that anything written straight to standard output, past the logger, shows up in
    // the comparison below.
    testing::internal::CaptureStdout();
    {
        auto context = std::make_shared<gem::Context>();
        context->setName(gemtest::uniqueName("quiet"));
        ASSERT_TRUE(context->setDBPath(path, [key] { return key; }).usable());
        auto result = context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(c->query("CREATE TABLE t (rid INTEGER PRIMARY KEY, v TEXT UNIQUE)")->execute());
            // The same bound value goes into a UNIQUE column twice. SQLite undoes only the failing
            // statement, so the first row survives and the transaction still commits.
            for (int i = 0; i < 2; ++i) {  // the second insert fails: its statement is logged
                auto q = c->query("INSERT INTO t (v) VALUES (?)");
                q->bind(std::string("value-QSECRET"));
                q->execute();
            }
        });
        EXPECT_TRUE(result.committed());
    }
    for (const std::string& wrong : {std::string("another-QSECRET-key"), std::string()}) {
        auto context = std::make_shared<gem::Context>();
        context->setName(gemtest::uniqueName("wrong"));
        EXPECT_EQ(context->setDBPath(path, [wrong] { return wrong; }).outcome, gem::OpenOutcome::kKeyRejected);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    quenrak::test::CaptureLogger::flush();
    bool failure_logged = false;
    for (const auto& line : log->lines()) {
        // The key, the bound value and the first rejected key all contain this marker, so one
        // search per line covers them.
        EXPECT_EQ(line.message.find("QSECRET"), std::string::npos) << line.message;
        if (line.message.find("INSERT INTO t (v) VALUES (?)") != std::string::npos) failure_logged = true;
    }
    EXPECT_TRUE(failure_logged);
    EXPECT_TRUE(log->contains("execute attemption failed"));
}

TEST(ConnectionTest, PoolFillsFirstThenPrefersIdleThenIdentifierConnections) {
    TestDatabase db;
    auto database = db.context->database();
    database->setPoolLimit(4);
    std::vector<std::shared_ptr<gem::ReadConnection>> pool;
    // Below the limit of 4 each call makes a new connection, so the four must differ; the fifth
    // call finds them idle and gets the first again.
    for (int i = 0; i < 4; ++i) pool.push_back(db.context->readConn());
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(pool[i], pool[j]);
    }
    EXPECT_EQ(db.context->readConn(), pool[0]);

    // Keep every pool connection busy with a job that waits for the test.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::promise<void>> started(4);
    for (int i = 0; i < 4; ++i) {
        // Each job gets its own copy of the shared future, while started is borrowed and must
        // outlive the jobs' set_value calls.
        pool[i]->executeRead([&, i, released] {
            started[i].set_value();
            released.wait();
        });
    }
    // All four jobs must be running before the next lookup, which depends on no pool connection
    // being idle.
    for (auto& s : started) s.get_future().wait();
    auto identifier = database->readConnWithIdentifier("searchMailInDB", nullptr);
    ASSERT_TRUE(identifier);
    EXPECT_EQ(database->readConnWithIdentifier("searchMailInDB", nullptr), identifier);
    EXPECT_EQ(database->readConnWithIdentifier("unknown", nullptr), nullptr);
    // With all four pool connections busy and the limit reached, the idle identifier connection is
    // handed out instead.
    EXPECT_EQ(db.context->readConn(), identifier);
    release.set_value();
    db.drainReaders();
}

TEST(ConnectionTest, ReadWriteConnectionIsMadeOnceUnderConcurrentFirstCalls) {
    TestDatabase db;
    std::shared_ptr<gem::ReadWriteConnection> a;
    std::shared_ptr<gem::ReadWriteConnection> b;
    std::thread first([&] { a = db.context->readWriteConn(); });
    std::thread second([&] { b = db.context->readWriteConn(); });
    first.join();
    second.join();
    EXPECT_TRUE(a);
    EXPECT_EQ(a, b);
}

}  // namespace

namespace {

// The index the write connection's planner picks for a two-column lookup.
std::string planOfLookup(TestDatabase& db) {
    std::string plan;
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Column 3 of each EXPLAIN QUERY PLAN row is the readable detail, which names the chosen
        // index; the rows are joined into one string to search.
        auto q = c->query("EXPLAIN QUERY PLAN SELECT * FROM Rel WHERE sessionRid = 5 AND folderRid = 1");
        while (q && q->next()) plan += q->stringValueAtIndex(3);
    });
    return plan;
}

}  // namespace

TEST(ConnectionTest, ALargeWriteRefreshesThePlannerStatisticsSoLookupsUseTheSelectiveIndex) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE Rel (rid INTEGER PRIMARY KEY, sessionRid INTEGER, folderRid INTEGER)"));
    ASSERT_TRUE(db.exec("CREATE INDEX Rel_sessionRid_idx ON Rel (sessionRid)"));
    ASSERT_TRUE(db.exec("CREATE INDEX Rel_folderRid_idx ON Rel (folderRid)"));
    // Without statistics both indexes look alike, and SQLite takes the one
    // that holds a single value for every row.
    EXPECT_NE(planOfLookup(db).find("Rel_folderRid_idx"), std::string::npos) << planOfLookup(db);

    auto recorder = std::make_shared<Recorder>();
    db.context->addChangeResponder(recorder);
    // A small job leaves the statistics alone.
    ASSERT_TRUE(db.exec("INSERT INTO Rel (sessionRid, folderRid) VALUES (1, 1), (2, 1)"));
    // SQLite creates sqlite_stat1 when ANALYZE first runs, so its absence shows that no statistics
    // were gathered.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"), 0);

    // One folder, twelve thousand conversations, as a large mailbox has.
    ASSERT_TRUE(db.exec("WITH RECURSIVE k(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM k WHERE i < 12002) "
                        "INSERT INTO Rel (sessionRid, folderRid) SELECT i, 1 FROM k"));
    EXPECT_NE(planOfLookup(db).find("Rel_sessionRid_idx"), std::string::npos) << planOfLookup(db);
    // The statistics rows are SQLite's own: nobody hears of them.
    db.drainNotices();
    for (const auto& [table, rows] : recorder->notices()) EXPECT_EQ(table, "Rel");
}

// Asynchronous write jobs and jobs outside a transaction go straight onto
// the write queue, waiting jobs through the connection's own queue: jobs
// given from one thread still run in the order they were given.
TEST(WriteOrderTest, WriteJobsGivenFromOneThreadRunInThatOrder) {
    TestDatabase db;
    auto connection = db.context->readWriteConn();
    ASSERT_TRUE(connection);
    std::vector<int> ran;  // touched on the write queue only
    // Each kind before and after each other kind.
    enum Kind { kAsynchronous, kOutside, kWaiting };
    // The wrap from the last entry to the first adds outside after outside; 160 jobs make 20
    // rounds of the eight.
    const Kind cycle[] = {kOutside, kAsynchronous, kAsynchronous, kOutside, kWaiting, kAsynchronous, kWaiting, kOutside};
    constexpr int kJobs = 160;
    for (int i = 0; i < kJobs; ++i) {
        switch (cycle[i % std::size(cycle)]) {
        case kAsynchronous:
            // i is copied because the job may run after the loop has moved on; ran is borrowed,
            // which the last waiting job below makes possible.
            db.context->executeReadWrite(
                [&ran, i](const std::shared_ptr<gem::ReadWriteConnection>&) { ran.push_back(i); });
            break;
        case kOutside:
            connection->runOutsideTransaction([&ran, i] { ran.push_back(i); });
            break;
        case kWaiting:
            db.context->executeReadWriteAndWait(
                [&ran, i](const std::shared_ptr<gem::ReadWriteConnection>&) { ran.push_back(i); });
        }
    }
    // A last waiting job: every job given before it has run when it returns.
    db.context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
    std::vector<int> given(kJobs);
    for (int i = 0; i < kJobs; ++i) given[i] = i;
    // Reading ran here needs no lock, since the last waiting job has returned and nothing more is
    // queued.
    EXPECT_EQ(ran, given);
}
