// Contact folders synced from the local test service through the user's
// contact service: thousands of contacts, then changes, deletes and moves
// between folders, then a full resync, each time ending with the tables
// holding exactly the service's contacts.
#include <gtest/gtest.h>

#include "driver/event/notification_center.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;

// The folders are inserted through `world`, so it must be declared before them.
class ContactSync : public ::testing::Test {
protected:
    ContactWorld world;
    std::shared_ptr<wan::Folder> personal = world.addContactFolder(100, testservice::MailboxSeed::kContactFolderId,
                                                                   "ungrouped");
    std::shared_ptr<wan::Folder> second = world.addContactFolder(104, "41", "Friends");

    // Compares both folders in full, so a contact that moved must be missing from one and present
    // in the other. The last query catches what neither comparison can see: contacts filed under a
    // folder row that is neither of the two.
    void expectEqualToService() {
        int duplicates = 0;
        EXPECT_EQ(world.localContacts(personal->rid(), &duplicates),
                  world.serviceContacts(testservice::MailboxSeed::kContactFolderId));
        EXPECT_EQ(world.localContacts(second->rid(), &duplicates), world.serviceContacts("41"));
        EXPECT_EQ(duplicates, 0);
        EXPECT_EQ(world.orphanFields(), 0);
        EXPECT_EQ(world.value("SELECT count(*) FROM Contact WHERE folderRID NOT IN (" + std::to_string(personal->rid()) +
                              "," + std::to_string(second->rid()) + ")"),
                  "0");
    }
};

TEST_F(ContactSync, ThousandsOfContactsFollowTheServiceThroughChangesMovesAndAFullResync) {
    std::vector<std::string> ids = world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        return s.seed(items, kEmail, testservice::MailboxSeed::kContactFolderId, 5000);
    });
    auto heard = world.sync({personal, second});
    EXPECT_EQ(heard->code, 0) << heard->message;
    // Two folders were asked for in one sync, and the caller still hears a single answer.
    EXPECT_EQ(heard->calls, 1);
    ASSERT_EQ(world.localContacts(personal->rid()).size(), 5000u);
    expectEqualToService();

    int changed = 0;
    auto center = wan::NotificationCenter::defaultCenter();
    ASSERT_TRUE(center);
    auto registration = center->addObserver(wan::ContactSyncEntity::kContactChanged,
                                            [&](const std::shared_ptr<wan::Notification>&) { ++changed; });
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        // The three ranges do not overlap, so the sums below are plain: 5,000 less 100 removed and
        // 50 moved leaves 4,850 in the first folder and 50 in the second.
        for (int n = 0; n < 200; ++n) s.change(items, kEmail, ids[n], {{"name", "Renamed " + std::to_string(n)}});
        for (int n = 200; n < 300; ++n) s.remove(items, kEmail, ids[n]);
        for (int n = 300; n < 350; ++n) s.change(items, kEmail, ids[n], {{"folderId", "41"}});
        return 0;
    });
    heard = world.sync({personal, second});
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(world.localContacts(personal->rid()).size(), 4850u);
    EXPECT_EQ(world.localContacts(second->rid()).size(), 50u);
    expectEqualToService();
    // One notification for each renamed contact. The 100 deletes and the 50 moves add none, since
    // no display name changes with them.
    EXPECT_EQ(changed, 200);
    // The observer writes to a local variable, so it has to go before the test returns; removing
    // it here also keeps the full resync out of the count.
    center->removeObserver(registration);

    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.reset(items, kEmail, testservice::MailboxSeed::kContactFolderId);
        s.reset(items, kEmail, "41");
        return 0;
    });
    world.service().clearRequests();
    heard = world.sync({personal, second});
    EXPECT_EQ(heard->code, 0) << heard->message;
    expectEqualToService();
}

// A full folder sync writes every folder's row anew under a new row id; a
// contact sync asked with the folder as it was before is answered after
// that. Its contacts belong to the folder's new row, where the card and
// the page look for them, not to the row that is gone.
TEST_F(ContactSync, AnAnswerForAFolderWrittenAnewMeanwhileLandsInItsNewRow) {
    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        return s.seed(items, kEmail, "41", 5);
    });
    // Holds the folder row as it is now, with the rid that the next step deletes.
    const auto asked = world.reread(second);
    std::shared_ptr<wan::Folder> again;
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The delete and the insert share one write job, and the new row keeps the folder id "41".
        // That id is what still ties the late answer to the folder once the old rid is gone.
        auto drop = gem::SQLQuery::prepare(c, "DELETE FROM Folder WHERE rid = ?", false);
        drop->bind(asked->rid());
        EXPECT_TRUE(drop->execute());
        auto folder = std::make_shared<wan::MutableFolder>(world.database);
        folder->setType(104);
        folder->setFolderID("41");
        folder->setName("Friends");
        EXPECT_TRUE(folder->insertObject(c));
        again = folder;
    });
    // SQLite may hand out a freed row id again. With equal ids the checks below would pass without
    // showing anything, so the test stops here in that case.
    ASSERT_NE(again->rid(), asked->rid());

    auto heard = std::make_shared<Heard>();
    // The sync is asked for directly with the outdated folder object, which is the situation under
    // test.
    world.contactService()->DoSync({asked}, heard);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(60)));
    // The answer can be heard while writes are still queued, so these are flushed and the main
    // queue is drained before the tables are read.
    flushWrites(world.database);
    drainMain();
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(world.localContacts(again->rid()), world.serviceContacts("41"));
    EXPECT_EQ(world.localContacts(again->rid()).size(), 5u);
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact WHERE folderRID = " + std::to_string(asked->rid())), "0");
    // The sync key has to reach the new row as well as the contacts; a NULL or empty key would not
    // give 1 here.
    EXPECT_EQ(world.value("SELECT syncKey <> '' FROM Folder WHERE rid = " + std::to_string(again->rid())), "1");
}

TEST_F(ContactSync, AFailedSyncAnswersOnceWithTheServicesCode) {
    world.service().script("api", "v1/items/sync", testservice::faults::resultCode(500, "broken"));
    auto heard = world.sync({personal});
    EXPECT_EQ(heard->calls, 1);
    // Asks only for a code other than 0, without tying the test to the scripted 500.
    EXPECT_NE(heard->code, 0);
}

}  // namespace
