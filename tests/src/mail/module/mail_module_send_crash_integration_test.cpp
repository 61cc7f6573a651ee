// A send survives a killed process: a child sends a mail while the service
// holds the send request, and is killed with SIGKILL. A second child over
// the same files sends it again once the account loads, and the service
// ends with exactly one sent mail.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include <gtest/gtest.h>

#include "src/mail/module/mail_module.h"
#include "tests/src/mail/child_sdk.h"

namespace {

namespace testservice = quenrak::testservice;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

constexpr const char* kSubject = "Sent across a restart";

void installModule() {
    wan::MailModule::Install();
}

// Mode "send": sign in, compose and send one mail, then wait to be killed.
// Mode "reload": load the account and wait until no stored task is left.
TEST(MailModuleSendCrashChild, DISABLED_Run) {
    const std::string mode = mailworld::childEnv("QUENRAK_SEND_MODE");
    mailworld::ChildSdk child(installModule);
    ASSERT_FALSE(child.dir.empty() || mode.empty());
    auto module = wan::MailModule::GetInstance();
    ASSERT_NE(module, nullptr);
    if (mode == "send") {
        auto account = child.signIn();
        auto mail = mailworld::ChildSdk::newMailToBob(account, kSubject, "<p>Across a restart</p>");
        ASSERT_NE(mail, nullptr);
        ASSERT_NE(module->sendMail(mail, account, false, nullptr, nullptr, nullptr, true), nullptr);
        runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    child.reload();
    EXPECT_EQ(child.folderTypeOnceTasksRan(kSubject), "12");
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

}  // namespace
