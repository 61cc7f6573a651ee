// Jobs whose function throws end once, with failure, and leave their
// connection as they found it: no transaction open, no lock held, not busy.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "gem_test_support.h"

namespace {

using gemtest::Recorder;
using gemtest::TestDatabase;
using Connection = std::shared_ptr<gem::ReadWriteConnection>;

// Generous: only a guard against a job that never answers.
constexpr auto kHangGuard = std::chrono::seconds(60);

struct Thrower {
    const char* name;
    std::function<void()> fire;
};

const std::vector<Thrower>& throwers() {
    static const std::vector<Thrower> all = {
        {"std::exception", [] { throw std::runtime_error("disk said no"); }},
        {"anything else", [] { throw 42; }},
    };
    return all;
}

struct ThrowingJobTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(db.exec("CREATE TABLE t (rid INTEGER PRIMARY KEY, v)"));
        db.drainNotices();
        db.context->addChangeResponder(recorder);
    }

    // The file is free at once: another handle writes and reads it without
    // waiting for any lock, and the read-write connection is idle.
    void expectFileFree() {
        auto rw = db.context->readWriteConn();
        EXPECT_FALSE(rw->isBusy());
        EXPECT_FALSE(rw->isInTransaction());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db.path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(other, 0);
        EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES (100, 'other')", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other);
        EXPECT_EQ(sqlite3_exec(other, "DELETE FROM t WHERE rid = 100", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        db.drainNotices();
        recorder->clear();
    }

    TestDatabase db;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ThrowingJobTest, WaitingWriteThatThrowsRollsBackAndSaysWhy) {
    for (const Thrower& thrower : throwers()) {
        SCOPED_TRACE(thrower.name);
        db.drainNotices();
        recorder->clear();
        const auto result = db.context->executeReadWriteAndWait([&](const Connection& c) {
            ASSERT_TRUE(c->query("INSERT INTO t VALUES (1, 'lost')")->execute());
            thrower.fire();
        });
        EXPECT_EQ(result.outcome, gem::TransactionOutcome::kRolledBack);
        EXPECT_NE(result.message.find("threw"), std::string::npos) << result.message;
        EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 0);
        db.drainNotices();
        EXPECT_TRUE(recorder->notices().empty());
        expectFileFree();
        EXPECT_TRUE(db.exec("INSERT INTO t VALUES (2, 'kept')"));
        EXPECT_TRUE(db.exec("DELETE FROM t"));
    }
}

TEST_F(ThrowingJobTest, AsynchronousWriteThatThrowsAnswersEachCompletionOnce) {
    for (const Thrower& thrower : throwers()) {
        SCOPED_TRACE(thrower.name);
        struct Answers {
            std::atomic<int> job{0};
            std::atomic<int> caller{0};
            std::promise<gem::TransactionResult> done;
        };
        auto answers = std::make_shared<Answers>();
        auto done = answers->done.get_future();
        db.context->executeWrite(
            [thrower, answers](const Connection& c, bool&, gem::TransactionCompletion& completion) {
                completion = [answers](const gem::TransactionResult&) { ++answers->job; };
                c->query("INSERT INTO t VALUES (1, 'lost')")->execute();
                thrower.fire();
            },
            [answers](const gem::TransactionResult& result) {
                if (++answers->caller == 1) answers->done.set_value(result);
            });
        ASSERT_EQ(done.wait_for(kHangGuard), std::future_status::ready) << "the job never answered";
        const gem::TransactionResult result = done.get();
        EXPECT_EQ(result.outcome, gem::TransactionOutcome::kRolledBack);
        // Before any other write: nothing waits for a later job to free the file.
        expectFileFree();
        EXPECT_TRUE(db.exec("INSERT INTO t VALUES (2, 'kept')"));
        EXPECT_EQ(answers->job.load(), 1);
        EXPECT_EQ(answers->caller.load(), 1);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), 1);
        EXPECT_TRUE(db.exec("DELETE FROM t"));
    }
}

TEST_F(ThrowingJobTest, ReadThatThrowsFailsAndLeavesItsConnectionIdle) {
    db.context->database()->setPoolLimit(1);
    auto connection = db.context->readConn();
    EXPECT_FALSE(db.context->executeReadAndWait(
        [](const std::shared_ptr<gem::ReadConnection>&) { throw std::runtime_error("reader gave up"); }));
    EXPECT_FALSE(connection->isBusy());
    // The same in a job that nobody waits for.
    ASSERT_TRUE(db.context->executeRead([](const std::shared_ptr<gem::ReadConnection>&) { throw 7; }));
    db.drainReaders();
    EXPECT_FALSE(connection->isBusy());
    bool read = false;
    EXPECT_TRUE(db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        read = c == connection && c->query("SELECT count(*) FROM t")->next();
    }));
    EXPECT_TRUE(read);
}

TEST_F(ThrowingJobTest, SetUpWhoseTableCallbackThrowsFailsInsteadOfHanging) {
    db.context->setLatestVersion(2);
    auto throwing = [](const Connection& c) {
        c->query("CREATE TABLE half_done (a)")->execute();
        throw std::runtime_error("description unreadable");
    };
    std::promise<gem::TransactionResult> answered;
    auto future = answered.get_future();
    db.context->asyncSetupWithTableMigrationCB(
        throwing, [&answered](const gem::TransactionResult& result) { answered.set_value(result); });
    ASSERT_EQ(future.wait_for(kHangGuard), std::future_status::ready) << "the set-up never answered";
    EXPECT_EQ(future.get().outcome, gem::TransactionOutcome::kRolledBack);

    const auto waited = db.context->setupWithTableMigrationCB(throwing);
    EXPECT_EQ(waited.outcome, gem::TransactionOutcome::kRolledBack);
    EXPECT_NE(waited.message.find("threw"), std::string::npos) << waited.message;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'half_done'"), 0);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 0);
    EXPECT_FALSE(db.context->versionWritten());
    // Nothing is left behind that would stop a set-up that works.
    EXPECT_TRUE(db.context->setupWithTableMigrationCB([](const Connection&) {}).committed());
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 2);
}

}  // namespace
