/*
 * Takes gem contexts through their life and checks the rules at each stage: opening a file that is
 * damaged, locked or keyed, handing out row ids, keeping responders and class registrations, and
 * being dropped in the middle of set-up. The open tests compare the outcome of setDBPath with what
 * is left on disk, since only the damaged file may be moved and the others must stay usable. The
 * row id tests depend on an order of calls: register the class, load the stored maximum inside a
 * write job, then take ids that follow it.
 */
#include "gem/context.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "gem_test_support.h"
#include "tests/support/capture_logger.h"

extern char** environ;

namespace {

using gemtest::Recorder;
using gemtest::TestDatabase;
namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted to make two listings comparable
// with ==.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ContextTest, AFileThatIsNotADatabaseIsMovedAsideReportedAndLogged) {
    quenrak::test::ScopedCaptureLogger log;
    quenrak::test::TempDir dir;
    const std::string path = dir.file("user.sqlite");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(4096, 'x');
    }
    auto context = std::make_shared<gem::Context>();
    context->setName(gemtest::uniqueName("bad"));
    const gem::OpenResult result = context->setDBPath(path, nullptr);
    EXPECT_EQ(result.outcome, gem::OpenOutcome::kMovedAside);
    EXPECT_EQ(result.code, SQLITE_NOTADB);
    ASSERT_EQ(result.movedTo.size(), 1u);
    // rfind at position 0 checks a prefix: the new name is the old path with something added.
    EXPECT_EQ(result.movedTo[0].rfind(path, 0), 0u);
    EXPECT_EQ(fs::file_size(result.movedTo[0]), 4096u);  // kept, not destroyed
    EXPECT_FALSE(fs::exists(path));
    quenrak::test::CaptureLogger::flush();
    bool logged = false;
    for (const auto& line : log->lines()) {
        if (line.level == zorvel::kLogError && line.message.find("moved aside") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged);
    // The next connection starts a new database.
    auto created = context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        EXPECT_TRUE(c->query("CREATE TABLE t (a)")->execute());
    });
    EXPECT_TRUE(created.committed());
}

// Another process holds the database's exclusive lock until its input closes.
class LockingProcess {
public:
    // Runs the sqlite3 shell with its input and output on pipes. An early return leaves locked_
    // false, so a caller must check locked() before relying on the lock.
    explicit LockingProcess(const std::string& path) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the write end of its own input, or closing it in the parent
        // would never give the shell end of file.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = "/usr/bin/sqlite3";
        std::string file = path;
        char* argv[] = {program.data(), file.data(), nullptr};
        // posix_spawn leaves the pid unspecified on failure; -1 keeps the destructor from waiting
        // for a process that is not there.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. With out[1] still open here, read would block instead
        // of returning 0 if the shell exited early.
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
        const std::string commands = "PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'locked';\n";
        if (write(input_, commands.data(), commands.size()) < 0) return;
        // Waits for the answer, which comes once the lock is held.
        std::string seen;
        // Reading one byte at a time stops right after the word arrives; end of file or an error
        // also ends the loop, and locked_ then stays false.
        char c;
        while (seen.find("locked") == std::string::npos && read(output_, &c, 1) == 1) seen.push_back(c);
        locked_ = seen.find("locked") != std::string::npos;
    }
    ~LockingProcess() {
        // Closing the input comes first, because it is what makes the shell exit and release the
        // lock; waiting before that would hang.
        if (input_ >= 0) close(input_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        if (output_ >= 0) close(output_);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool locked_ = false;
};

TEST(ContextTest, ADatabaseLockedByAnotherProcessIsNotMovedAside) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("locked.sqlite");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE outbox (a); INSERT INTO outbox VALUES ('unsent draft');", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const auto before = filesIn(dir.path());
    // Declared outside the block, so the checks run after first the context and then the other
    // process are gone.
    gem::OpenResult result;
    {
        LockingProcess other(path);
        ASSERT_TRUE(other.locked());
        auto context = std::make_shared<gem::Context>();
        context->setName(gemtest::uniqueName("locked"));
        result = context->setDBPath(path, nullptr);
    }
    EXPECT_EQ(result.outcome, gem::OpenOutcome::kRetryableFailure);
    EXPECT_EQ(result.code & 0xff, SQLITE_BUSY);
    EXPECT_FALSE(result.usable());
    EXPECT_EQ(filesIn(dir.path()), before);
    // Once the other process is gone the same file opens with its rows.
    auto context = std::make_shared<gem::Context>();
    context->setName(gemtest::uniqueName("relock"));
    EXPECT_EQ(context->setDBPath(path, nullptr).outcome, gem::OpenOutcome::kOpened);
    int64_t rows = 0;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = c->query("SELECT count(*) FROM outbox");
        if (q && q->next()) rows = q->int64ValueAtIndex(0);
    });
    EXPECT_EQ(rows, 1);
}

