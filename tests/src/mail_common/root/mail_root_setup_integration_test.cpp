// The mail root's set-up end to end over the local test service: the
// folder-list sync, the profile sync it waits for, push and the folder
// listeners at its end; its callers (one answer each, in call order; a later
// caller at once), other protocols, the profile notice that finds nothing,
// the reset and the release of a root with callers still waiting.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/push/push_service.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

using namespace roottest;
namespace faults = quenrak::testservice::faults;
using CallbackWrapper =
    wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;

// Callbacks that add "label:code" to one shared list.
class Order {
public:
    std::shared_ptr<zorvel_gen::BaseErrorCallback> make(const std::string& label) {
        return std::make_shared<CallbackWrapper>([this, label](int64_t code, const std::string&, const std::string&) {
            heard.push_back(label + ":" + std::to_string(code));
        });
    }
    std::vector<std::string> heard;
};

TEST(MailRootSetup, SyncsTheFolderListThenTheProfileAndEndsWithPushAndTheFolderListeners) {
    RootWorld world;
    NoticeLog profileNotices({wan::AccountProfileService::kProfileRefreshed});
    auto root = world.mailRoot();
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->setupComplete());

    Answers answers;
    root->Setup(answers.make());
    ASSERT_TRUE(runMainUntil([&] { return answers.count() > 0; }));
    // Nothing more comes for this caller.
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_EQ(answers.count(), 1u);
    EXPECT_EQ(answers.heard()[0].code, 0);
    EXPECT_EQ(answers.heard()[0].message, "");
    EXPECT_TRUE(root->setupComplete());
    EXPECT_TRUE(root->folderListComplete());

    // The folder list first, from no key; then the profile folder alone.
    const auto keys = world.folderListKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0], "");
    const auto items = world.itemSyncRequests();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0]["folders"].size(), 1u);
    EXPECT_EQ(items[0]["folders"][0]["folderId"], MailboxSeed::kProfileFolderId);
    EXPECT_EQ(items[0]["folders"][0]["folderType"], MailboxSeed::kProfileServerType);
    EXPECT_EQ(items[0]["folders"][0]["windowSize"], 20);
    EXPECT_EQ(profileNotices.count(wan::AccountProfileService::kProfileRefreshed), 1u);

    // The profile is stored and is the user's.
    EXPECT_EQ(world.count("AccountProfile"), 1);
    auto profile = world.user->profile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->aliases(), (std::vector<std::string>{kEmail, "ada.l@example.com"}));

    // The end: push for this account, and the listeners hear the inbox,
    // drafts, sent and user folders once.
    EXPECT_TRUE(wan::Platform::GetInstance()->push()->started(kEmail));
    EXPECT_EQ(world.listener->count("loaded"), 1u);
    EXPECT_EQ(world.listener->loadedTypes, (std::vector<int32_t>{0, 3, 4, 8}));
    EXPECT_GE(world.listener->count("begin"), 1u);
    EXPECT_EQ(world.listener->count("begin"), world.listener->count("complete"));

    // The folder-list sync kept its key in the user database's account row.
    const std::string serviceKey = world.service().state().with(
        [](quenrak::testservice::StateData& d) { return d.folders.currentKey(kEmail); });
    EXPECT_EQ(world.value("SELECT folderSyncKey FROM Account WHERE email = '" + std::string(kEmail) + "'"),
              serviceKey);
}

TEST(MailRootSetup, TheCallersOfOneRunHearOnceInCallOrderAndALaterCallerAtOnce) {
    RootWorld world;
    auto root = world.mailRoot();
    ASSERT_TRUE(root);
    world.service().script("api", "v1/folders/sync", faults::stall());

    Order order;
    root->Setup(order.make("first"));
    ASSERT_TRUE(runMainUntil([&] { return world.service().requestsTo("api", "v1/folders/sync").size() == 1; }));
    root->Setup(order.make("second"));
    EXPECT_TRUE(root->setupRunning());
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return order.heard.size() >= 2; }));
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(order.heard, (std::vector<std::string>{"first:0", "second:0"}));
    // One profile sync for both callers.
    EXPECT_EQ(world.itemSyncRequests().size(), 1u);

    // Set up: the next caller hears before the call returns, and nothing
    // is asked of the service.
    const size_t folderRequests = world.folderListKeys().size();
    root->Setup(order.make("later"));
    EXPECT_EQ(order.heard.back(), "later:0");
    drainMain();
    EXPECT_EQ(order.heard.size(), 3u);
    EXPECT_EQ(world.folderListKeys().size(), folderRequests);
}

