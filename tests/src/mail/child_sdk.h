// The SDK of a test's child process (see tests/support/child_process.h),
// over folders and a key chain it shares with a later child, against the
// parent's local test service. Children run with the mail kits installed;
// the parent passes the service's port and client credentials and the
// shared folder through the environment names below.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "attendee.h"
#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_security_util.h"
#include "src/mail/module/mail_module.h"
#include "tests/src/skeleton/child_sdk_start.h"
#include "tests/support/child_process.h"
#include "tests/src/mail/mail_world.h"

namespace mailworld {

using quenrak::test::WaitWithoutMainLoop;
inline std::string childEnv(const char* name) { return quenrak::test::ChildEnv(name); }
inline bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    return WaitWithoutMainLoop(done, limit);
}

class ChildSdk {
public:
    // Sets the SDK up over `dir` (from "QUENRAK_CHILD_DIR"). The kits, and
    // then `installMore`, are installed before the SDK world is made.
    explicit ChildSdk(const std::function<void()>& installMore = {}) : dir(installKits(installMore)) {
        quenrak::test::StartChildSdk(sdk, dir);
    }

    // Signs the demo account in and prepares its mailbox (the first child).
    std::shared_ptr<wan::Account> signIn() {
        auto account = sdk.module->SignIn(kEmail);
        token();
        MailWorld::PrepareMailbox(database(), account);
        return account;
    }
    // Loads the account a child before signed in.
    void reload() {
        sdk.module->LoadUserDatabase(quenrak::test::makeAccount(kEmail));
        token();
    }
    std::shared_ptr<gem::Context> database() { return wan::SDKContext::sharedInstance()->GetContext(kEmail); }

    // A new mail of `account` to bob@example.com, with its subject and body
    // stored, ready to be sent.
    static std::shared_ptr<wan::MutableMail> newMailToBob(const std::shared_ptr<wan::Account>& account,
                                                          const std::string& subject, const std::string& body) {
        auto module = wan::MailModule::GetInstance();
        auto mail = module ? module->createMail(account) : nullptr;
        if (!mail) return nullptr;
        mail->setSubject(subject);
        auto recipient = std::make_shared<wan::MutableAttendee>();
        recipient->setEmail("bob@example.com");
        mail->setToRecipients({recipient});
        module->createOrUpdateMailBody(body, true, mail, account);
        return mail;
    }

    // After `reload`: waits until no offline task is stored, then answers
    // the type of the folder holding the mail with `subject` ("" on time-out).
    std::string folderTypeOnceTasksRan(const std::string& subject) {
        auto db = database();
        const char* stored = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";
        if (!quenrak::test::runMainUntil([&] { return MailWorld::ValueOf(db, stored) == "0"; },
                                         std::chrono::seconds(30))) {
            return "";
        }
        quenrak::test::flushWrites(db);
        return MailWorld::ValueOf(db, "SELECT f.type FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE "
                                      "m.subject = '" + subject + "'");
    }

    // Runs the test `test` of this program as a child over `dir`, with the
    // further environment `more`.
    static pid_t spawn(MailWorld& world, const std::string& test, const std::string& dir,
                       std::vector<std::string> more = {}) {
        more.push_back("QUENRAK_CHILD_DIR=" + dir);
        more.push_back("QUENRAK_CHILD_PORT=" + std::to_string(world.world.service.port()));
        more.push_back("QUENRAK_CHILD_CLIENT_ID=" + world.world.service.clientId());
        more.push_back("QUENRAK_CHILD_CLIENT_SECRET=" + world.world.service.clientSecret());
        const pid_t pid = quenrak::test::spawnSelf(test, more);
        EXPECT_GT(pid, 0);
        return pid;
    }

    const std::string dir;
    quenrak::test::SdkWorld sdk;

private:
    static std::string installKits(const std::function<void()>& installMore) {
        MailWorld::InstallKits();
        if (installMore) installMore();
        return childEnv("QUENRAK_CHILD_DIR");
    }
    static void token() { wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken); }
};

}  // namespace mailworld
