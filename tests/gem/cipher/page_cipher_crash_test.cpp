// A process that dies with SIGKILL between commit and checkpoint (WAL), or in
// the middle of writing a transaction into the database file (rollback
// journal left hot), must leave a file that reopens with the key and shows
// exactly the committed rows.
#include "gem/cipher/page_cipher.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/gem/cipher/cipher_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using cipher_test::Db;
using cipher_test::exec;
using cipher_test::rows;

const std::string kKey = "crash key";

// Runs in the child process only: no gtest assertions, exit codes tell what
// went wrong before the kill.
[[noreturn]] void childCommitsThenDies(const std::string& path, const char* mode) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) _exit(10);
    if (gem::sqlite3_key(db, kKey.data(), static_cast<int>(kKey.size())) != SQLITE_OK) _exit(11);
    const std::string setup = std::string("PRAGMA journal_mode=") + mode +
                              "; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=10;"
                              "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)";
    if (exec(db, setup) != SQLITE_OK) _exit(12);
    for (int batch = 0; batch < 5; ++batch) {
        if (exec(db, "WITH RECURSIVE c(value) AS (SELECT 1 UNION ALL SELECT value+1 FROM c WHERE value<100) "
                     "INSERT INTO t(v) SELECT printf('committed %d %.200c', value, 'c') FROM c") != SQLITE_OK) {
            _exit(13);
        }
    }
    // An uncommitted transaction that rewrites every row: with a cache of
    // ten pages it spills into the database file (rollback) or the log.
    if (exec(db, "BEGIN; UPDATE t SET v = 'uncommitted' || v; "
                 "WITH RECURSIVE c(value) AS (SELECT 1 UNION ALL SELECT value+1 FROM c WHERE value<300) "
                 "INSERT INTO t(v) SELECT printf('uncommitted %.300c', 'u') FROM c") != SQLITE_OK) {
        _exit(14);
    }
    kill(getpid(), SIGKILL);
    _exit(15);
}

// The child: a process of its own started by the test below, not a fork of
// a test program whose other tests may have left threads holding locks that
// a forked child would wait on for ever.
TEST(CrashChild, DISABLED_CommitsThenDies) {
    const char* path = std::getenv("QUENRAK_CRASH_PATH");
    const char* mode = std::getenv("QUENRAK_CRASH_MODE");
    if (!path || !mode) _exit(9);
    gem::registerPageCipher();
    childCommitsThenDies(path, mode);
}

class CrashTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { gem::registerPageCipher(); }
    quenrak::test::TempDir dir_;
};

TEST_P(CrashTest, ReopenShowsExactlyTheCommittedRows) {
    const std::string mode = GetParam();
    const std::string path = dir_.file("crash.db");
    const pid_t child = quenrak::test::spawnSelf("CrashChild.DISABLED_CommitsThenDies",
                                                 {"QUENRAK_CRASH_PATH=" + path, "QUENRAK_CRASH_MODE=" + mode});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    // The state the kill left behind is the one this test is about.
    if (mode == "wal") {
        ASSERT_GT(std::filesystem::file_size(path + "-wal"), 100000u);
    } else {
        ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
        ASSERT_GT(std::filesystem::file_size(path + "-journal"), 4096u);
    }
    EXPECT_FALSE(cipher_test::contains(cipher_test::readFile(path), "committed"));
    EXPECT_FALSE(cipher_test::contains(cipher_test::readFile(path + (mode == "wal" ? "-wal" : "-journal")),
                                       "committed"));

    Db db(path);
    ASSERT_EQ(gem::sqlite3_key(db, kKey.data(), static_cast<int>(kKey.size())), SQLITE_OK);
    EXPECT_EQ(rows(db, "SELECT count(*), count(DISTINCT v) FROM t"), std::vector<std::string>{"500|100"});
    EXPECT_EQ(rows(db, "SELECT count(*) FROM t WHERE v NOT LIKE 'committed %'"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    db.close();
    if (mode != "wal") {
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

INSTANTIATE_TEST_SUITE_P(JournalModes, CrashTest, ::testing::Values("wal", "delete"));

}  // namespace
