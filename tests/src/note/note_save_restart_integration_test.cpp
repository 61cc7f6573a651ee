// A note saved without the service, by a process that is then killed: the
// next start, still without the service, keeps it; once the service is
// back exactly one save reaches it.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_security_util.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/service/fault_script.h"
#include "tests/src/skeleton/child_sdk_start.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/src/note/note_world.h"

namespace {

using notetest::kEmail;
using notetest::NoteWorld;
namespace faults = quenrak::testservice::faults;

// Runs the SDK in child processes over one shared folder, kills the first with SIGKILL and lets a
// second carry on from what is on disk. The parent owns the service and scripts its faults; the
// children run the disabled test below in the mode named by an environment variable. Both sides
// signal through marker files: a child writes "saved" or "parked" and the parent writes "online".
// The outcome is judged from what the service received and from the notes it holds.
constexpr const char* kStoredTasks = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";

std::string envOf(const char* name) { return quenrak::test::ChildEnv(name); }

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// The parent waits without its main loop: the children and the service run
// on their own threads.
bool waitUntil(const std::function<bool()>& done) { return quenrak::test::WaitWithoutMainLoop(done); }

// Counts the items with action 1 among the updates the service has recorded; an item without an
// action reads as 0 and is not counted. Requests dropped by a fault script must not show up here,
// which the first test relies on.
size_t answeredSaves(NoteWorld& w) {
    size_t count = 0;
    for (const auto& item : w.updateItems()) count += item.value("action", 0) == 1 ? 1 : 0;
    return count;
}

// The SDK of a child over the shared folder, against the parent's service.
struct NoteChild {
    // Members are set up in this order before the constructor body runs, so the folder is known
    // when StartChildSdk gets it.
    std::string dir = envOf("QUENRAK_CHILD_DIR");
    quenrak::test::SdkWorld sdk;

    NoteChild() {
        quenrak::test::StartChildSdk(sdk, dir);
    }
    // Each mode calls this right after the account is signed in or loaded, in every new process.
    void token() { wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(notetest::kToken); }
    // Counts the offline tasks in the account's database. The read is waited for, so count is
    // filled before it is returned. A failed query leaves it empty, which does not equal "0", so a
    // wait for "0" cannot end on an error.
    std::string stored() {
        auto database = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        std::string count;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, kStoredTasks, false);
            if (q && q->next()) count = std::to_string(q->int64ValueAtIndex(0));
        });
        return count;
    }
};

