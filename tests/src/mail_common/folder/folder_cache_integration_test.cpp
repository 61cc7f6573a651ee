// The folder cache over a real user database: what it indexes and under
// which keys, how it keeps answering through a forced full folder sync and
// announces the end once, and its reset.
#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "tests/src/mail_common/folder/folder_module_world.h"

namespace {

using foldertest::runMainUntil;
using namespace std::chrono_literals;

class FolderCacheTest : public ::testing::Test {
protected:
    void SetUp() override { cache = world.freshCache(); }
    void TearDown() override {
        cache.reset();
        foldertest::drainMain();
    }

    void start() {
        cache->Setup();
        cache->setChangeCallback([this] { rebuilds++; });
    }
    // The list may report a change more than once; tests wait for what the
    // cache shows rather than for a number of rebuilds.
    bool shows(const std::string& key) {
        return runMainUntil([&] { return cache->folderWithFolderId(key) != nullptr; });
    }
    // Gives a paused list every chance to show a change it should not show.
    void settle() {
        quenrak::test::flushWrites(world.database);
        runMainUntil([] { return false; }, 300ms);
    }
    std::string idOf(const wan::FolderCache::ItemPtr& item) { return item ? item->folder_id() : "<none>"; }
    void post(const char* name, const std::string& account) {
        wan::NotificationCenter::defaultCenter()->postNotification(name, {{"account", account}});
    }

