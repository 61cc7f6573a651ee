// One contact saved from two threads at once, and saved again while the
// database queue is still writing the last save: every write and upload
// works on its own copy of the row, so nothing reads a value being reset
// (ThreadSanitizer runs this file too), and the contact ends as one row
// here and one on the service, with the last name given.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/contact/item/contact_item.h"
#include "src/contact/module/contact_module.h"
#include "src/mail_common/folder/folder_cache.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;

class ContactSaveRace : public ::testing::Test {
protected:
    ContactWorld world{false};
    std::shared_ptr<wan::ContactModule> module = wan::ContactModule::GetInstance();
    std::shared_ptr<wan::Folder> personal =
        world.addContactFolder(100, testservice::MailboxSeed::kContactFolderId, "ungrouped");

    void SetUp() override {
        auto cache = wan::FolderCache::GetInstance(world.user);
        ASSERT_TRUE(cache);
        ASSERT_TRUE(runMainUntil([&] { return cache->folderWithRid(static_cast<int64_t>(personal->rid())) != nullptr; }));
    }
    void settle(const std::function<bool()>& done) {
        ASSERT_TRUE(runMainUntil(done, std::chrono::seconds(60)));
        flushWrites(world.database);
        drainMain();
        flushWrites(world.database);
    }
};

TEST_F(ContactSaveRace, OneNewContactSavedFromTwoThreadsAtOnceIsOneContact) {
    auto item = std::dynamic_pointer_cast<wan::ContactItem>(world.contactService()->CreateContact());
    ASSERT_TRUE(item);
    item->SetupNewContact();
    item->setName("Zoe Li");
    item->setEmail("zoe@example.com");
    auto tally = std::make_shared<Tally>();
    constexpr int kSaves = 4;
    std::atomic<bool> go{false};
    std::vector<std::thread> savers;
    for (int t = 0; t < 2; ++t) {
        savers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int n = 0; n < kSaves; ++n) {
                item->setMobile(std::to_string(13800000000LL + t * 10 + n));
                item->Save(tally);
            }
        });
    }
    go = true;
    for (auto& saver : savers) saver.join();
    settle([&] { return tally->calls == 2 * kSaves; });
    EXPECT_EQ(tally->failures, 0);
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact"), "1");
    EXPECT_EQ(world.value("SELECT name FROM Contact"), "Zoe Li");
    EXPECT_EQ(world.serviceContacts(personal->folderID()).size(), 1u);
}

// The module's own callers: a row handed to an update while the write of
// the add before it still runs on the database queue, its getters read on
// this thread all the while.
TEST_F(ContactSaveRace, ARowChangedAgainWhileItsLastWriteRunsIsWrittenWhole) {
    auto row = std::make_shared<wan::MutableContact>();
    row->setName("Ann");
    row->setEmail("ann@example.com");
    std::atomic<int> finished{0};
    module->addContactEx(row, {}, personal, world.account, [&] { ++finished; }, nullptr, nullptr);
    for (int n = 0; n < 5; ++n) {
        row->setName("Ann " + std::to_string(n));
        EXPECT_FALSE(row->email().empty());
        module->updateContactEx(row, {}, personal, world.account, [&] { ++finished; }, nullptr, nullptr);
    }
    settle([&] { return finished == 6; });
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact"), "1");
    EXPECT_EQ(world.value("SELECT name || '/' || email || '/' || displayName FROM Contact"),
              "Ann 4/ann@example.com/Ann 4");
}

}  // namespace
