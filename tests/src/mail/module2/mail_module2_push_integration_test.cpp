// The module's push routing against the local test service: the folders the
// subscription names under each policy, the folders a changed-folder push
// syncs (by id, or "0" with a type), what gives nothing, the Sent refresh of
// push 700, and the folder-sync hooks (not for protocol 1).
#include <atomic>
#include <set>

#include <gtest/gtest.h>

#include "src/skeleton/user/user.h"
#include "src/mail/module/mail_module_push.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail_common/push/subscribe_folder.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;

using Subscribed = std::vector<std::pair<std::string, int32_t>>;

// Drives the module's push router directly, without a real push. The constructor adds folders with
// and without a push mark, both local and from the server, so that the two policies give different
// answers.
class MailModulePush : public ::testing::Test {
protected:
    MailModulePush() {
        // The cast gives null if the module hands out another kind of object; the first test
        // asserts that it does not.
        router = std::dynamic_pointer_cast<wan::MailPushRouter>(w.module->autoSyncBiz());
        // The seams are set for the whole process, so the current ones are kept for the
        // destructor, and a test can replace some of them in a copy.
        saved = wan::MailModuleTaskSeams::Get();
        // A spam folder, a flagged one and a user folder marked for push.
        w.world.exec("INSERT INTO Folder (folderID, type, name, shouldPush, isLocalFolder) VALUES "
                     "('6', 6, 'Spam', 0, 0), ('localIDForFlagged', 2, 'Flagged', 1, 1)");
        w.world.exec("UPDATE Folder SET shouldPush = 1 WHERE folderID IN ('5', 'localIDForOutbox')");
    }
    // Puts back the seams and policy 1 while `w` still exists, since the members are destroyed
    // only after this body.
    ~MailModulePush() override {
        wan::MailModuleTaskSeams::Set(saved);
        w.module->setPushPolicy(1);
    }

    // Reduces the router's rows to pairs of folder id and type. The static cast does no check at
    // run time and relies on each row being a `SubscribeFolder`.
    Subscribed subscribed() {
        Subscribed out;
        for (const auto& folder : router->GetShouldPushFolders(mailworld::kEmail)) {
            auto row = std::static_pointer_cast<wan::SubscribeFolder>(folder);
            out.emplace_back(row->folderId, row->folderType);
        }
        return out;
    }
    // Keeps the router's order and its repeats, because one case below expects the same folder
    // twice.
    std::vector<std::string> routed(const std::vector<json11::Json>& changes) {
        std::vector<std::string> ids;
        for (const auto& parent : router->GetSyncParentsOnReceivedChanges(changes, mailworld::kEmail)) {
            ids.push_back(parent->FolderId());
        }
        return ids;
    }

    // Must stay the first member: it is built before the router is taken from its module and
    // destroyed after the router pointer is released.
    ModuleWorld w;
    std::shared_ptr<wan::MailPushRouter> router;
    wan::MailModuleTaskSeams saved;
};

// Asks the same router under policy 1 and then under policy 0, with unchanged folder rows.
TEST_F(MailModulePush, SubscriptionFollowsThePolicy) {
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->BizName(), "mail");
    EXPECT_EQ(router->GetPushTypes(), (std::vector<int32_t>{800, 700}));
    // Policy 1: every server folder with its server type (in the order the
    // table gives them), whatever its push mark.
    using Set = std::set<std::pair<std::string, int32_t>>;
    auto every = subscribed();
    // Folder "6" is listed although its mark is 0, and the two local folders are missing although
    // theirs is 1.
    EXPECT_EQ(Set(every.begin(), every.end()), (Set{{"1", 2}, {"2", 3}, {"3", 5}, {"4", 4}, {"5", 12}, {"6", 6}}));
    // A set hides repeats, so the size is checked as well: six rows for six folders.
    EXPECT_EQ(every.size(), 6u);
    // Otherwise: the marked ones (a local outbox included, type -1) and the inbox.
    w.module->setPushPolicy(0);
    auto marked = subscribed();
    // Folder "6" drops out for lack of a mark. Local folders carry -1 instead of their stored
    // type: the flagged folder is stored as type 2, which is also the type the inbox is subscribed
    // with.
    EXPECT_EQ(Set(marked.begin(), marked.end()),
              (Set{{"1", 2}, {"5", 12}, {"localIDForOutbox", -1}, {"localIDForFlagged", -1}}));
    std::set<std::string> pushable;
    for (const auto& parent : router->GetPushableParents(mailworld::kEmail)) pushable.insert(parent->FolderId());
    EXPECT_EQ(pushable, (std::set<std::string>{"1", "5", "localIDForOutbox", "localIDForFlagged"}));
    // An account that is not known gives an empty list instead of an error.
    EXPECT_TRUE(router->GetShouldPushFolders("nobody@example.com").empty());
}