TEST(MailRootSetup, EveryCallIsAVisitThatTheUserInterfaceHearsOf) {
    RootWorld world;
    ASSERT_EQ(world.setup().at(0).code, 0);
    platformNotices()->clear();
    // A visit: no mail arrived since, and the screens hear of the counts.
    world.setup();
    ASSERT_TRUE(runMainUntil(
        [&] { return !platformNotices()->named(wan::MailRoot::kMailboxUnreadCountChanged).empty(); }));
    drainMain();
    const auto notices = platformNotices()->named(wan::MailRoot::kMailboxUnreadCountChanged);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(json::parse(notices[0].payload), (json{{"email", kEmail}}));
    EXPECT_NE(world.value("SELECT lastVisitedDate FROM Account WHERE email = '" + std::string(kEmail) + "'"), "0");
}

TEST(MailRootSetup, AnAccountOfAnotherProtocolIsSetUpOnceItsFolderListHasAnInbox) {
    RootWorld world;
    const std::string pop = "pop@example.com";
    world.signIn(pop, 1);
    auto root = world.mailRoot(pop);
    ASSERT_TRUE(root);
    auto db = wan::SDKContext::sharedInstance()->GetContext(pop);
    ASSERT_TRUE(db);
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto inbox = std::make_shared<wan::MutableFolder>(db);
        inbox->setFolderID("INBOX");
        inbox->setType(0);
        inbox->setName("Inbox");
        ASSERT_TRUE(inbox->insertObject(c));
    });
    ASSERT_TRUE(runMainUntil([&] { return root->GetAnyFolderByType(0) != nullptr; }));
    auto listener = std::make_shared<RecordingListener>();
    root->AddFolderListener(listener);

    const auto heard = world.setup(1, pop);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 0);
    EXPECT_TRUE(root->setupComplete());
    // No profile was asked for or read, and push is the service's own.
    EXPECT_TRUE(world.itemSyncRequests().empty());
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM AccountProfile", db), "0");
    EXPECT_FALSE(wan::Platform::GetInstance()->push()->started(pop));
    EXPECT_EQ(listener->count("loaded"), 1u);
    EXPECT_EQ(listener->loadedTypes, (std::vector<int32_t>{0}));
}

TEST(MailRootSetup, AProfileSyncThatFindsNoProfileAnswersTheCallersAndTheNextCallerAsksAgain) {
    MailboxSeed seed;  // the profile folder holds no item yet
    RootWorld world(seed);
    auto root = world.mailRoot();

    const auto first = world.setup(2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].code, 0);
    EXPECT_EQ(first[1].code, 0);
    EXPECT_FALSE(root->setupComplete());
    EXPECT_EQ(world.itemSyncRequests().size(), 1u);  // asked once for both
    EXPECT_FALSE(world.listener->count("loaded"));

    world.items([](quenrak::testservice::ItemStore& s) {
        auto item = MailboxSeed::profileItem(kEmail);
        return s.put(kEmail, MailboxSeed::kProfileFolderId, item["itemId"], item);
    });
    const auto second = world.setup();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].code, 0);
    EXPECT_TRUE(root->setupComplete());
    EXPECT_EQ(world.itemSyncRequests().size(), 2u);
    EXPECT_EQ(world.count("AccountProfile"), 1);
    EXPECT_EQ(world.listener->count("loaded"), 1u);
}

// A folder list synced again from no key writes every folder anew, under
// new row ids: the folders the folder module cached by type are read again.
TEST(MailRootSetup, AFolderListSyncLeavesNoFolderCachedByTypeFromBefore) {
    RootWorld world;
    auto root = world.mailRoot();
    ASSERT_EQ(world.setup().at(0).code, 0);
    Answers settled;
    root->Sync(settled.make());
    ASSERT_TRUE(runMainUntil([&] { return settled.count() > 0; }));
    drainMain();
    auto folders = wan::FolderModule::GetInstance();
    ASSERT_TRUE(folders);
    auto before = folders->getFolderWithType(world.account, 5);
    ASSERT_TRUE(before);

    world.exec("UPDATE Account SET folderSyncKey = ''");
    Answers synced;
    root->Sync(synced.make());
    ASSERT_TRUE(runMainUntil([&] { return synced.count() > 0; }));
    drainMain();
    ASSERT_EQ(synced.heard().at(0).code, 0);
    const std::string now = world.value("SELECT rid FROM Folder WHERE type = 5");
    ASSERT_NE(now, std::to_string(before->rid()));
    auto after = folders->getFolderWithType(world.account, 5);
    ASSERT_TRUE(after);
    EXPECT_EQ(std::to_string(after->rid()), now);
}

