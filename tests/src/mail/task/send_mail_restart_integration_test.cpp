// A send with two attachments is cut off by SIGKILL while the second file
// goes up. A second process over the same files restores the send from its
// stored payload, uploads only the missing file and sends the mail once.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "attachment.h"
#include "attendee.h"
#include "src/mail/module/mail_module.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/child_sdk.h"

namespace {

namespace testservice = quenrak::testservice;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

constexpr const char* kSubject = "Two files across a restart";

void installModule() {
    wan::MailModule::Install();
}

std::shared_ptr<wan::MutableAttachment> fileIn(const std::string& dir, const std::string& name, size_t size) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'y');
    auto attachment = std::make_shared<wan::MutableAttachment>();
    attachment->setFileNameInServer(name);
    attachment->setLocalURL(zorvel::StringUtils::URLFromFilePath(path));
    attachment->setByteLength(static_cast<int64_t>(size));
    return attachment;
}

// Mode "send": sign in, send a mail with two files, wait to be killed.
// Mode "reload": load the account and wait until no stored task is left.
TEST(SendMailRestartChild, DISABLED_Run) {
    const std::string mode = mailworld::childEnv("QUENRAK_SEND_MODE");
    mailworld::ChildSdk child(installModule);
    ASSERT_FALSE(child.dir.empty() || mode.empty());
    auto module = wan::MailModule::GetInstance();
    ASSERT_NE(module, nullptr);
    if (mode == "send") {
        auto account = child.signIn();
        auto mail = mailworld::ChildSdk::newMailToBob(account, kSubject, "<p>Two files</p>");
        ASSERT_NE(mail, nullptr);
        module->addAttachments({fileIn(child.dir, "first.bin", 4000), fileIn(child.dir, "second.bin", 6000)}, mail,
                               account);
        ASSERT_NE(module->sendMail(mail, account, false, nullptr, nullptr, nullptr, true), nullptr);
        runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    child.reload();
    EXPECT_EQ(child.folderTypeOnceTasksRan(kSubject), "12");
}

// The sizes of the files uploaded, in order.
std::vector<std::string> uploads(MailWorld& world) {
    std::vector<std::string> names;
    for (const auto& request : world.world.service.requests()) {
        if (request.path == "v1/attachment" && request.method == "POST") {
            for (const auto& part : request.parts) {
                if (part.name == "attachment") names.push_back(std::to_string(part.bytes ? part.bytes->size() : part.size));
            }
        }
    }
    return names;
}

size_t sends(MailWorld& world) {
    size_t count = 0;
    for (const auto& request : world.world.service.requests()) count += request.path == "v1/items/update" ? 1 : 0;
    return count;
}

TEST(SendMailRestart, AKilledSendUploadsOnlyTheMissingFileAndSendsOnce) {
    MailWorld world;
    quenrak::test::TempDir shared;
    world.world.service.clearRequests();
    // The first upload goes through, the second is held.
    world.world.service.script("content", "v1/attachment", testservice::faults::delay(std::chrono::milliseconds(0)));
    world.world.service.script("content", "v1/attachment", testservice::faults::stall());

    const pid_t sender =
        mailworld::ChildSdk::spawn(world, "SendMailRestartChild.DISABLED_Run", shared.path(), {"QUENRAK_SEND_MODE=send"});
    const bool held = mailworld::waitFor([&] {
        for (const auto& request : world.world.service.requests()) {
            if (request.path == "v1/attachment" && request.stalled) return true;
        }
        return false;
    });
    kill(sender, SIGKILL);
    int status = 0;
    waitpid(sender, &status, 0);
    ASSERT_TRUE(held);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(uploads(world), (std::vector<std::string>{"4000", "6000"}));
    EXPECT_EQ(sends(world), 0u);

    world.world.service.clearScripts("content", "v1/attachment");
    world.world.service.releaseStalled();
    world.world.service.clearRequests();
    const pid_t reloader = mailworld::ChildSdk::spawn(world, "SendMailRestartChild.DISABLED_Run", shared.path(),
                                                      {"QUENRAK_SEND_MODE=reload"});
    waitpid(reloader, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(uploads(world), (std::vector<std::string>{"6000"}));
    EXPECT_EQ(sends(world), 1u);
}

}  // namespace
