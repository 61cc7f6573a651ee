// A relaunch starts the program's file by argument vector: from a folder
// whose name holds shell syntax it starts the program with "--after-pid" and
// this process's id, and no shell runs what the name says. The new process
// waits for the old one to end, and at least half a second; an old one that
// has ended but that its parent has not collected yet has ended too.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLockFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Biz/System/system_util.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/temp_dir.h"

namespace biz_relaunch_test {

using quenrak::test::runBizUntil;

TEST(Relaunch, AProgramUnderAFolderNamedLikeShellCodeStartsAndTheCodeDoesNotRun) {
    quenrak::test::bizApp();
    quenrak::test::TempDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / "a\"$(touch PWNED)";
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "quenrak";
    const std::string marker = dir.file("marker");
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RELAUNCH_MARKER\"\n";
    ::chmod(program.c_str(), 0755);
    ::setenv("RELAUNCH_MARKER", marker.c_str(), 1);
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    ASSERT_TRUE(biz::relaunch({"--settings", "x"}, QString::fromStdString(program.string())));
    const bool started = runBizUntil([&] {
        std::ifstream in(marker);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        return all.find("x\n") != std::string::npos;
    });
    std::filesystem::current_path(before);
    ASSERT_TRUE(started);
    std::ifstream in(marker);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "--after-pid\n" + std::to_string(::getpid()) + "\n--settings\nx\n");
    for (const auto& where : {std::filesystem::path(dir.path()), folder, folder.parent_path().parent_path(), before}) {
        EXPECT_FALSE(std::filesystem::exists(where / "PWNED")) << where;
    }
}

TEST(Relaunch, TheRecoveryEmptiesBothFoldersButTheSettingsAndTheHeldLockThenStartsTheProgram) {
    quenrak::test::bizApp();
    quenrak::test::TempDir dir;
    const std::string program = dir.file("quenrak");
    const std::string marker = dir.file("marker");
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RELAUNCH_MARKER\"\n";
    ::chmod(program.c_str(), 0755);
    ::setenv("RELAUNCH_MARKER", marker.c_str(), 1);
    for (const char* folder : {"data/quenrak/db", "data/quenrak/conf", "cache/quenrak/images"}) {
        std::filesystem::create_directories(dir.file(folder));
        std::ofstream(dir.file(folder) + "/file") << "x";
    }
    const QString data = QString::fromStdString(dir.file("data/quenrak"));
    // The settings where the program looks first, and one named by
    // --settings in a folder of its own under the data folder.
    std::ofstream(dir.file("data/quenrak/settings.json")) << "{}";
    std::ofstream(dir.file("data/quenrak/conf/mine.json")) << "{}";
    std::ofstream(dir.file("data/quenrak/.hidden")) << "x";
    QLockFile lock(biz::dataLockFile(data));
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock(0));
    const QString named = QString::fromStdString(dir.file("data/quenrak/conf/mine.json"));

    ASSERT_TRUE(biz::wipeAndRelaunch(data, QString::fromStdString(dir.file("cache/quenrak")), {"--settings", named},
                                     QString::fromStdString(program), biz::keptThroughWipe(data, named)));

    EXPECT_TRUE(std::filesystem::is_empty(dir.file("cache/quenrak")));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.file("data/quenrak"))) {
        left.push_back(std::filesystem::relative(entry.path(), dir.file("data/quenrak")).string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"conf", "conf/mine.json", "quenrak.lock", "settings.json"}));
    // Still this process's: a second copy cannot take the folder.
    QLockFile other(biz::dataLockFile(data));
    other.setStaleLockTime(0);
    EXPECT_FALSE(other.tryLock(0));
    ASSERT_TRUE(runBizUntil([&] { return std::filesystem::exists(marker) && std::filesystem::file_size(marker) > 0; }));
}

TEST(Relaunch, TheNewProcessWaitsForTheOldOneAndHalfASecond) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(biz::waitForProcessEnd(gone));
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_FALSE(biz::waitForProcessEnd(::getpid(), 0, 100));
}

namespace {

// A child that has ended and that nobody collects while it lives: a zombie
// until the object goes.
class EndedChild {
public:
    EndedChild() : pid_(::fork()) {
        if (pid_ == 0) ::_exit(0);
        // Waits for the end but leaves the child uncollected.
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }
    ~EndedChild() { ::waitpid(pid_, nullptr, 0); }
    pid_t pid() const { return pid_; }
    // Still there to be collected: the kernel keeps its pid taken.
    bool uncollected() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
               info.si_pid == pid_;
    }

private:
    pid_t pid_;
};

// A child that runs until the object goes.
class RunningChild {
public:
    RunningChild() : pid_(::fork()) {
        if (pid_ == 0) {
            for (;;) ::pause();
        }
    }
    ~RunningChild() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

}  // namespace

TEST(Relaunch, TheNewProcessStartsAtOnceWhenTheOldOneHasEndedButIsNotCollected) {
    EndedChild old;
    ASSERT_TRUE(old.uncollected());
    // As the new copy waits: half a second at least, and not into its ten
    // seconds' time-out.
    EXPECT_TRUE(biz::waitForProcessEnd(old.pid()));
    EXPECT_TRUE(old.uncollected());
    EXPECT_TRUE(biz::processEnded(old.pid()));

    RunningChild running;
    EXPECT_FALSE(biz::processEnded(running.pid()));
    EXPECT_FALSE(biz::waitForProcessEnd(running.pid(), 0, 100));
}

}  // namespace biz_relaunch_test
