// Look-ups on other threads while "main" rebuilds the folder cache again and
// again, and full-sync notices posted from yet another thread: every look-up
// answers a whole item of one rebuild or nothing, never a half-built index.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/event/notification_center.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "tests/src/mail_common/mail_common_test_support.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace {

constexpr const char* kCacheEmail = "conc@example.com";

TEST(FolderCacheConcurrency, LookUpsDuringRebuildsSeeWholeItems) {
    mailcommontest::UserDatabase db(kCacheEmail);
    auto sdk = wan::SDKContext::sharedInstance();
    sdk->SetDataContext(kCacheEmail, db.context);
    if (!wan::NotificationCenter::defaultCenter()) {
        wan::NotificationCenter::setDefaultCenter(std::make_shared<wan::NotificationCenter>());
    }
    auto center = wan::NotificationCenter::defaultCenter();
    auto user = std::make_shared<wan::User>(quenrak::test::makeAccount(kCacheEmail), sdk, std::weak_ptr<wan::SDKRoot>());

    auto insert = [&](const std::string& id, int32_t type) {
        db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableFolder>(db.context);
            row->setFolderID(id);
            row->setType(type);
            row->setName(id);
            EXPECT_TRUE(row->insertObject(c));
        });
    };
    insert("inbox", 0);
    for (int i = 0; i < 8; ++i) insert("f" + std::to_string(i), 8);

    auto cache = std::make_shared<wan::FolderCache>(user);
    std::atomic<int> rebuilds{0};
    cache->Setup();
    cache->setChangeCallback([&] { rebuilds++; });
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return rebuilds.load() >= 1; }));

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<long> lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            while (!stop.load()) {
                for (int i = 0; i < 8; ++i) {
                    const std::string id = "f" + std::to_string((i + t) % 8);
                    auto byId = cache->folderWithFolderId(id);
                    auto byKey = cache->folderWithFolderId(id + "-8");
                    if (!byId || byId->folder_id() != id || byId->folder_type() != 8) wrong++;
                    if (!byKey || byKey->folder_id() != id) wrong++;
                    if (byId && cache->folderWithRid(byId->folderRid()) == nullptr &&
                        cache->folderWithFolderId(id) == byId) {
                        wrong++;  // the same snapshot must know the item by rid too
                    }
                }
                auto inbox = cache->folderWithType(0);
                if (!inbox || inbox->folder_id() != "inbox") wrong++;
                int count = 0;
                cache->enumerateFolders([&](const wan::FolderCache::ItemPtr& item) { count += item ? 1 : 0; });
                if (count < 9) wrong++;
                lookups++;
            }
        });
    }
    // Another account's full sync, told from a thread of its own, must not
    // pause this cache.
    std::thread notices([&] {
        while (!stop.load()) {
            center->postNotification(wan::FolderCache::kForceFullSyncBegin, {{"account", "other@example.com"}});
            center->postNotification(wan::FolderCache::kForceFullSyncOccured, {{"account", "other@example.com"}});
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 25; ++round) {
        const int before = rebuilds.load();
        if (round % 5 == 4) {
            // This account's full sync, begun and ended on another thread.
            std::thread([&] { center->postNotification(wan::FolderCache::kForceFullSyncBegin, {{"account", kCacheEmail}}); })
                .join();
            insert("g" + std::to_string(round), 8);
            std::thread([&] {
                center->postNotification(wan::FolderCache::kForceFullSyncOccured, {{"account", kCacheEmail}});
            }).join();
        } else {
            insert("g" + std::to_string(round), 8);
        }
        ASSERT_TRUE(quenrak::test::runMainUntil([&] { return rebuilds.load() > before; })) << round;
    }
    stop = true;
    for (auto& r : readers) r.join();
    notices.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(lookups.load(), 0);
    EXPECT_TRUE(cache->folderWithFolderId("g24"));
    cache.reset();
    quenrak::test::drainMain();
    quenrak::test::flushWrites(db.context);
    sdk->RemoveDataContext(kCacheEmail);
}

}  // namespace
