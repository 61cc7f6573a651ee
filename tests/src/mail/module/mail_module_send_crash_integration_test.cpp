// A send survives a killed process: a child sends a mail while the service
// holds the send request, and is killed with SIGKILL. A second child over
// the same files sends it again once the account loads, and the service
// ends with exactly one sent mail.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "attendee.h"
#include "src/mail/module/mail_module.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/child_sdk.h"

namespace {

namespace testservice = quenrak::testservice;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

constexpr const char* kSubject = "Sent across a restart";
constexpr const char* kStoredSends = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";

void installSendCrashModule() {
    wan::MailModule::Install();
}

// Mode "send": sign in, compose and send one mail, then wait to be killed;
// with "QUENRAK_SEND_TO_SELF" the mail goes to the account itself and the
// child tells the parent (file "scheduled") once the send is stored. Mode
// "reload": load the account and wait until no stored task is left; to
// oneself it then syncs the inbox and the sent folder and writes to
// "local.txt" how many rows of the subject are in the inbox and elsewhere.
TEST(MailModuleSendCrashChild, DISABLED_Run) {
    const std::string mode = mailworld::childEnv("QUENRAK_SEND_MODE");
    const bool toSelf = !mailworld::childEnv("QUENRAK_SEND_TO_SELF").empty();
    const std::string subject = toSelf ? mailworld::childEnv("QUENRAK_SEND_SUBJECT") : std::string(kSubject);
    mailworld::ChildSdk child(installSendCrashModule);
    ASSERT_FALSE(child.dir.empty() || mode.empty() || subject.empty());
    auto module = wan::MailModule::GetInstance();
    ASSERT_NE(module, nullptr);
    if (mode == "send") {
        auto account = child.signIn();
        auto mail = mailworld::ChildSdk::newMailToBob(account, subject, "<p>Across a restart</p>");
        ASSERT_NE(mail, nullptr);
        if (toSelf) {
            auto self = std::make_shared<wan::MutableAttendee>();
            self->setEmail(mailworld::kEmail);
            mail->setToRecipients({self});
        }
        ASSERT_NE(module->sendMail(mail, account, false, nullptr, nullptr, nullptr, true), nullptr);
        if (toSelf) {
            auto db = child.database();
            // A quick answer can file the send and drop its stored task
            // between two looks: a mail already in Sent was stored too.
            const std::string sent = "SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE "
                                     "m.subject = '" + subject + "' AND f.type IN (4, 12)";
            ASSERT_TRUE(runMainUntil([&] {
                return MailWorld::ValueOf(db, kStoredSends) != "0" || MailWorld::ValueOf(db, sent) != "0";
            }));
            std::ofstream(child.dir + "/scheduled") << "1";
        }
        runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    child.reload();
    if (!toSelf) {
        EXPECT_EQ(child.folderTypeOnceTasksRan(kSubject), "12");
        return;
    }
    auto db = child.database();
    ASSERT_TRUE(runMainUntil([&] { return MailWorld::ValueOf(db, kStoredSends) == "0"; }, std::chrono::seconds(30)));
    quenrak::test::flushWrites(db);
    ASSERT_TRUE(MailWorld::Sync(db, "1").ok);
    ASSERT_TRUE(MailWorld::Sync(db, "3").ok);
    const std::string rows = "SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE m.subject = '" +
                             subject + "' AND f.folderID ";
    std::ofstream(child.dir + "/local.txt") << MailWorld::ValueOf(db, rows + "= '1'") << " "
                                            << MailWorld::ValueOf(db, rows + "<> '1'");
}

size_t sendRequests(MailWorld& world, bool stalledOnly) {
    size_t count = 0;
    for (const auto& request : world.world.service.requests()) {
        if (request.path == "v1/items/update" && (!stalledOnly || request.stalled)) ++count;
    }
    return count;
}

// The mails in the service's sent folder ("3" in the test world).
size_t sentOnService(MailWorld& world) {
    return world.state([](testservice::StateData& d) { return d.items.items(mailworld::kEmail, "3").size(); });
}

TEST(MailModuleSendCrash, AMailWhoseSendWasCutOffIsSentOnceAfterARestart) {
    MailWorld world;
    quenrak::test::TempDir shared;
    world.world.service.clearRequests();
    world.world.service.script("api", "v1/items/update", testservice::faults::stall());

    const pid_t sender =
        mailworld::ChildSdk::spawn(world, "MailModuleSendCrashChild.DISABLED_Run", shared.path(), {"QUENRAK_SEND_MODE=send"});
    const bool held = mailworld::waitFor([&] { return sendRequests(world, true) == 1; });
    kill(sender, SIGKILL);
    int status = 0;
    waitpid(sender, &status, 0);
    ASSERT_TRUE(held);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(sentOnService(world), 0u);

    world.world.service.clearScripts("api", "v1/items/update");
    world.world.service.clearRequests();
    const pid_t reloader = mailworld::ChildSdk::spawn(world, "MailModuleSendCrashChild.DISABLED_Run", shared.path(),
                                                      {"QUENRAK_SEND_MODE=reload"});
    waitpid(reloader, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(sendRequests(world, false), 1u);
    EXPECT_EQ(sentOnService(world), 1u);
}

// The mails of `subject` the service filed in its inbox ("1") and its sent
// folder ("3").
std::pair<size_t, size_t> filedOnService(MailWorld& world, const std::string& subject) {
    return world.state([&](testservice::StateData& d) {
        std::pair<size_t, size_t> counts{0, 0};
        for (const auto& mail : d.items.items(mailworld::kEmail, "1")) counts.first += mail.value("subject", "") == subject;
        for (const auto& mail : d.items.items(mailworld::kEmail, "3")) counts.second += mail.value("subject", "") == subject;
        return counts;
    });
}

// What the reloading child held of `subject` after its sync: rows in the
// inbox and rows elsewhere.
std::string heldLocally(const std::string& dir) {
    std::ifstream in(dir + "/local.txt");
    std::string text;
    std::getline(in, text);
    return text;
}

pid_t spawnToSelf(MailWorld& world, const std::string& dir, const std::string& mode, const std::string& subject) {
    return mailworld::ChildSdk::spawn(world, "MailModuleSendCrashChild.DISABLED_Run", dir,
                                      {"QUENRAK_SEND_MODE=" + mode, "QUENRAK_SEND_TO_SELF=1",
                                       "QUENRAK_SEND_SUBJECT=" + subject});
}

// The service files the mail and the answer never comes back; the sending
// process is killed meanwhile. The send that follows the restart carries the
// same client id, and the service answers it with the mail it filed.
TEST(MailModuleSendCrash, ASendWhoseAnswerWasLostAfterTheServiceFiledItIsOneMailAfterARestart) {
    MailWorld world;
    world.state([](testservice::StateData& d) {
        d.mailbox.setInboxFolder(mailworld::kEmail, "1");
        return 0;
    });
    quenrak::test::TempDir shared;
    const std::string subject = "Filed, answer lost";
    world.world.service.script("api", "v1/items/update", testservice::faults::applyThenLoseAnswer(true));
    const pid_t sender = spawnToSelf(world, shared.path(), "send", subject);
    const bool filed = mailworld::waitFor([&] { return filedOnService(world, subject).second == 1; });
    kill(sender, SIGKILL);
    int status = 0;
    waitpid(sender, &status, 0);
    world.world.service.releaseStalled();
    ASSERT_TRUE(filed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    world.world.service.clearScripts("api", "v1/items/update");
    const pid_t reloader = spawnToSelf(world, shared.path(), "reload", subject);
    waitpid(reloader, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(filedOnService(world, subject), (std::pair<size_t, size_t>{1, 1}));
    EXPECT_EQ(world.state([](testservice::StateData& d) { return d.mailbox.clientIdsFiled(mailworld::kEmail); }), 1u);
    // The received copy in the inbox, and the one sent mail.
    EXPECT_EQ(heldLocally(shared.path()), "1 1");
}

// Killed at a random point of the send, twenty times: every mail goes out,
// and none twice.
TEST(MailModuleSendCrash, KilledAtRandomPointsOfTheSendEachMailIsFiledExactlyOnce) {
    MailWorld world;
    world.state([](testservice::StateData& d) {
        d.mailbox.setInboxFolder(mailworld::kEmail, "1");
        return 0;
    });
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> killAfterMs(0, 250);
    std::uniform_int_distribution<int> answerAfterMs(0, 150);
    for (int run = 0; run < 20; ++run) {
        const std::string subject = "Random kill " + std::to_string(run);
        SCOPED_TRACE(subject);
        quenrak::test::TempDir shared;
        world.world.service.clearScripts("api", "v1/items/update");
        world.world.service.script("api", "v1/items/update",
                                   testservice::faults::delay(std::chrono::milliseconds(answerAfterMs(random))));
        const pid_t sender = spawnToSelf(world, shared.path(), "send", subject);
        const bool scheduled = mailworld::waitFor([&] { return std::filesystem::exists(shared.file("scheduled")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        kill(sender, SIGKILL);
        int status = 0;
        waitpid(sender, &status, 0);
        ASSERT_TRUE(scheduled);
        world.world.service.clearScripts("api", "v1/items/update");
        const pid_t reloader = spawnToSelf(world, shared.path(), "reload", subject);
        waitpid(reloader, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        EXPECT_EQ(filedOnService(world, subject), (std::pair<size_t, size_t>{1, 1}));
        EXPECT_EQ(heldLocally(shared.path()), "1 1");
    }
}

}  // namespace
