// A start right after the running copy was killed or crashed: while the old
// copy's last threads still end, its socket takes connections that no one
// reads and its data folder's lock is still held. The new copy hands nothing
// over to it, listens in its place and takes the lock once the old copy has
// ended, so that its own window comes up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "Biz/Launch/single_instance.h"
#include "Biz/System/system_util.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace biz_start_after_kill_test {

using quenrak::test::runBizUntil;

constexpr char kReadyEnv[] = "QUENRAK_ENDING_COPY_READY";
constexpr char kDataEnv[] = "QUENRAK_ENDING_COPY_DATA";

// The state letter of the main thread of `pid` ('-': none).
char mainThreadState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? '-' : text[end + 2];
}

// A first copy on its way out, in a process of its own: it listens and holds
// the data folder's lock as the program does, then its main thread ends while
// another thread lives on with its files, as a killed program's threads end
// one after the other.
TEST(StartAfterKillChild, DISABLED_ACopyOnItsWayOut) {
    const char* ready = std::getenv(kReadyEnv);
    const char* data = std::getenv(kDataEnv);
    ASSERT_TRUE(ready && data);
    quenrak::test::bizApp();
    auto* first = new biz::SingleInstance(QStringLiteral("quenrak"));
    ASSERT_TRUE(first->listen());
    auto* lock = new QLockFile(biz::dataLockFile(QString::fromUtf8(data)));
    lock->setStaleLockTime(0);
    ASSERT_TRUE(lock->tryLock(0));
    std::thread([] {
        for (;;) ::pause();
    }).detach();
    std::ofstream(ready) << "listening\n";
    // The main thread alone ends, running nothing on its way out.
    ::syscall(SYS_exit, 0);
}

class StartAfterKill : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::bizApp();
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) runtimeBefore_ = runtime;
        const std::string runtime = dir_.file("run");
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::filesystem::create_directories(data_);
        old_ = quenrak::test::spawnSelf("StartAfterKillChild.DISABLED_ACopyOnItsWayOut",
                                        {std::string(kReadyEnv) + "=" + ready_, std::string(kDataEnv) + "=" + data_});
        ASSERT_GT(old_, 0);
        ASSERT_TRUE(runBizUntil(
            [&] { return std::filesystem::exists(ready_) && mainThreadState(old_) == 'Z'; }, 30000))
            << "the old copy did not come to its end";
    }

    void TearDown() override {
        if (old_ > 0) {
            ::kill(old_, SIGKILL);
            ::waitpid(old_, nullptr, 0);
        }
        if (runtimeBefore_) {
            ::setenv("XDG_RUNTIME_DIR", runtimeBefore_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    quenrak::test::TempDir dir_;
    const std::string data_ = dir_.file("data");
    const std::string ready_ = dir_.file("ready");
    std::optional<std::string> runtimeBefore_;
    pid_t old_ = 0;
};

TEST_F(StartAfterKill, NothingIsHandedToACopyOnItsWayOutAndTheNewOneListensInItsPlace) {
    EXPECT_TRUE(biz::processEnding(old_));
    EXPECT_FALSE(biz::processEnded(old_));

    biz::SingleInstance second(QStringLiteral("quenrak"));
    EXPECT_FALSE(second.handOver({QStringLiteral("mailto:a@b.example")}));
    EXPECT_TRUE(second.listen());
}

TEST_F(StartAfterKill, TheDataFolderLockIsTakenOnceTheCopyOnItsWayOutHasEnded) {
    QLockFile lock(biz::dataLockFile(QString::fromStdString(data_)));
    lock.setStaleLockTime(0);
    // Its last thread still holds it.
    EXPECT_FALSE(biz::lockDataFolder(lock, 0));

    // Whether the end comes before the new copy looks or while it waits, the
    // lock is the new copy's once it has come; the old copy is left
    // uncollected until the end of the test.
    std::thread end([pid = old_] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, SIGKILL);
    });
    EXPECT_TRUE(biz::lockDataFolder(lock));
    end.join();
    qint64 owner = 0;
    QString host;
    QString application;
    ASSERT_TRUE(lock.getLockInfo(&owner, &host, &application));
    EXPECT_EQ(owner, QCoreApplication::applicationPid());
}

// A copy killed between making its lock file and writing its owner into it
// leaves the file empty: a later start takes it over once it is clearly not
// a live copy's that is still writing, and never a moment after it was made.
TEST(DataFolderLock, AnEmptyLockFileLeftByAKilledCopyIsTakenOverButNotAFreshOne) {
    quenrak::test::TempDir dir;
    const std::string data = dir.file("data");
    std::filesystem::create_directories(data);
    const QString file = biz::dataLockFile(QString::fromStdString(data));
    std::ofstream(file.toStdString()).flush();
    QLockFile lock(file);
    lock.setStaleLockTime(0);
    EXPECT_FALSE(biz::lockDataFolder(lock, 0)) << "an empty lock file just made may be a live copy's";

    std::filesystem::last_write_time(file.toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    ASSERT_TRUE(biz::lockDataFolder(lock, 0)) << "an empty lock file left a minute ago keeps every start out";
    qint64 owner = 0;
    QString host;
    QString application;
    ASSERT_TRUE(lock.getLockInfo(&owner, &host, &application));
    EXPECT_EQ(owner, QCoreApplication::applicationPid());
}

}  // namespace biz_start_after_kill_test
