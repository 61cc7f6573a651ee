// A contact made and edited while the service is unreachable outlives a
// SIGKILL: a first process saves a new contact through its contact item
// (it is in the table at once) and edits it, both changes queued for upload,
// and is killed. A second process over the same files, with the service
// back, replays the two changes in order; a full resync of the folder that
// runs while the creation is still on its way keeps the contact. In the end
// the service holds the contact once, with the edit, and the row its item
// id and the service's pinyin.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_security_util.h"
#include "src/contact/item/contact_item.h"
#include "src/mail_common/folder/folder_cache.h"
#include "tests/src/contact/contact_world.h"
#include "tests/src/skeleton/child_sdk_start.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace contacttest;

constexpr const char* kOfflineFolderId = testservice::MailboxSeed::kContactFolderId;
const char* const kOfflineStoredChanges = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";

std::string offlineEnv(const char* name) { return quenrak::test::ChildEnv(name); }

// Polls without the main loop (the service and the children run apart).
bool offlineWaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    return quenrak::test::WaitWithoutMainLoop(done, limit);
}

// The SDK of a child over the shared folder, against the parent's service,
// with the contacts kit and the module's stand-ins installed.
class ContactChild {
public:
    ContactChild() : dir(offlineEnv("QUENRAK_CHILD_DIR")) {
        wan::ContactService::Install();
        // After the start, which loads the contact module into the seams.
        quenrak::test::StartChildSdk(sdk, dir);
        wan::ContactModuleSeams::SetRefreshContactInFolders(StandInRefresh);
        wan::ContactModuleSeams::SetChangeContact(
            [](int32_t action, const std::shared_ptr<wan::MutableContact>& contact,
               const std::vector<std::shared_ptr<wan::MutableBadKeyValue>>& fields,
               const std::shared_ptr<wan::Folder>& folder, const std::shared_ptr<wan::Account>& account,
               wan::ContactModuleSeams::Success success, wan::ContactModuleSeams::Failure failure) {
                StandInChange(nullptr, action, contact, fields, folder, account, std::move(success), std::move(failure));
            });
    }
    ~ContactChild() {
        wan::ContactModuleSeams::SetRefreshContactInFolders(nullptr);
        wan::ContactModuleSeams::SetChangeContact(nullptr);
    }

    std::shared_ptr<gem::Context> database() { return wan::SDKContext::sharedInstance()->GetContext(kEmail); }
    std::shared_ptr<wan::User> user() { return sdk.root()->userCache()->GetUser(kEmail, false); }
    void token() { wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(synctest::kToken); }
    std::string value(const std::string& sql) { return ContactWorld::valueOf(database(), sql); }

    const std::string dir;
    quenrak::test::SdkWorld sdk;
};

