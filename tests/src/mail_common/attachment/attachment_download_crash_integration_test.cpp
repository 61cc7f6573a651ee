// A process killed with SIGKILL in the middle of attachment downloads leaves
// each target as it was: an earlier complete copy untouched, and no file
// where there was none. The parent runs this program again as a child that
// downloads two files slowly and reports when both are half-way.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/src/mail_common/attachment/attachment_world.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"


namespace attachmenttest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kMarkEnv = "QUENRAK_ATTACHMENT_CRASH_MARK";
constexpr const char* kOlderCopy = "the older complete copy";

// Run by the parent in a process of its own; never ends by itself.
TEST(AttachmentDownloadCrashChild, DISABLED_Run) {
    const char* mark = std::getenv(kMarkEnv);
    ASSERT_TRUE(mark);
    AttachmentWorld world;
    auto kept = world.storeRow("kept", "kept.bin");
    auto fresh = world.storeRow("fresh", "fresh.bin");
    const std::string keptPath = wan::DownloadAttachmentTask::LocalPathOf(*kept);
    const std::string freshPath = wan::DownloadAttachmentTask::LocalPathOf(*fresh);
    writeFile(keptPath, kOlderCopy);
    world.service().script("content", "v1/attachment",
                           faults::sticky(faults::slowBody(100ull << 20, 256 * 1024, 50ms)));
    auto keptProgress = std::make_shared<Progress>();
    auto freshProgress = std::make_shared<Progress>();
    Outcome a;
    Outcome b;
    world.files()->downloadAttachment(kept, "mail-1", "", world.account, a.success(), a.failure(), keptProgress);
    world.files()->downloadAttachment(fresh, "mail-1", "", world.account, b.success(), b.failure(), freshProgress);
    auto halfWay = [](const std::shared_ptr<Progress>& p) {
        auto all = p->all();
        return !all.empty() && all.back().first > (2ll << 20);
    };
    ASSERT_TRUE(runMainUntil([&] { return halfWay(keptProgress) && halfWay(freshProgress); }, 60s));
    {
        const std::string temporary = std::string(mark) + ".tmp";
        std::ofstream(temporary) << world.world.folder.path() << "\n" << keptPath << "\n" << freshPath << "\n";
        fs::rename(temporary, mark);
    }
    runMainUntil([] { return false; }, 120s);
}

TEST(AttachmentDownloadCrash, AKillMidTransferLeavesEveryTargetAsItWas) {
    quenrak::test::TempDir dir;
    const std::string mark = dir.file("mark");
    const pid_t pid =
        quenrak::test::spawnSelf("AttachmentDownloadCrashChild.DISABLED_Run", {std::string(kMarkEnv) + "=" + mark});
    ASSERT_NE(pid, 0);

    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(fs::exists(mark)) << "the child never got half-way";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    std::ifstream in(mark);
    std::string childFolder, keptPath, freshPath;
    std::getline(in, childFolder);
    std::getline(in, keptPath);
    std::getline(in, freshPath);
    EXPECT_EQ(readFile(keptPath), kOlderCopy);
    EXPECT_FALSE(fs::exists(freshPath));
    // The killed child could not clean up after itself.
    std::error_code ec;
    if (!childFolder.empty()) fs::remove_all(childFolder, ec);
}

}  // namespace
}  // namespace attachmenttest
