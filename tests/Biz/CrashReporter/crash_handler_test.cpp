// The fatal-signal handler: a child process that installs it and then
// faults or is signalled dies of that signal and leaves one report with the
// version, the signal, stack frames and the binary images, in place of the
// run marker.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Biz/CrashReporter/Upload/crash_handler.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace biz_crash_handler_test {

constexpr char kFolderVar[] = "QUENRAK_TEST_CRASH_FOLDER";
constexpr char kHowVar[] = "QUENRAK_TEST_CRASH_HOW";

// Runs only in the child: installs the handler and dies as told.
TEST(CrashHandlerChild, DISABLED_Die) {
    const char* folder = std::getenv(kFolderVar);
    const char* how = std::getenv(kHowVar);
    ASSERT_TRUE(folder && how);
    std::ofstream(std::string(folder) + "/running") << ::getpid() << "\n";
    ASSERT_TRUE(biz::installCrashHandler(folder, "9.8.7"));
    const std::string kind = how;
    if (kind == "fault") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (kind == "abort") {
        std::abort();
    } else {
        ::raise(std::atoi(how));
    }
    ::_exit(0);
}

struct Case {
    const char* how;
    int signal;
    const char* line;
};

TEST(CrashHandler, ADyingChildLeavesOneReportAndDiesOfItsSignal) {
    const Case cases[] = {
        {"11", SIGSEGV, "Signal: 11 (SIGSEGV)"},
        {"fault", SIGSEGV, "Signal: 11 (SIGSEGV)"},
        {"abort", SIGABRT, "Signal: 6 (SIGABRT)"},
        {"7", SIGBUS, "Signal: 7 (SIGBUS)"},
        {"4", SIGILL, "Signal: 4 (SIGILL)"},
        {"8", SIGFPE, "Signal: 8 (SIGFPE)"},
    };
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        quenrak::test::TempDir dir;
        const std::string folder = dir.file("crashes");
        std::filesystem::create_directories(folder);
        const pid_t child = quenrak::test::spawnSelf("CrashHandlerChild.DISABLED_Die",
                                                     {std::string(kFolderVar) + "=" + folder, std::string(kHowVar) + "=" + c.how,
                                                      "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0"});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);

        std::vector<std::filesystem::path> reports;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) reports.push_back(entry.path());
        ASSERT_EQ(reports.size(), 1u);  // the marker is gone
        const std::string name = reports[0].filename().string();
        EXPECT_EQ(name.rfind("Quenrak_", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("Quenrak_2026-01-01-000000.crash").size()) << name;

        std::ifstream in(reports[0]);
        std::stringstream text;
        text << in.rdbuf();
        const std::string report = text.str();
        EXPECT_NE(report.find("Version: 9.8.7\n"), std::string::npos);
        EXPECT_NE(report.find(std::string(c.line) + "\n"), std::string::npos) << report.substr(0, 200);
        const auto frames = report.find("Thread backtrace:\n");
        const auto images = report.find("Binary Images:\n");
        ASSERT_NE(frames, std::string::npos);
        ASSERT_NE(images, std::string::npos);
        ASSERT_LT(frames, images);
        // At least a few frames, each naming the program or a library.
        const std::string frameText = report.substr(frames, images - frames);
        EXPECT_GE(std::count(frameText.begin(), frameText.end(), '\n'), 4) << frameText;
        EXPECT_NE(frameText.find("[0x"), std::string::npos) << frameText;
        // The program's own image is listed as an address range.
        const std::string imageText = report.substr(images);
        const auto own = imageText.find(" " + self + "\n");
        ASSERT_NE(own, std::string::npos) << imageText.substr(0, 400);
        const auto lineStart = imageText.rfind('\n', own) + 1;
        EXPECT_EQ(imageText.compare(lineStart, 2, "0x"), 0);
        EXPECT_NE(imageText.find(" - 0x", lineStart), std::string::npos);
    }
}

}  // namespace biz_crash_handler_test