TEST(ContextTest, KeyedDatabaseOpensOnlyWithItsKeyAndIsNeverMovedAsideForAWrongOne) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("keyed.sqlite");
    const std::string key("0123456789abcdef", 16);
    // Hands back the context with the result, so the database stays open for as long as the caller
    // keeps the pair.
    auto open = [&](const std::string& with) {
        auto context = std::make_shared<gem::Context>();
        context->setName(gemtest::uniqueName("keyed"));
        auto result = context->setDBPath(path, [with] { return with; });
        return std::make_pair(context, result);
    };
    {
        auto [context, result] = open(key);
        ASSERT_EQ(result.outcome, gem::OpenOutcome::kOpened);
        auto written = context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            c->query("CREATE TABLE drafts (body TEXT)")->execute();
            c->query("INSERT INTO drafts VALUES ('plain words on disk?')")->execute();
        });
        ASSERT_TRUE(written.committed());
    }
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the raw file after its context is gone. An unencrypted database starts with the
        // text SQLite format 3, so neither that nor the inserted words may appear.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("plain words"), std::string::npos);
        EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    }
    {
        auto [context, result] = open(key);
        EXPECT_EQ(result.outcome, gem::OpenOutcome::kOpened);
        int64_t rows = 0;
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = c->query("SELECT count(*) FROM drafts");
            if (q && q->next()) rows = q->int64ValueAtIndex(0);
        });
        EXPECT_EQ(rows, 1);
    }
    // A wrong or missing key is not damage: the open fails and the file stays.
    for (const std::string& wrong : {std::string("another key entirely"), std::string()}) {
        auto [context, result] = open(wrong);
        EXPECT_EQ(result.outcome, gem::OpenOutcome::kKeyRejected);
        EXPECT_FALSE(result.usable());
        // SQLite gives the same code here as for the file of x bytes in the first test; the
        // outcome is what separates a refused key from damage.
        EXPECT_EQ(result.code, SQLITE_NOTADB);
        EXPECT_TRUE(result.movedTo.empty());
    }
    auto [context, result] = open(key);
    EXPECT_EQ(result.outcome, gem::OpenOutcome::kOpened);
}

TEST(ContextTest, RowIdsContinueAfterTheStoredMaximumAndAreUniqueAcrossThreads) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE Mail (rid INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db.exec("INSERT INTO Mail VALUES (41)"));
    EXPECT_EQ(db.context->nextRID(11), 0u);  // not registered
    db.context->registerManagedClass("Mail", 11);
    // The registry is indexed by class id, so filling slot 11 makes it twelve slots long, 0 to 11.
    EXPECT_EQ(db.context->managedClassCount(), 12u);
    EXPECT_EQ(db.context->nextRID(10), 0u);  // a slot that was never filled
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        db.context->loadMaxRIDForClassID(11, c);
    });
    // The stored maximum is 41, so the first id after loading is 42; the 0 returned earlier means
    // that there is no id to give.
    EXPECT_EQ(db.context->nextRID(11), 42u);

    std::vector<std::vector<uint64_t>> taken(8);
    std::vector<std::thread> threads;
    for (auto& ids : taken) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) ids.push_back(db.context->nextRID(11));
        });
    }
    for (auto& t : threads) t.join();
    std::set<uint64_t> all;
    for (const auto& ids : taken) all.insert(ids.begin(), ids.end());
    // Eight threads take 1000 ids each; a set drops duplicates, so 8000 entries mean that none was
    // given twice. The lowest is 43 because 42 went to the check above.
    EXPECT_EQ(all.size(), 8000u);
    EXPECT_EQ(*all.begin(), 43u);
}

TEST(ContextTest, IdsHandedOutBeforeTheSeedStillSkipStoredRows) {
    TestDatabase db;
    ASSERT_TRUE(db.exec("CREATE TABLE Mail (rid INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db.exec("INSERT INTO Mail VALUES (100)"));
    db.context->registerManagedClass("Mail", 11);
    EXPECT_EQ(db.context->nextRID(11), 1u);  // a row made before set-up
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The counter has already given 1; loading lifts it past the stored 100, so the next id is
        // 101 rather than 2.
        db.context->loadMaxRIDForClassID(11, c);
    });
    EXPECT_EQ(db.context->nextRID(11), 101u);
}

