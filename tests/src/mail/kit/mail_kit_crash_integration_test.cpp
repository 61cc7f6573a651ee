// Update batches survive a killed process: a child moves 51 mails, which go
// out as two offline tasks (49, then 2); the service answers the first
// batch that reaches it and holds the other while the child is killed with
// SIGKILL. A second child over the same files sends the held batch again
// and never the answered one.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"
#include "tests/service/auth_support.h"
#include "tests/src/mail/child_sdk.h"

namespace {

namespace fs = std::filesystem;
namespace testservice = quenrak::testservice;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

constexpr int kMails = 51;
constexpr const char* kStoredTasks = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";

// ---- the child

// Run by the parent in a process of its own. Mode "move": sign in over the
// shared folder, sync the inbox, move every mail, tell the parent once the
// first batch is done (both sent, its stored task gone, the second's kept)
// and wait to be killed. Mode "reload": load the stored account and wait until no
// stored task is left.
TEST(MailKitCrashChild, DISABLED_Run) {
    const std::string mode = mailworld::childEnv("QUENRAK_MAILKIT_MODE");
    mailworld::ChildSdk child;
    ASSERT_FALSE(child.dir.empty() || mode.empty());
    if (mode == "move") {
        auto account = child.signIn();
        auto db = child.database();
        ASSERT_TRUE(MailWorld::Sync(db, "1").ok);
        MailWorld::Exec(db, "UPDATE Mail SET folderRID = " + std::to_string(MailWorld::FolderOf(db, "5")->rid()));
        std::vector<std::shared_ptr<wan::Mail>> rows;
        for (const auto& row : MailWorld::RowsOf(db, "SELECT itemID FROM Mail ORDER BY sendDate")) {
            rows.push_back(MailWorld::MailOf(db, row[0]));
        }
        ASSERT_EQ(rows.size(), size_t(kMails));
        wan::MailAgentProvider::GetInstance()->GetSyncAgent(account)->MoveMails(rows, nullptr, nullptr);
        // Both batches are stored before they go out; the parent says when
        // both reached the service. One stored task left after that is the
        // held one: the answered batch is done. Waiting for the count to read
        // 2 on the way could miss it on a loaded machine, where the answered
        // batch may be removed before the next look.
        ASSERT_TRUE(runMainUntil(
            [&] {
                return fs::exists(child.dir + "/both-batches-sent") && MailWorld::ValueOf(db, kStoredTasks) == "1";
            },
            std::chrono::seconds(60)));
        std::ofstream(child.dir + "/first-batch-done") << "1";
        runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    child.reload();
    auto db = child.database();
    ASSERT_TRUE(runMainUntil([&] { return MailWorld::ValueOf(db, kStoredTasks) == "0"; }, std::chrono::seconds(30)));
    quenrak::test::flushWrites(db);
}

// ---- the parent

// The sizes of the update batches that reached the service, in the order
// they arrived; with `held`, only those the service held.
std::vector<size_t> updateSizes(MailWorld& world, bool held = false) {
    std::vector<size_t> sizes;
    for (const auto& request : world.world.service.requests()) {
        if (request.path != "v1/items/update" || (held && !request.stalled)) continue;
        if (auto data = testservice::auth_support::dataObject(request)) sizes.push_back((*data)["mails"].size());
    }
    return sizes;
}

pid_t spawnChild(MailWorld& world, const std::string& dir, const std::string& mode) {
    return mailworld::ChildSdk::spawn(world, "MailKitCrashChild.DISABLED_Run", dir, {"QUENRAK_MAILKIT_MODE=" + mode});
}

TEST(MailKitCrash, AKilledProcessSendsItsUnfinishedUpdateBatchAgainAndTheFinishedOneNever) {
    MailWorld world;
    for (int i = 0; i < kMails; ++i) {
        world.file("1", mailworld::serverMail("m" + std::to_string(i), "a@example.com", 1700000000000 + i));
    }
    quenrak::test::TempDir shared;
    world.world.service.clearRequests();
    world.world.service.script("api", "v1/items/update", testservice::faults::delay(std::chrono::milliseconds(0)));
    world.world.service.script("api", "v1/items/update", testservice::faults::stall());

    const pid_t mover = spawnChild(world, shared.path(), "move");
    const bool stalled = mailworld::waitFor([&] { return updateSizes(world).size() == 2; }) &&
                         (std::ofstream(shared.file("both-batches-sent")) << "1") &&
                         mailworld::waitFor([&] { return fs::exists(shared.file("first-batch-done")); });
    kill(mover, SIGKILL);
    int status = 0;
    waitpid(mover, &status, 0);
    ASSERT_TRUE(stalled);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    // The queue runs both batches at once, so either may reach the service
    // second and be held; it is nearly always the batch of 2.
    auto sent = updateSizes(world);
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<size_t>{2, 49}));
    const auto held = updateSizes(world, true);
    ASSERT_EQ(held.size(), 1u);

    world.world.service.clearScripts("api", "v1/items/update");
    world.world.service.clearRequests();
    const pid_t reloader = spawnChild(world, shared.path(), "reload");
    waitpid(reloader, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(updateSizes(world), held);
    // The service moved every mail once: one batch before the kill, the held
    // one after the restart.
    const auto moved =
        world.state([](testservice::StateData& d) { return d.items.items(mailworld::kEmail, "5").size(); });
    EXPECT_EQ(moved, size_t(kMails));
}

}  // namespace