// Mode "save": sign in, save and edit a contact with the service
// unreachable, wait to be killed. Mode "reload": load the account, fully
// resync the folder while the creation is held, wait for the uploads.
TEST(ContactOfflineChild, DISABLED_Run) {
    const std::string mode = offlineEnv("QUENRAK_CHILD_MODE");
    ContactChild child;
    ASSERT_FALSE(child.dir.empty() || mode.empty());
    if (mode == "save") {
        child.sdk.module->SignIn(kEmail);
        child.token();
        auto db = child.database();
        db->setName(kEmail);
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto folder = std::make_shared<wan::MutableFolder>(db);
            folder->setType(100);
            folder->setFolderID(kOfflineFolderId);
            folder->setName("ungrouped");
            ASSERT_TRUE(folder->insertObject(c));
        });
        auto cache = wan::FolderCache::GetInstance(child.user());
        ASSERT_TRUE(cache);
        ASSERT_TRUE(runMainUntil([&] { return cache->folderWithType(100) != nullptr; }));

        auto created = std::make_shared<wan::ContactItem>(child.user(), std::shared_ptr<zorvel_gen::FolderItem>());
        created->setName("Zoe Li");
        created->setEmail("zoe@example.com");
        auto heard = std::make_shared<Heard>();
        created->Save(heard);
        ASSERT_EQ(heard->code, 0) << heard->message;
        ASSERT_EQ(child.value("SELECT count(*) FROM Contact WHERE email = 'zoe@example.com'"), "1");

        std::shared_ptr<wan::Contact> row;
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Contact::queryWithCondition("email = ?", c);
            q->bind(std::string("zoe@example.com"));
            if (q->next()) row = wan::Contact::objectFromQuery(q, 0, false);
        });
        ASSERT_TRUE(row);
        auto edited = std::make_shared<wan::ContactItem>(child.user(), row);
        edited->setMobile("139");
        edited->Save(heard);
        ASSERT_EQ(heard->calls, 2);
        ASSERT_EQ(heard->code, 0) << heard->message;
        ASSERT_TRUE(runMainUntil([&] { return child.value(kOfflineStoredChanges) == "2"; }));
        flushWrites(db);
        raise(SIGKILL);
    }
    child.sdk.module->LoadUserDatabase(quenrak::test::makeAccount(kEmail));
    child.token();
    auto db = child.database();
    ASSERT_TRUE(db);
    db->setName(kEmail);
    const std::string local = "SELECT count(*) FROM Contact WHERE email = 'zoe@example.com'";
    std::shared_ptr<wan::Folder> folder;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        folder = wan::Folder::objectWithRID(1, c);
        auto q = wan::Folder::queryWithCondition("folderID = ?", c);
        q->bind(std::string(kOfflineFolderId));
        if (q->next()) folder = wan::Folder::objectFromQuery(q, 0, false);
    });
    ASSERT_TRUE(folder);
    // The parent holds the creation; the folder's sync point is unknown to
    // the service now, so this sync is a full one.
    auto heard = std::make_shared<Heard>();
    wan::ContactService::GetInstance(child.user())->DoSync({folder}, heard);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls > 0; }));
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(child.value(local), "1");
    // The parent lets the changes through once the sync has answered.
    ASSERT_TRUE(runMainUntil([&] { return child.value(kOfflineStoredChanges) == "0"; }, std::chrono::seconds(60)));
    flushWrites(db);
    EXPECT_EQ(child.value(local), "1");
    EXPECT_NE(child.value("SELECT itemID FROM Contact WHERE email = 'zoe@example.com'"), "");
    EXPECT_EQ(child.value("SELECT pinYinName || '/' || jianPinName || '/' || mobile FROM Contact WHERE email = "
                          "'zoe@example.com'"),
              "zoe li/zoe li/139");
}

TEST(ContactOfflineRestart, ChangesMadeOfflineReachTheServiceOnceAfterAKill) {
    ContactWorld world;
    world.store([](testservice::ContactStore&, testservice::ItemStore& items) {
        items.addFolder(kEmail, kOfflineFolderId);
        return 0;
    });
    quenrak::test::TempDir shared;
    auto spawn = [&](const std::string& mode) {
        return quenrak::test::spawnSelf(
            "ContactOfflineChild.DISABLED_Run",
            {"QUENRAK_CHILD_DIR=" + shared.path(), "QUENRAK_CHILD_PORT=" + std::to_string(world.service().port()),
             "QUENRAK_CHILD_CLIENT_ID=" + world.service().clientId(),
             "QUENRAK_CHILD_CLIENT_SECRET=" + world.service().clientSecret(), "QUENRAK_CHILD_MODE=" + mode});
    };
    // Unreachable: every upload's connection is dropped.
    testservice::FaultScript unreachable = testservice::faults::drop();
    unreachable.sticky = true;
    world.service().script("api", "v1/items/update", unreachable);
    pid_t pid = spawn("save");
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_TRUE(world.store([](testservice::ContactStore& s, testservice::ItemStore&) {
                    return s.contacts(kEmail, kOfflineFolderId);
                }).empty());

    // Back, but the creation is held until the child's full resync has run
    // (every update is held: one the killed child had on its way may still
    // arrive, its peer gone).
    world.service().clearAllScripts();
    testservice::FaultScript held = testservice::faults::stall();
    held.sticky = true;
    world.service().script("api", "v1/items/update", held);
    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.reset(items, kEmail, kOfflineFolderId);
        return 0;
    });
    world.service().clearRequests();
    pid = spawn("reload");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(offlineWaitFor([&] {
        return !world.service().requestsTo("api", "v1/items/sync").empty() &&
               world.service().waitForInFlight("api", "v1/items/sync", 0, std::chrono::milliseconds(0)) &&
               world.service().waitForInFlight("api", "v1/items/update", 1, std::chrono::milliseconds(0));
    }));
    world.service().clearScripts("api", "v1/items/update");
    world.service().releaseStalled();
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    const auto onService =
        world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.contacts(kEmail, kOfflineFolderId); });
    ASSERT_EQ(onService.size(), 1u);
    EXPECT_EQ(onService.begin()->second.value("name", ""), "Zoe Li");
    EXPECT_EQ(onService.begin()->second.value("mobile", ""), "139");
}

}  // namespace