TEST(MailRootSetup, ResetDataEmptiesEveryKitsRowsAndSetsUpAgainFromNothing) {
    RootWorld world;
    auto root = world.mailRoot();
    ASSERT_EQ(world.setup().at(0).code, 0);
    // The folder-list syncs set-up started may still run; one ending after
    // the reset would bring its key into the emptied database (a reset
    // overtaking a set-up has its own test below). A `Sync` answers once
    // the running one has ended.
    Answers synced;
    root->Sync(synced.make());
    ASSERT_TRUE(runMainUntil([&] { return synced.count() > 0; }));
    drainMain();
    world.exec("INSERT INTO Folder (rid, folderID, type, name) VALUES (7001, 'gone', 8, 'gone')");
    world.exec("UPDATE Account SET tagSyncKey = 'tag-old'");
    const size_t before = world.folderListKeys().size();

    Answers answers;
    root->ResetData(answers.make());
    ASSERT_TRUE(runMainUntil([&] { return answers.count() > 0; }));
    drainMain();
    ASSERT_EQ(answers.count(), 1u);
    EXPECT_EQ(answers.heard()[0].code, 0);

    // The rows went: the stale folder is not back, the tag key is empty,
    // and the folder list was synced again from no key.
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Folder WHERE folderID = 'gone'"), "0");
    EXPECT_EQ(world.value("SELECT tagSyncKey FROM Account"), "");
    // (A folder-list sync the first run had still going may come first.)
    const auto keys = world.folderListKeys();
    ASSERT_GT(keys.size(), before);
    EXPECT_NE(std::find(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end(), ""), keys.end());
    EXPECT_TRUE(root->setupComplete());
    EXPECT_EQ(world.count("AccountProfile"), 1);
    EXPECT_EQ(world.itemSyncRequests().size(), 2u);
}

TEST(MailRootSetup, ACallerOfASetUpThatAResetOvertookHearsOnceBeforeTheResetsCaller) {
    RootWorld world;
    auto root = world.mailRoot();
    world.service().script("api", "v1/folders/sync", faults::stall());
    Order order;
    root->Setup(order.make("setup"));
    ASSERT_TRUE(runMainUntil([&] { return world.service().requestsTo("api", "v1/folders/sync").size() == 1; }));
    // Rows of every kit's table, and keys in every account row.
    world.exec(
        "INSERT INTO Folder (rid, folderID, type, name) VALUES (9001, 'junk', 8, 'junk');"
        "INSERT INTO ComposeSignature (rid) VALUES (9002);"
        "INSERT INTO Attachment (rid) VALUES (9003);"
        "INSERT INTO AccountConfig (rid) VALUES (9004);"
        "INSERT INTO Attendee (rid) VALUES (9005);"
        "INSERT INTO Space (rid) VALUES (9006);"
        "INSERT INTO AccountProfile (rid, itemId) VALUES (9007, 'junk');"
        "UPDATE Account SET tagSyncKey = 't1';"
        "INSERT INTO Account (rid, email, folderSyncKey, tagSyncKey) VALUES (9008, 'other@example.com', 'f2', 't2')");
    root->ResetData(order.make("reset"));
    // The reset ends (its new run starts) while the first sync still waits.
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(order.heard.empty());
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return order.heard.size() >= 2; }));
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(order.heard, (std::vector<std::string>{"setup:0", "reset:0"}));
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Folder WHERE rid = 9001"), "0");
    for (const char* table : {"ComposeSignature", "Attachment", "AccountConfig", "Attendee", "Space"}) {
        EXPECT_EQ(world.value("SELECT COUNT(*) FROM " + std::string(table) + " WHERE rid > 9000"), "0") << table;
    }
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM AccountProfile WHERE itemId = 'junk'"), "0");
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Account WHERE tagSyncKey <> ''"), "0");
    EXPECT_EQ(world.value("SELECT folderSyncKey FROM Account WHERE email = 'other@example.com'"), "");
    // The first run's sync may land after the reset's and replace the
    // profile folder's row under a profile sync in flight, whose item is
    // then dropped and whose notice answers the callers without a profile;
    // the next caller then asks again. Either way set-up ends complete.
    const auto next = world.setup();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].code, 0);
    EXPECT_TRUE(root->setupComplete());
    EXPECT_EQ(world.count("AccountProfile"), 1);
}

TEST(MailRootSetup, ARootReleasedWhileCallersWaitAnswersThemCancelledOnce) {
    RootWorld world;
    world.service().script("api", "v1/folders/sync", faults::sticky(faults::stall()));
    Order order;
    std::weak_ptr<wan::MailRoot> weakRoot;
    std::weak_ptr<wan::User> weakUser = world.user;
    {
        auto root = world.mailRoot();
        weakRoot = root;
        root->Setup(order.make("setup"));
        ASSERT_TRUE(runMainUntil([&] { return world.service().requestsTo("api", "v1/folders/sync").size() == 1; }));
        root->Sync(order.make("sync"));
    }
    world.user.reset();
    world.world.root()->userCache()->RemoveUser(kEmail);
    drainMain();
    EXPECT_TRUE(weakRoot.expired());
    EXPECT_TRUE(weakUser.expired());
    ASSERT_EQ(order.heard.size(), 2u);
    EXPECT_EQ(order.heard, (std::vector<std::string>{"setup:" + std::to_string(wan::kErrorCanceled),
                                                     "sync:" + std::to_string(wan::kErrorCanceled)}));

    world.service().clearScripts("api", "v1/folders/sync");
    world.service().releaseStalled();
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(order.heard.size(), 2u);
}

}  // namespace
