// A database holds a mailbox: whatever the umask, its file and the WAL,
// shared-memory and journal files beside it are readable by their owner
// only, and the folder a new database is made in is closed to others.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/gem/gem_test_support.h"

namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Sets a wide umask for one test and puts the old one back.
struct WideUmask {
    mode_t old = ::umask(0);
    ~WideUmask() { ::umask(old); }
};

// Opens `path` in a context of its own and runs `sql` in one write job.
bool writeOnce(const std::string& path, const std::string& sql) {
    auto context = std::make_shared<gem::Context>();
    context->setName(gemtest::uniqueName("mode"));
    if (!context->setDBPath(path, nullptr).usable()) return false;
    bool ran = false;
    auto result = context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto q = c->query(sql);
        ran = q && q->execute();
    });
    return ran && result.committed();
}

TEST(DatabaseFileMode, ANewDatabaseItsWalAndSharedMemoryAreOwnerOnlyAndItsFolderToo) {
    WideUmask wide;
    quenrak::test::TempDir dir;
    const std::string folder = dir.file("account");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);

    auto context = std::make_shared<gem::Context>();
    context->setName(gemtest::uniqueName("mode"));
    ASSERT_TRUE(context->setDBPath(folder + "/user.sqlite", nullptr).usable());
    bool ran = false;
    auto result = context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto q = c->query("CREATE TABLE t (v TEXT)");
        ran = q && q->execute();
    });
    ASSERT_TRUE(ran && result.committed());

    EXPECT_EQ(modeOf(folder), 0700u);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 3) << "the database, its WAL and its shared memory";
}

TEST(DatabaseFileMode, AnOlderDatabaseLeftReadableToOthersIsNarrowedWhenOpened) {
    WideUmask wide;
    quenrak::test::TempDir dir;
    const std::string path = dir.file("old.sqlite");
    ASSERT_TRUE(writeOnce(path, "CREATE TABLE t (v TEXT)"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(path + suffix)) ::chmod((path + suffix).c_str(), 0644);
    }
    ASSERT_TRUE(writeOnce(path, "INSERT INTO t VALUES ('x')"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(path + suffix)) EXPECT_EQ(modeOf(path + suffix), 0600u) << suffix;
    }
}

}  // namespace
