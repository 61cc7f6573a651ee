// Waits across the database's queues never deadlock: a write job can still
// read while the reads waiting for it hold the whole pool, and a wait that
// would close a cycle of waiting queues is refused with a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "gem/queue_wait.h"
#include "gem_test_support.h"

namespace {

using gemtest::TestDatabase;
using ReadConnection = std::shared_ptr<gem::ReadConnection>;
using WriteConnection = std::shared_ptr<gem::ReadWriteConnection>;

// Generous: only a guard against a deadlock.
constexpr auto kHangGuard = std::chrono::seconds(60);

// Runs `fn` on a thread of its own; false when it has not returned within
// the guard (a deadlock: the process cannot go on, so the test aborts).
bool finishes(std::function<void()> fn) {
    auto done = std::async(std::launch::async, std::move(fn));
    if (done.wait_for(kHangGuard) == std::future_status::ready) return true;
    ADD_FAILURE() << "deadlock";
    std::fflush(nullptr);
    std::abort();
}

TEST(QueueWaitConcurrencyTest, ReadWaitingForAWriteThatReadsFinishesWithAPoolOfOne) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (rid INTEGER PRIMARY KEY, v)"));
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (1, 'a')"));
    db.context->database()->setPoolLimit(1);
    db.context->readConn();  // the one pooled connection exists

    struct Seen {
        bool outer = false;
        gem::TransactionResult write;
        bool inner = false;
        int64_t count = -1;
    } seen;
    const bool finished = finishes([&] {
        seen.outer = db.context->executeReadAndWait([&](const ReadConnection&) {
            seen.write = db.context->executeReadWriteAndWait([&](const WriteConnection& w) {
                w->query("INSERT INTO t VALUES (2, 'b')")->execute();
                seen.inner = db.context->executeReadAndWait([&](const ReadConnection& r) {
                    if (auto q = r->query("SELECT count(*) FROM t"); q && q->next()) seen.count = q->int64ValueAtIndex(0);
                });
            });
        });
    });
    ASSERT_TRUE(finished);
    EXPECT_TRUE(seen.outer);
    EXPECT_TRUE(seen.write.committed()) << seen.write.message;
    EXPECT_TRUE(seen.inner);
    EXPECT_EQ(seen.count, 1) << "the inner read sees the committed state, not the open write";
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 2);

    // The same from jobs nobody waits for: reads queued on the one pooled
    // connection, each waiting for a write that reads.
    constexpr int kJobs = 8;
    std::atomic<int> committed{0};
    std::promise<void> all;
    auto allDone = all.get_future();
    for (int i = 0; i < kJobs; ++i) {
        ASSERT_TRUE(db.context->executeRead([&, i](const ReadConnection&) {
            auto result = db.context->executeReadWriteAndWait([&](const WriteConnection& w) {
                auto q = w->query("INSERT INTO t VALUES (?, 'c')");
                q->bind(int64_t{10 + i});
                q->execute();
                db.context->executeReadAndWait([](const ReadConnection& r) { r->query("SELECT 1")->next(); });
            });
            if (result.committed() && ++committed == kJobs) all.set_value();
        }));
    }
    ASSERT_EQ(allDone.wait_for(kHangGuard), std::future_status::ready) << "deadlock";
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 2 + kJobs);
}

TEST(QueueWaitConcurrencyTest, WaitingWriteFromAReadTheWriteQueueWaitsOnIsRefused) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE t (rid INTEGER PRIMARY KEY, v)"));
    const std::string identifier = "searchMailInDB";
    auto reader = db.context->database()->readConnWithIdentifier(identifier, nullptr);
    ASSERT_TRUE(reader);
    auto writeQueue = db.context->database()->writeQueue();

    std::promise<void> readStarted;
    std::promise<gem::TransactionResult> readAnswered;
    // A read job that, once a write job waits for this very connection,
    // asks to wait for a write itself: the write queue would wait for it
    // forever.
    ASSERT_TRUE(db.context->executeReadWithIdentifier(identifier, [&](const ReadConnection&) {
        readStarted.set_value();
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (!gem::waitsOn(writeQueue.get(), reader->queue().get()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        readAnswered.set_value(db.context->executeReadWriteAndWait([](const WriteConnection&) {}));
    }));
    readStarted.get_future().wait();

    std::promise<gem::TransactionResult> writeAnswered;
    bool readInWrite = false;
    db.context->executeWrite(
        [&](const WriteConnection& w, bool&, gem::TransactionCompletion&) {
            w->query("INSERT INTO t VALUES (1, 'x')")->execute();
            readInWrite = db.context->executeReadAndWaitWithIdentifier(
                identifier, [](const ReadConnection& r) { r->query("SELECT 1")->next(); });
        },
        [&](const gem::TransactionResult& result) { writeAnswered.set_value(result); });

    auto refused = readAnswered.get_future();
    ASSERT_EQ(refused.wait_for(kHangGuard), std::future_status::ready) << "deadlock";
    const gem::TransactionResult inner = refused.get();
    EXPECT_EQ(inner.outcome, gem::TransactionOutcome::kNotRun);
    EXPECT_NE(inner.message.find("waits on the caller"), std::string::npos) << inner.message;

    auto outer = writeAnswered.get_future();
    ASSERT_EQ(outer.wait_for(kHangGuard), std::future_status::ready) << "deadlock";
    EXPECT_TRUE(outer.get().committed());
    EXPECT_TRUE(readInWrite);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 1);
}

}  // namespace