// Mode "save": sign in, list the notebooks, save a note (the service is
// out of reach), say so and wait to be killed. Mode "reload": load the
// account, wait for the parked save, then for the service, then for the
// save to finish.
TEST(NoteSaveRestartChild, DISABLED_Run) {
    // The DISABLED_ prefix keeps gtest from running this in an ordinary run; the parent starts it
    // by its full name.
    const std::string mode = envOf("QUENRAK_NOTE_MODE");
    NoteWorld::InstallKits();
    NoteChild child;
    ASSERT_FALSE(child.dir.empty() || mode.empty());
    if (mode == "save") {
        child.sdk.module->SignIn(kEmail);
        child.token();
        auto service = wan::NoteServiceOfEmail(kEmail);
        ASSERT_NE(service, nullptr);
        std::atomic<bool> refreshed{false};
        struct Done final : zorvel_gen::BaseErrorCallback {
            std::atomic<bool>* flag;
            // Any answer raises the flag, whatever its code, because this mode waits just for the
            // refresh to end.
            void call(int64_t, const std::string&, const std::string&) override { *flag = true; }
        };
        auto done = std::make_shared<Done>();
        done->flag = &refreshed;
        service->RefreshNotebooks(done);
        ASSERT_TRUE(quenrak::test::runMainUntil([&] { return refreshed.load(); }));
        auto note = service->CreateNote(nullptr);
        note->setSubject("written offline");
        note->Save(nullptr);
        // The save has no callback, so the parked task is the sign that it was tried, failed and
        // was kept.
        ASSERT_TRUE(quenrak::test::runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                                                std::chrono::seconds(60)));
        // Written after the task is parked. An earlier marker would let the parent kill the
        // process before there is anything to keep.
        std::ofstream(child.dir + "/saved") << "1";
        // The condition is never true, so the main loop keeps running until the SIGKILL. Getting
        // past it means that the parent did not kill the child within 60 seconds.
        quenrak::test::runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    if (mode == "twice") {
        child.sdk.module->SignIn(kEmail);
        child.token();
        auto service = wan::NoteServiceOfEmail(kEmail);
        ASSERT_NE(service, nullptr);
        std::atomic<bool> refreshed{false};
        std::atomic<bool> firstSaved{false};
        struct Done final : zorvel_gen::BaseErrorCallback {
            std::atomic<bool>* flag;
            // Here just code 0 raises the flag, so a failed refresh or first save ends in a
            // timeout and is not taken for success.
            void call(int64_t code, const std::string&, const std::string&) override { *flag = code == 0; }
        };
        auto done = std::make_shared<Done>();
        done->flag = &refreshed;
        service->RefreshNotebooks(done);
        ASSERT_TRUE(quenrak::test::runMainUntil([&] { return refreshed.load(); }));
        auto note = service->CreateNote(nullptr);
        note->setSubject("first words");
        auto first = std::make_shared<Done>();
        first->flag = &firstSaved;
        note->Save(first);
        // Changed and saved again without waiting for the first answer, so at this point the note
        // may not yet have the item id that the service gives it.
        note->setSubject("second words");
        note->Save(nullptr);
        // Waits for the first save alone. The answer to the second is lost by the parent's script,
        // so waiting for it here would be pointless.
        ASSERT_TRUE(quenrak::test::runMainUntil([&] { return firstSaved.load(); }, std::chrono::seconds(60)));
        std::ofstream(child.dir + "/saved") << "1";
        quenrak::test::runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    if (mode == "finish") {
        // Loads the account already in the folder instead of signing in again, so the work left
        // over by the killed process is picked up. No new save is made in this mode.
        child.sdk.module->LoadUserDatabase(quenrak::test::makeAccount(kEmail));
        child.token();
        EXPECT_TRUE(quenrak::test::runMainUntil([&] { return child.stored() == "0"; }, std::chrono::seconds(60)));
        return;
    }
    // Reached in mode "reload", since the other modes end above. The service still drops updates
    // here, so the kept save is expected to be parked again.
    child.sdk.module->LoadUserDatabase(quenrak::test::makeAccount(kEmail));
    child.token();
    ASSERT_TRUE(quenrak::test::runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                                            std::chrono::seconds(60)));
    // Tells the parent that the restart without the service is over, so it can check that nothing
    // arrived and then lift the fault.
    std::ofstream(child.dir + "/parked") << "1";
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return fileExists(child.dir + "/online"); },
                                            std::chrono::seconds(60)));
    // The network is back.
    wan::OfflineTaskManager::RunParkedTasks(kEmail);
    // The parked count comes from the task manager, while this looks at the stored rows. A row
    // that is gone shows that the save finished and would not be sent again by another start.
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return child.stored() == "0"; }, std::chrono::seconds(60)));
}

