// The mail root besides set-up, on a real user database: the mailbox name
// and counts of the account's row, the count changes the user interface
// hears of, folder look-ups from the folder cache, and what unloading the
// user and signing in again leaves (one root per account, the old one gone).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/mailbox/mailbox_data_source.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

using namespace roottest;

std::shared_ptr<wan::MailboxDataSource> dataSource() {
    return wan::MailboxDataSource::GetInstance(wan::SDKContext::sharedInstance());
}

// The mail roots among the data source's observers, of the address.
std::vector<std::shared_ptr<wan::MailRoot>> observingRoots(const std::string& email) {
    std::vector<std::shared_ptr<wan::MailRoot>> roots;
    for (const auto& observer : dataSource()->Observers()) {
        auto root = std::dynamic_pointer_cast<wan::MailRoot>(observer);
        if (root && root->email() == email) roots.push_back(root);
    }
    return roots;
}

size_t countNotices() { return platformNotices()->named(wan::MailRoot::kMailboxUnreadCountChanged).size(); }

TEST(MailRoot, TheMailboxNameAndCountsAreTheAccountRowsAsTheDataSourceLastReadIt) {
    RootWorld world;
    auto root = world.mailRoot();
    world.exec("UPDATE Account SET mailboxName = 'Ada box', unreadCount = 3, unreadCountSinceLastVisit = 2");
    root->OnMailboxChanged(kEmail, 0);
    ASSERT_TRUE(runMainUntil([&] { return root->mailboxName() == "Ada box"; }));
    EXPECT_EQ(root->unreadCount(), 3);
    EXPECT_EQ(root->unreadCountSinceLastVisited(), 2);

    // A new name shows at once and is stored.
    root->setMailboxName("Work");
    EXPECT_EQ(root->mailboxName(), "Work");
    flushWrites(world.database);
    EXPECT_EQ(world.value("SELECT mailboxName FROM Account"), "Work");
}

TEST(MailRoot, ACountChangeOfItsOwnAddressReachesTheUserInterfaceAsJsonText) {
    RootWorld world;
    auto root = world.mailRoot();
    // Another address (also by case only) and a plain reload say nothing.
    root->OnMailboxChanged("ADA@example.com", wan::MailboxDataSource::kUnreadCountsChanged);
    root->OnMailboxChanged("bob@example.com", wan::MailboxDataSource::kUnreadCountsChanged);
    root->OnMailboxChanged(kEmail, 0);
    drainMain();
    EXPECT_EQ(countNotices(), 0u);

    // The visit's write goes after anything the calls above queued on the
    // database; its notice is awaited with a deadline, and once everything
    // queued has run it is the only one.
    dataSource()->VisitMailbox(kEmail);
    ASSERT_TRUE(runMainUntil([] { return countNotices() >= 1; }));
    flushWrites(world.database);
    drainMain();
    ASSERT_EQ(countNotices(), 1u);
    const auto notice = platformNotices()->named(wan::MailRoot::kMailboxUnreadCountChanged).at(0);
    EXPECT_EQ(json::parse(notice.payload), (json{{"email", kEmail}}));
}