TEST(ContextTest, RespondersAreHeldWeaklyAndRemovedOneEntryAtATime) {
    gem::Context context;
    auto kept = std::make_shared<Recorder>();
    auto gone = std::make_shared<Recorder>();
    context.addChangeResponder(kept);
    context.addChangeResponder(kept);
    context.addChangeResponder(gone);
    // This was the only strong reference, so the context's entry for it is now dead and must be
    // skipped: two notices remain, one for each entry of kept.
    gone.reset();
    context.notifyChangeResponders("Mail", {1});
    EXPECT_EQ(kept->notices().size(), 2u);
    context.removeChangeResponder(kept);
    kept->clear();
    context.notifyChangeResponders("Mail", {2});
    EXPECT_EQ(kept->notices().size(), 1u);
}

TEST(ContextTest, RegisteringAClassGrowsTheRegistryAndKeepsTheFirstEntry) {
    gem::Context context;
    context.registerManagedClass("AccountConfig", 9);
    // Slot 9 is already taken, so this neither replaces the name nor adds a slot.
    context.registerManagedClass("Other", 9);
    EXPECT_EQ(context.managedClassCount(), 10u);
    uint32_t id = 0;
    EXPECT_TRUE(context.classIDForTable("AccountConfig", id));
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(context.nextRID(9), 1u);
    EXPECT_EQ(context.nextRID(3), 0u);
}

TEST(ContextTest, ContextDroppedDuringTheAsynchronousSetUpIsNeverUsedAfterwards) {
    quenrak::test::TempDir dir;
    auto context = std::make_shared<gem::Context>();
    context->setName(gemtest::uniqueName("dropped"));
    context->setLatestVersion(3);
    context->addMigration(2, [](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        c->query("CREATE TABLE step2 (a)")->execute();
    });
    ASSERT_TRUE(context->setDBPath(dir.file("user.sqlite"), nullptr).usable());
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    // Shared with the answer callback, so the promise still exists if the callback runs after the
    // test has given up at the time limit.
    auto answered = std::make_shared<std::promise<gem::TransactionResult>>();
    auto result = answered->get_future();
    // The owner gives up (a sign-in cancelled) while the table callback runs.
    context->asyncSetupWithTableMigrationCB(
        [&entered, released](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            c->query("CREATE TABLE t (a)")->execute();
            entered.set_value();
            released.wait();
        },
        [answered](const gem::TransactionResult& outcome) { answered->set_value(outcome); });
    // The drop has to fall in the middle of set-up, so the test waits until the table callback is
    // running and then holds it there.
    entered.get_future().wait();
    std::weak_ptr<gem::Context> watched = context;
    context.reset();
    release.set_value();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the set-up never answered";
    const gem::TransactionResult outcome = result.get();
    EXPECT_EQ(outcome.outcome, gem::TransactionOutcome::kNotRun);
    EXPECT_EQ(outcome.message, "context gone");
    EXPECT_TRUE(watched.expired());
}

TEST(ContextTest, ColumnPositionsGoWithTheirContext) {
    const std::vector<gem::ColumnSchema> columns = {{"rid", "INTEGER", true, "", {}}, {"b", "TEXT", false, "", {}},
                                                    {"a", "TEXT", false, "", {}}};
    std::vector<std::weak_ptr<const std::vector<int32_t>>> seen;
    for (int i = 0; i < 20; ++i) {
        TestDatabase db;
        db.context->registerManagedClass("T", 3);
        EXPECT_EQ(db.context->columnPositions(3), nullptr) << "the declared order until set-up";
        ASSERT_TRUE(db.exec("CREATE TABLE T (rid INTEGER PRIMARY KEY, a TEXT, b TEXT)"));
        db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            db.context->setColumnPositions(3, db.context->columnsOfTable("T", columns, c));
        });
        auto positions = db.context->columnPositions(3);
        ASSERT_TRUE(positions);
        // Declared order is rid, b, a and table order rid, a, b. Entry i is the table position of
        // declared column i, so b maps to 2 and a to 1.
        EXPECT_EQ(*positions, (std::vector<int32_t>{0, 2, 1}));
        db.context->setColumnPositions(7, {1, 2});  // not registered: nothing kept
        EXPECT_EQ(db.context->columnPositions(7), nullptr);
        // seen holds weak pointers, and the local shared pointer ends with the round, so a pointer
        // that is still valid later would mean something else kept the positions alive.
        seen.push_back(positions);
    }
    for (const auto& positions : seen) EXPECT_TRUE(positions.expired()) << "nothing outlives its database";
}

TEST(ContextTest, OperationsBeforeSetDBPathRunNothing) {
    auto context = std::make_shared<gem::Context>();
    bool ran = false;
    EXPECT_FALSE(context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>&) { ran = true; }));
    EXPECT_EQ(context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>&) { ran = true; })
                  .outcome,
              gem::TransactionOutcome::kNotRun);
    // Both calls wait for their function, so ran would be set by now had either of them run it.
    EXPECT_FALSE(ran);
}

}  // namespace