TEST(NoteSaveRestart, AKilledOfflineSaveIsKeptOverARestartWithoutTheServiceAndSentOnce) {
    NoteWorld w;
    quenrak::test::TempDir shared;
    // Just the update call is dropped. Sign-in and the notebook refresh still work, so the child
    // gets as far as saving the note.
    w.world.service.script("api", "v2/items/update", faults::sticky(faults::drop()));
    auto spawn = [&](const char* mode) {
        return quenrak::test::spawnSelf(
            "NoteSaveRestartChild.DISABLED_Run",
            {"QUENRAK_CHILD_DIR=" + shared.path(), "QUENRAK_CHILD_PORT=" + std::to_string(w.world.service.port()),
             "QUENRAK_CHILD_CLIENT_ID=" + w.world.service.clientId(),
             "QUENRAK_CHILD_CLIENT_SECRET=" + w.world.service.clientSecret(),
             std::string("QUENRAK_NOTE_MODE=") + mode});
    };

    const pid_t saver = spawn("save");
    // Must hold before the kill below: POSIX takes a pid of 0 as the caller's process group and -1
    // as every process it may signal.
    ASSERT_GT(saver, 0);
    const bool saved = waitUntil([&] { return fileExists(shared.path() + "/saved"); });
    // Comes before the check of saved, so the child is ended and reaped even when the marker did
    // not appear. SIGKILL runs no shutdown code, so what the next start finds was already on disk.
    kill(saver, SIGKILL);
    int status = 0;
    waitpid(saver, &status, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(answeredSaves(w), 0u);

    const pid_t reloader = spawn("reload");
    ASSERT_GT(reloader, 0);
    ASSERT_TRUE(waitUntil([&] { return fileExists(shared.path() + "/parked"); }));
    EXPECT_EQ(answeredSaves(w), 0u) << "still without the service";
    // The script has to be cleared before the marker is written, or the child could run its tasks
    // while updates are still dropped.
    w.world.service.clearScripts("api", "v2/items/update");
    std::ofstream(shared.path() + "/online") << "1";
    waitpid(reloader, &status, 0);
    // The child's exit status carries its own gtest result, so a failed check in the child fails
    // the parent too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // Exactly one: 0 would mean a lost save, and 2 would mean that the save was repeated after the
    // restart.
    EXPECT_EQ(answeredSaves(w), 1u);
    const auto notes = w.state([](quenrak::testservice::StateData& d) {
        return d.notes.notes(kEmail, quenrak::testservice::NoteStore::kDefaultFolder);
    });
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["subject"], "written offline");
}

TEST(NoteSaveRestart, ANewNoteSavedTwiceAtOnceIsOneNoteOnTheServiceAfterAKillBetweenTheAnswers) {
    NoteWorld w;
    quenrak::test::TempDir shared;
    // The first save is answered; the second is made but its answer never
    // comes back, and the process is killed while it waits.
    w.world.service.script("api", "v2/items/update", faults::delay(std::chrono::milliseconds(1)));
    // The order of the two scripts matters: the first save takes the short delay and the second
    // the lost answer. Swapped, the child would wait in vain for its first save.
    w.world.service.script("api", "v2/items/update", faults::applyThenLoseAnswer(true));
    auto spawn = [&](const char* mode) {
        return quenrak::test::spawnSelf(
            "NoteSaveRestartChild.DISABLED_Run",
            {"QUENRAK_CHILD_DIR=" + shared.path(), "QUENRAK_CHILD_PORT=" + std::to_string(w.world.service.port()),
             "QUENRAK_CHILD_CLIENT_ID=" + w.world.service.clientId(),
             "QUENRAK_CHILD_CLIENT_SECRET=" + w.world.service.clientSecret(),
             std::string("QUENRAK_NOTE_MODE=") + mode});
    };

    const pid_t saver = spawn("twice");
    ASSERT_GT(saver, 0);
    // Both conditions are needed. The marker shows that the child heard the first answer, and the
    // count of 2 shows that the second save reached the service. Killing on the marker alone could
    // stop the second save before it was sent.
    const bool saved = waitUntil([&] { return fileExists(shared.path() + "/saved") && answeredSaves(w) >= 2; });
    kill(saver, SIGKILL);
    int status = 0;
    waitpid(saver, &status, 0);
    ASSERT_TRUE(saved);

    // The finisher still has the unanswered second save on disk and waits until no task is left,
    // though the service has already applied that change.
    const pid_t finisher = spawn("finish");
    ASSERT_GT(finisher, 0);
    waitpid(finisher, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    const auto notes = w.state([](quenrak::testservice::StateData& d) {
        return d.notes.notes(kEmail, quenrak::testservice::NoteStore::kDefaultFolder);
    });
    // Checks the notes and not the number of saves, because sending the second save again is
    // allowed. What it must not do is create another note.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["subject"], "second words");
}

}  // namespace
