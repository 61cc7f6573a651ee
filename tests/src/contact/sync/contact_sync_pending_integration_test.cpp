// The contact sync beside local changes still on their way to the service,
// and beside contact folders the service has no folder type for, against
// the local test service through the contact module.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "src/contact/module/contact_module.h"
#include "tests/service/fault_script.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;
namespace faults = testservice::faults;

class ContactSyncPending : public ::testing::Test {
protected:
    ContactWorld world{false};
    std::shared_ptr<wan::ContactModule> module = wan::ContactModule::GetInstance();
    std::shared_ptr<wan::Folder> personal =
        world.addContactFolder(100, testservice::MailboxSeed::kContactFolderId, "ungrouped");

    std::string count(const std::string& where) { return world.value("SELECT count(*) FROM Contact WHERE " + where); }
    std::string nameOf(const std::string& itemID) {
        return world.value("SELECT name FROM Contact WHERE itemID = '" + itemID + "'");
    }
    // A full resync of the folder: the service starts its log afresh.
    void resync() {
        world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
            s.reset(items, kEmail, personal->folderID());
            return 0;
        });
        EXPECT_EQ(world.sync({personal})->code, 0);
    }
    std::shared_ptr<wan::MutableContact> storedContact(const std::string& itemID) {
        auto found = world.store([&](testservice::ContactStore& s, testservice::ItemStore&) { return s.find(kEmail, itemID); });
        EXPECT_TRUE(found);
        auto row = module->findContactWithItemID(itemID, world.account);
        EXPECT_TRUE(row);
        return row ? row->mutableCopy() : nullptr;
    }
};

// While the user's change waits for the service, a full resync neither
// brings a deleted contact back nor puts the service's older copy over an
// edit; once the change is answered, the sync shows the service's state.
TEST_F(ContactSyncPending, AResyncLeavesContactsWhoseChangeIsQueued) {
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.put(items, kEmail, personal->folderID(), {{"name", "Ann"}, {"email", "ann@example.com"}}, "c-ann");
        s.put(items, kEmail, personal->folderID(), {{"name", "Bo"}, {"email", "bo@example.com"}}, "c-bo");
        s.put(items, kEmail, personal->folderID(), {{"name", "Cy"}, {"email", "cy@example.com"}}, "c-cy");
        return 0;
    });
    ASSERT_EQ(world.sync({personal})->code, 0);
    ASSERT_EQ(count("1"), "3");
    const std::string boRid = world.value("SELECT rid FROM Contact WHERE itemID = 'c-bo'");

    world.service().script("api", "v1/items/update", faults::sticky(faults::stall()));
    std::atomic<int> answered{0};
    auto done = [&] { ++answered; };
    auto failed = [&](const wan::ErrorPtr& e) { ADD_FAILURE() << e->error_msg(), ++answered; };
    module->deleteContact(storedContact("c-ann"), {}, personal, world.account, done, failed);
    auto bo = storedContact("c-bo");
    bo->setName("Bo Edited");
    module->updateContact(bo, {}, personal, world.account, done, failed);
    ASSERT_TRUE(runMainUntil([&] {
        return world.service().waitForInFlight("api", "v1/items/update", 1, std::chrono::milliseconds(0));
    }));
    ASSERT_EQ(count("itemID = 'c-ann'"), "0");

    resync();
    EXPECT_EQ(count("itemID = 'c-ann'"), "0") << "the deleted contact came back";
    EXPECT_EQ(nameOf("c-bo"), "Bo Edited");
    EXPECT_EQ(world.value("SELECT rid FROM Contact WHERE itemID = 'c-bo'"), boRid);
    EXPECT_EQ(nameOf("c-cy"), "Cy") << "the rest of the folder is synced";
    // An ordinary sync meanwhile leaves them too.
    EXPECT_EQ(world.sync({personal})->code, 0);
    EXPECT_EQ(count("itemID = 'c-ann'"), "0");

    world.service().clearScripts("api", "v1/items/update");
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return answered == 2; }, std::chrono::seconds(60)));
    flushWrites(world.database);
    drainMain();
    resync();
    EXPECT_EQ(count("itemID = 'c-ann'"), "0");
    EXPECT_EQ(nameOf("c-bo"), "Bo Edited");
    EXPECT_EQ(count("1"), "2");
    EXPECT_EQ(world.orphanFields(), 0);
}

// The followed contacts (105) and the further contact folder (106) have no
// folder type on the service: a sync of them beside the personal folder
// applies the personal folder's answer and leaves those two as they are.
TEST_F(ContactSyncPending, FoldersWithoutAServiceTypeDoNotSpoilTheSyncOfTheOthers) {
    auto followed = world.addContactFolder(105, "followed");
    auto further = world.addContactFolder(106, "further");
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.put(items, kEmail, personal->folderID(), {{"name", "Ann"}, {"email", "ann@example.com"}}, "c-ann");
        return 0;
    });
    for (const auto& folder : {followed, further}) {
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setName("Kept");
            row->setItemID("kept-" + folder->folderID());
            row->setFolderRID(folder->rid());
            ASSERT_TRUE(row->insertObject(c));
        });
    }
    for (const auto& folders : {std::vector<std::shared_ptr<wan::Folder>>{personal, followed, further},
                                std::vector<std::shared_ptr<wan::Folder>>{followed, personal}}) {
        EXPECT_EQ(world.sync(folders)->code, 0);
        EXPECT_EQ(nameOf("c-ann"), "Ann") << "the personal folder's answer was applied";
        EXPECT_EQ(count("folderRID = " + std::to_string(followed->rid())), "1");
        EXPECT_EQ(count("folderRID = " + std::to_string(further->rid())), "1");
    }
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.put(items, kEmail, personal->folderID(), {{"name", "Bo"}, {"email", "bo@example.com"}}, "c-bo");
        return 0;
    });
    EXPECT_EQ(world.sync({followed, further})->code, 0) << "alone, they sync nothing and end at once";
    EXPECT_EQ(world.sync({personal, further})->code, 0);
    EXPECT_EQ(nameOf("c-bo"), "Bo");
}

}  // namespace