// Each case is a list of changes as a push delivers them, with the folder ids that should come out
// in that order.
TEST_F(MailModulePush, ChangedFoldersAreRoutedByIdOrByType) {
    using J = json11::Json;
    struct Case {
        std::string name;
        std::vector<J> changes;
        std::vector<std::string> expected;
    };
    // With id "0" the type picks the folder, so "2" leads to the inbox, "1". The type has to be a
    // JSON string: the number 2 gives nothing. A missing `dataType` does not stop the routing, as
    // the last case shows, and that case also shows that repeated changes are not merged.
    const std::vector<Case> cases = {
        {"by id", {J::object{{"folderId", "5"}, {"folderType", "12"}, {"dataType", 1}}}, {"5"}},
        {"inbox by type", {J::object{{"folderId", "0"}, {"folderType", "2"}, {"dataType", 1}}}, {"1"}},
        {"numeric type", {J::object{{"folderId", "0"}, {"folderType", 2}}}, {}},
        {"unhandled type", {J::object{{"folderId", "7"}, {"folderType", "7"}}}, {}},
        {"unknown folder", {J::object{{"folderId", "99"}, {"folderType", "12"}}}, {}},
        {"twice the same", {J::object{{"folderId", "3"}, {"folderType", "5"}}, J::object{{"folderId", "3"}, {"folderType", "5"}}},
         {"3", "3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(routed(c.changes), c.expected) << c.name;
}

// The parent starts from a copy of the folder that carries the change's kind;
// the stored row keeps its own.
TEST_F(MailModulePush, ARoutedFolderCarriesTheChangesDataTypeOnlyInItsParent) {
    // Sets a known start value that differs from the 3 in the push, so the copy and the stored row
    // can be told apart below.
    w.world.exec("UPDATE Folder SET modificationStatus = 0 WHERE folderID = '5'");
    auto parents = router->GetSyncParentsOnReceivedChanges(
        {json11::Json::object{{"folderId", "5"}, {"folderType", "12"}, {"dataType", 3}}}, mailworld::kEmail);
    ASSERT_EQ(parents.size(), 1u);
    // The router returns general parents; the folder they carry can be reached only through the
    // concrete type.
    auto entity = std::dynamic_pointer_cast<wan::FolderSyncEntity>(parents[0]);
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->folder(), nullptr);
    EXPECT_EQ(entity->folder()->modificationStatus(), 3);
    EXPECT_EQ(w.world.value("SELECT modificationStatus FROM Folder WHERE folderID = '5'"), "0");
}

// A pushed folder's parent syncs that folder to the service's state.
TEST_F(MailModulePush, ARoutedPushSyncsTheFolderToTheService) {
    // Uses the router's result as the real input of a sync, so the routed parent must be complete
    // enough for the sync service to work with.
    w.seed("5", 3);
    auto added = mailworld::serverMail("pushed", "b@example.com", 1700009000000);
    const std::string id = w.world.file("5", added);
    auto parents = router->GetSyncParentsOnReceivedChanges(
        {json11::Json::object{{"folderId", "5"}, {"folderType", "12"}, {"dataType", 1}}}, mailworld::kEmail);
    ASSERT_EQ(parents.size(), 1u);
    std::atomic<bool> done{false};
    auto service = wan::GetSyncService<wan::SyncServiceV1>(mailworld::kEmail, w.world.database);
    service->SyncItemsInParents(parents, 0, wan::MailSyncEntity::kItemType,
                                [&](bool, int32_t, const std::string&, const wan::SyncEntityList&, bool more) {
                                    // The callback can come more than once for one sync. Only the
                                    // call with `more` false is the last, so waiting for the first
                                    // call could end too early.
                                    if (!more) done = true;
                                },
                                500, 0);
    ASSERT_TRUE(runMainUntil([&] { return done.load(); }));
    quenrak::test::flushWrites(w.world.database);
    EXPECT_NE(w.world.mail(id), nullptr);
    // Three seeded mails and the one filed later make 4. A higher count would mean that the sync
    // had stored a mail twice.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE folderRID = (SELECT rid FROM Folder WHERE folderID = '5')"),
              "4");
}

TEST_F(MailModulePush, Push700RefreshesSentAndHooksRunOnlyForProtocolZero) {
    // The mail is filed at the service only, so its row can appear in the local table only through
    // a refresh of folder "3".
    w.world.file("3", mailworld::serverMail("sent later", "mia@example.com", 1700009000000));
    const size_t before = w.world.world.service.requests().size();
    auto user = std::make_shared<wan::User>(w.world.account, wan::SDKContext::sharedInstance(),
                                            std::weak_ptr<wan::SDKRoot>());
    router->HandleOtherPushType(800, user);
    router->HandleOtherPushType(700, user);
    // The push handler is given no completion callback, so the test waits for the row itself.
    ASSERT_TRUE(runMainUntil([&] { return w.world.value("SELECT COUNT(*) FROM Mail WHERE subject = 'sent later'") == "1"; }));
    EXPECT_GT(w.world.world.service.requests().size(), before);

    std::atomic<int> tags{0}, shortcuts{0};
    // Starts from the saved seams, so that only the two replaced below differ. Each replacement
    // counts its call and returns a null task, which leaves the hook nothing to run.
    wan::MailModuleTaskSeams seams = saved;
    seams.tagRefreshTask = [&](const std::shared_ptr<wan::SDKContext>&, const std::shared_ptr<wan::Account>&) {
        tags++;
        return std::shared_ptr<wan::BizBaseTask>();
    };
    seams.shortcutListTask = [&](const std::shared_ptr<wan::SDKContext>&, const std::shared_ptr<wan::Account>&) {
        shortcuts++;
        return std::shared_ptr<wan::BizBaseTask>();
    };
    wan::MailModuleTaskSeams::Set(seams);
    router->OnFoldersSyncBegin(w.world.account);
    router->OnFoldersSyncComplete(w.world.account);
    // The same two hooks run again for a copy of the account with protocol 1. Both counters
    // staying at 1 shows that the first pair called each seam once and the second pair called
    // neither.
    auto other = w.world.account->mutableCopy();
    other->setEmailProtocolType(1);
    router->OnFoldersSyncBegin(other);
    router->OnFoldersSyncComplete(other);
    // Nothing runs the main queue between the hooks and these checks, so the seams must be called
    // before the hooks return.
    EXPECT_EQ(tags, 1);
    EXPECT_EQ(shortcuts, 1);
}

// Push settings come down into the row and go up to the service.
TEST_F(MailModulePush, PushSettingsGoUpAndComeDown) {
    // A caller gets an object even before anything is stored; rid 0 is the sign that it has no
    // row.
    auto fresh = w.module->getPushSetting(w.world.account);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->rid(), 0u) << "no row yet: an empty, unstored one";

    // The refresh makes the row from the service's settings.
    std::atomic<int> down{0};
    w.module->refreshPushSetting(w.world.account, [&] { down++; });
    ASSERT_TRUE(runMainUntil([&] { return down > 0; }));
    quenrak::test::flushWrites(w.world.database);
    // In SQL, || joins texts and is not a logical "or": "01" means that push is off and the badge
    // is on.
    EXPECT_EQ(w.world.value("SELECT enablePush || showBadge FROM AccountConfig"), "01");

    // Read again, because the object from the start has no row behind it. The rid shows that this
    // one has.
    auto setting = w.module->getPushSetting(w.world.account);
    ASSERT_NE(setting->rid(), 0u);
    // Both values are turned round, from "01" to "10", so neither check below can pass on a value
    // that was merely left alone.
    setting->setEnablePush(true);
    setting->setShowBadge(false);
    std::atomic<int> up{0};
    w.module->updatePushSetting(setting, w.world.account, [&] { up++; });
    ASSERT_TRUE(runMainUntil([&] { return up > 0; }));
    quenrak::test::flushWrites(w.world.database);
    EXPECT_EQ(w.world.value("SELECT enablePush || showBadge FROM AccountConfig"), "10");
    // Looks through the devices known to the service; one with push on and badge off is enough.
    const bool served = w.world.state([](quenrak::testservice::StateData& d) {
        for (const auto& [device, settings] : d.push.devices) {
            if (settings.enablePush && !settings.showBadge) return true;
        }
        return false;
    });
    EXPECT_TRUE(served);

    // The folder flag is written before the completion.
    std::atomic<int> written{0};
    std::string flag;
    w.module->asyncSetFolderPushEnable(w.world.account, w.world.folder("2"), true, [&] {
        // The flag is read inside the completion, without a flush first. Read after the wait, it
        // could also be 1 when the write came later than the completion.
        flag = w.world.value("SELECT shouldPush FROM Folder WHERE folderID = '2'");
        written++;
    });
    ASSERT_TRUE(runMainUntil([&] { return written > 0; }));
    EXPECT_EQ(flag, "1");
}

}  // namespace