TEST(MailRoot, FolderLookUpsComeFromTheFolderCache) {
    RootWorld world;
    auto root = world.mailRoot();
    world.exec(
        "INSERT INTO Folder (rid, folderID, type, name, shouldPush, isLocalFolder) VALUES "
        "(12, '20', 8, 'Work', 0, 0), (13, '2', 0, 'Inbox', 0, 0), (14, '21', 8, 'Home', 1, 0), "
        "(15, 'mine', 8, 'Mine', 1, 1)");
    ASSERT_TRUE(runMainUntil([&] { return root->GetFolderByEntryId("15") != nullptr; }));
    auto idOf = [](const wan::MailRoot::FolderItemPtr& item) { return item ? item->folder_id() : "<none>"; };

    const std::vector<std::pair<std::string, std::string>> byEntryId = {
        {"12", "20"},   {"12-8", "20"},  {"12abc", "20"}, {" 12", "20"},         {"+12", "20"},
        {"13", "2"},    {"abc", "<none>"}, {"", "<none>"}, {"-12", "<none>"},     {"777", "<none>"},
        {"99999999999999999999", "<none>"}};
    for (const auto& [entryId, id] : byEntryId) EXPECT_EQ(idOf(root->GetFolderByEntryId(entryId)), id) << entryId;

    EXPECT_EQ(idOf(root->GetFolderByIdAndType("20", 8)), "20");
    EXPECT_EQ(idOf(root->GetFolderByIdAndType("20", 0)), "<none>");
    EXPECT_EQ(idOf(root->GetFolderByIdAndType("2", 0)), "2");
    EXPECT_EQ(idOf(root->GetAnyFolderByType(0)), "2");
    EXPECT_EQ(idOf(root->GetAnyFolderByType(5)), "<none>");

    auto ids = [&](const std::vector<wan::MailRoot::FolderItemPtr>& items) {
        std::set<std::string> out;
        for (const auto& item : items) out.insert(idOf(item));
        return out;
    };
    // Local folders never push; the inbox does when asked to or set so.
    EXPECT_EQ(ids(root->FoldersWithPushAbility()), (std::set<std::string>{"2", "20", "21"}));
    EXPECT_EQ(ids(root->FoldersWithPush(false)), (std::set<std::string>{"21"}));
    EXPECT_EQ(ids(root->FoldersWithPush(true)), (std::set<std::string>{"2", "21"}));
}

TEST(MailRoot, UnloadingTheUserReleasesItsRootAndTheNextLoginsRootAloneHearsTheChanges) {
    RootWorld world;
    ASSERT_EQ(world.setup().at(0).code, 0);
    EXPECT_TRUE(wan::Platform::GetInstance()->push()->started(kEmail));
    std::weak_ptr<wan::MailRoot> oldRoot = world.mailRoot();
    std::weak_ptr<wan::User> oldUser = world.user;
    std::weak_ptr<wan::SyncServiceV1> oldSync = world.v1();
    ASSERT_EQ(observingRoots(kEmail).size(), 1u);

    world.relogin();
    // Work of the old login still running on another thread may hold its
    // objects a moment longer; what is kept for good still fails here.
    EXPECT_TRUE(runMainUntil([&] { return oldRoot.expired() && oldUser.expired() && oldSync.expired(); }));
    EXPECT_TRUE(oldRoot.expired());
    EXPECT_TRUE(oldUser.expired());
    EXPECT_TRUE(oldSync.expired());
    EXPECT_FALSE(wan::Platform::GetInstance()->push()->started(kEmail));
    const auto roots = observingRoots(kEmail);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], world.mailRoot());

    platformNotices()->clear();
    dataSource()->VisitMailbox(kEmail);
    ASSERT_TRUE(runMainUntil([] { return countNotices() >= 1; }));
    flushWrites(world.database);
    drainMain();
    EXPECT_EQ(countNotices(), 1u);
}

TEST(MailRoot, TheRootOfAnUnloadedUserIsTheRootOfWhoeverIsSignedInUnderItsAddress) {
    RootWorld world;
    std::shared_ptr<zorvel_gen::User> unloaded = world.user;
    auto platform = wan::Platform::GetInstance();
    auto before = platform->GetRoot(unloaded);
    ASSERT_TRUE(before);
    EXPECT_EQ(before, world.mailRoot());
    before.reset();

    world.relogin();
    auto now = world.mailRoot();
    ASSERT_TRUE(now);
    EXPECT_EQ(platform->GetRoot(unloaded), now);
    EXPECT_EQ(platform->GetRoot(world.user), now);
    EXPECT_EQ(platform->GetRoot(nullptr), nullptr);
    EXPECT_EQ(platform->GetRootByEmail("nobody@example.com"), nullptr);

    // Unloaded for good: nobody is signed in under the address.
    world.world.root()->userCache()->RemoveUser(kEmail);
    drainMain();
    EXPECT_EQ(platform->GetRoot(unloaded), nullptr);
}

}  // namespace