    foldertest::FolderWorld world;
    std::shared_ptr<wan::FolderCache> cache;
    int rebuilds = 0;
};

TEST_F(FolderCacheTest, IndexesOwnFoldersByRidIdIdWithTypeAndType) {
    auto inbox = world.row("1", 0, "Inbox");
    auto twelve = world.row("12", 8);
    auto thirty = world.row("30", 8);
    auto flagged = world.row("f", 2);
    auto inSpace = world.row("s1", 600);
    inSpace->setSpaceRID(5);
    world.store({inbox, twelve, thirty, flagged, inSpace});

    start();
    // Nothing is known before the list has reported, and the callback waits.
    EXPECT_FALSE(cache->loaded());
    EXPECT_EQ(cache->folderWithFolderId("12"), nullptr);
    EXPECT_EQ(rebuilds, 0);
    ASSERT_TRUE(runMainUntil([&] { return cache->loaded(); }));
    EXPECT_GE(rebuilds, 1);

    const std::vector<std::pair<std::string, std::string>> byKey = {
        {"1", "1"}, {"12", "12"}, {"12-8", "12"}, {"30-8", "30"}, {"1-0", "1"},
        {"12-5", "<none>"}, {"f", "<none>"}, {"f-2", "<none>"}, {"s1", "<none>"}, {"", "<none>"}};
    for (const auto& [key, expected] : byKey) EXPECT_EQ(idOf(cache->folderWithFolderId(key)), expected) << key;

    EXPECT_EQ(idOf(cache->folderWithRid(static_cast<int64_t>(twelve->rid()))), "12");
    EXPECT_EQ(idOf(cache->folderWithRid(static_cast<int64_t>(inSpace->rid()))), "<none>");
    EXPECT_EQ(idOf(cache->folderWithRid(static_cast<int64_t>(flagged->rid()))), "<none>");
    EXPECT_EQ(idOf(cache->folderWithType(8)), "12");  // the first of its type
    EXPECT_EQ(idOf(cache->folderWithType(0)), "1");
    EXPECT_EQ(idOf(cache->folderWithType(2)), "<none>");
    EXPECT_EQ(idOf(cache->folderWithType(600)), "<none>");

    // One item per folder behind every index.
    EXPECT_EQ(cache->folderWithFolderId("12"), cache->folderWithFolderId("12-8"));
    EXPECT_EQ(cache->folderWithFolderId("12"), cache->folderWithRid(static_cast<int64_t>(twelve->rid())));
    std::vector<std::string> enumerated;
    cache->enumerateFolders([&](const wan::FolderCache::ItemPtr& item) { enumerated.push_back(item->folder_id()); });
    EXPECT_EQ(enumerated, (std::vector<std::string>{"1", "12", "30"}));
    cache->enumerateFolders(nullptr);

    // A callback set on a loaded cache runs at once, and later rebuilds
    // call the new one.
    int late = 0;
    cache->setChangeCallback([&] { late++; });
    EXPECT_EQ(late, 1);
    world.store({world.row("40", 8)});
    ASSERT_TRUE(shows("40"));
    EXPECT_GE(late, 2);
}

TEST_F(FolderCacheTest, AFullSyncKeepsTheOldItemsUntilItEndsThenAnnouncesOnce) {
    world.store({world.row("12", 8)});
    foldertest::NoticeLog notices({wan::FolderCache::kFolderFullSync});
    start();
    ASSERT_TRUE(shows("12"));

    // Another account's full sync changes nothing here: changes still show.
    post(wan::FolderCache::kForceFullSyncBegin, "bob@example.com");
    post(wan::FolderCache::kForceFullSyncOccured, "bob@example.com");
    world.store({world.row("20", 8)});
    ASSERT_TRUE(shows("20"));
    EXPECT_EQ(notices.count(wan::FolderCache::kFolderFullSync), 0u);

    // This account's: the rows go and come back, the cache keeps answering
    // with the items it had.
    post(wan::FolderCache::kForceFullSyncBegin, synctest::kEmail);
    world.exec("DELETE FROM Folder WHERE rid > 0");  // a bare DELETE would skip the change hook
    world.store({world.row("50", 8)});
    settle();
    EXPECT_EQ(idOf(cache->folderWithFolderId("12")), "12");
    EXPECT_EQ(idOf(cache->folderWithType(8)), "12");
    EXPECT_EQ(cache->folderWithFolderId("50"), nullptr);
    EXPECT_EQ(notices.count(wan::FolderCache::kFolderFullSync), 0u);

    post(wan::FolderCache::kForceFullSyncOccured, synctest::kEmail);
    ASSERT_TRUE(shows("50"));
    EXPECT_EQ(cache->folderWithFolderId("12"), nullptr);
    ASSERT_EQ(notices.count(wan::FolderCache::kFolderFullSync), 1u);
    EXPECT_EQ(notices.all()[0].userInfo.at("account").string_value(), synctest::kEmail);

    // Later rebuilds announce nothing more; a notice without an account is
    // ignored.
    wan::NotificationCenter::defaultCenter()->postNotification(wan::FolderCache::kForceFullSyncBegin, {});
    world.store({world.row("60", 8)});
    ASSERT_TRUE(shows("60"));
    EXPECT_EQ(notices.count(wan::FolderCache::kFolderFullSync), 1u);
}

TEST_F(FolderCacheTest, ResetEmptiesAtOnceAndFillsFromTheNewList) {
    world.store({world.row("12", 8)});
    start();
    ASSERT_TRUE(shows("12"));
    auto before = cache->folderWithFolderId("12");

    cache->Reset();
    EXPECT_FALSE(cache->loaded());
    EXPECT_EQ(cache->folderWithFolderId("12"), nullptr);
    EXPECT_EQ(cache->folderWithType(8), nullptr);
    ASSERT_TRUE(shows("12"));
    auto after = cache->folderWithFolderId("12");
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);  // items of the new list

    // The observations were made again: a full sync still pauses it.
    post(wan::FolderCache::kForceFullSyncBegin, synctest::kEmail);
    world.store({world.row("70", 8)});
    settle();
    EXPECT_EQ(cache->folderWithFolderId("70"), nullptr);
    post(wan::FolderCache::kForceFullSyncOccured, synctest::kEmail);
    ASSERT_TRUE(shows("70"));
}

TEST_F(FolderCacheTest, AUserWithoutADatabaseGetsAnEmptyCache) {
    auto stranger = std::make_shared<wan::User>(quenrak::test::makeAccount("nobody@example.com"),
                                                wan::SDKContext::sharedInstance(), world.world.root());
    auto empty = std::make_shared<wan::FolderCache>(stranger);
    empty->Setup();
    int calls = 0;
    empty->setChangeCallback([&] { calls++; });
    foldertest::drainMain();
    EXPECT_FALSE(empty->loaded());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(empty->folderWithRid(1), nullptr);
    EXPECT_EQ(wan::FolderCache::GetInstance(stranger), nullptr);
}

}  // namespace
