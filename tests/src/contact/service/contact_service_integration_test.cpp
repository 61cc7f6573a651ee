// The user's contact service over its folder list: which folders a sync of
// all contact folders hands on, the first query of an empty folder syncing
// it once, the cached recent list, and the lists over folders of chosen
// types.
#include <gtest/gtest.h>

#include "driver/platform/platform_imp_holder.h"
#include "src/contact/item/contact_item.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "tests/src/contact/contact_world.h"
#include "tests/src/contact/empty_address_book.h"

namespace {

using namespace contacttest;

// Keeps the latest answer and the number of answers, so a test can tell an empty answer (calls 1,
// no emails) from no answer at all (calls 0).
class Items final : public zorvel_gen::ContactItemsCallback {
public:
    void call(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& contacts) override {
        ++calls;
        emails.clear();
        for (const auto& c : contacts) emails.push_back(c->email());
    }
    int calls = 0;
    std::vector<std::string> emails;
};

// Writes the row straight into the database, past the service, and waits for the write, so the
// contact is a local row before the next query runs. Name and item id stay unset, as the tests
// here compare addresses or counts.
void addContact(ContactWorld& world, uint64_t folderRID, const std::string& email) {
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto row = std::make_shared<wan::MutableContact>(world.database);
        row->setEmail(email);
        row->setFolderRID(folderRID);
        EXPECT_TRUE(row->insertObject(c));
    });
}

class ContactServiceTest : public ::testing::Test {
protected:
    ContactWorld world;
    // One inner list per refresh call with one type per folder of that call, so the outer size is
    // the number of syncs asked for.
    std::vector<std::vector<int32_t>> refreshed;  // folder types per refresh

    void SetUp() override {
        // The hook notes the folder types and then passes the call on to StandInRefresh with both
        // callbacks, so the service still gets its answer. Noting comes first, which keeps the
        // count right even if the answer arrives within the call.
        wan::ContactModuleSeams::SetRefreshContactInFolders(
            [this](const std::vector<std::shared_ptr<wan::Folder>>& folders, const std::shared_ptr<wan::Account>& account,
                   wan::ContactModuleSeams::Success success, wan::ContactModuleSeams::Failure failure) {
                std::vector<int32_t> types;
                for (const auto& f : folders) types.push_back(f->type());
                refreshed.push_back(types);
                StandInRefresh(folders, account, std::move(success), std::move(failure));
            });
        // Answers a folder's look-up with a plain read of the local rows; the flag and the account
        // play no part. The rows are read anew at each call, so contacts that a sync has stored
        // meanwhile turn up in the next look-up. Ordering by rid gives a stable list.
        wan::ContactModuleSeams::SetFindContactsInFolder(
            [this](const std::shared_ptr<wan::Folder>& folder, bool, const std::shared_ptr<wan::Account>&) {
                wan::ContactModuleSeams::ContactRows rows;
                world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
                    auto q = wan::Contact::queryWithCondition("folderRID = ? ORDER BY rid", c);
                    q->bind(folder->rid());
                    for (auto& row : wan::Contact::objectsFromQuery(q)) rows.push_back(row);
                });
                return rows;
            });
    }
    // The lambda captures this fixture and reads its world, so the hook has to go before the
    // fixture does.
    void TearDown() override { wan::ContactModuleSeams::SetFindContactsInFolder(nullptr); }

    std::shared_ptr<wan::FolderCache> cache() { return wan::FolderCache::GetInstance(world.user); }
    // The condition itself assigns the item, so the value returned is the one that ended the wait.
    // If the folder does not turn up, the expectation fails and null is returned.
    wan::FolderCache::ItemPtr cached(const std::shared_ptr<wan::Folder>& folder) {
        wan::FolderCache::ItemPtr item;
        EXPECT_TRUE(runMainUntil([&] { return (item = cache()->folderWithRid(static_cast<int64_t>(folder->rid()))) != nullptr; }));
        return item;
    }
};

TEST_F(ContactServiceTest, SyncingAllContactFoldersHandsOnTheSyncedTypesOnly) {
    auto heard = std::make_shared<Heard>();
    world.contactService()->SyncAllContactFolders(heard);
    EXPECT_EQ(heard->calls, 1);  // no contact folder: answered at once
    EXPECT_EQ(heard->code, 0);
    EXPECT_TRUE(refreshed.empty());

    std::shared_ptr<wan::Folder> last;
    // Each pass overwrites last, so the wait below is for the type 107 folder, added after the
    // other four.
    for (int32_t type : {99, 100, 103, 105, 107}) last = world.addContactFolder(type, "t" + std::to_string(type));
    cached(last);
    auto second = std::make_shared<Heard>();
    world.contactService()->SyncAllContactFolders(second);
    ASSERT_TRUE(runMainUntil([&] { return second->calls > 0; }));
    // Lets queued work run before the count is checked, so that a second answer would show up as
    // calls 2.
    drainMain();
    // Heard once. (Its code is the sync's: a folder of type 105 has no
    // service folder type, and the sync drops an answer that names one.)
    EXPECT_EQ(second->calls, 1);
    // The batches are flattened and sorted because neither the number of refresh calls nor their
    // order matters here. Of the five types added, 100 and 105 must remain, while 99, 103 and 107
    // are left out.
    std::vector<int32_t> types;
    for (const auto& batch : refreshed) types.insert(types.end(), batch.begin(), batch.end());
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int32_t>{100, 105}));
}

TEST_F(ContactServiceTest, AnEmptyFolderIsSyncedOnceBeforeItsFirstAnswer) {
    auto folder = world.addContactFolder(100, testservice::MailboxSeed::kContactFolderId, "ungrouped");
    // Three contacts are put in the service's store and none in the local database, so the first
    // query can give three addresses only after a sync.
    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        return s.seed(items, kEmail, testservice::MailboxSeed::kContactFolderId, 3).size();
    });
    auto item = cached(folder);
    auto first = std::make_shared<Items>();
    world.contactService()->QueryContactsInFolder(item, false, first);
    ASSERT_TRUE(runMainUntil([&] { return first->calls > 0; }));
    EXPECT_EQ(first->emails.size(), 3u);
    EXPECT_EQ(refreshed.size(), 1u);
    auto second = std::make_shared<Items>();
    world.contactService()->QueryContactsInFolder(item, false, second);
    // Checked without running the main loop in between, so the answer must have come within the
    // call itself.
    EXPECT_EQ(second->calls, 1);  // at once, from the local rows
    EXPECT_EQ(second->emails.size(), 3u);
    // A refresh started late by the second query would be counted here and make the size 2.
    drainMain();
    EXPECT_EQ(refreshed.size(), 1u);
}

// Several folders are answered one after the other, in the order given,
// also when the first one must be synced first.
TEST_F(ContactServiceTest, FoldersAreAnsweredInTheOrderGiven) {
    auto empty = world.addContactFolder(100, testservice::MailboxSeed::kContactFolderId, "ungrouped");
    auto filled = world.addContactFolder(104, "41", "Friends");
    addContact(world, filled->rid(), "f@example.com");
    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        return s.seed(items, kEmail, testservice::MailboxSeed::kContactFolderId, 2).size();
    });
    // Keeps the size of every answer instead of the last one, since the order of the answers is
    // what is tested.
    struct Order final : zorvel_gen::ContactItemsCallback {
        void call(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& contacts) override {
            sizes.push_back(contacts.size());
        }
        std::vector<size_t> sizes;
    };
    auto order = std::make_shared<Order>();
    // The first folder has two contacts at the service and none locally; the second has one local
    // row. If the filled folder overtook the one that needs a sync, the sizes would read 1, 2
    // instead of 2, 1.
    world.contactService()->QueryContactsInFolders({cached(empty), cached(filled)}, false, order);
    ASSERT_TRUE(runMainUntil([&] { return order->sizes.size() == 2; }));
    EXPECT_EQ(order->sizes, (std::vector<size_t>{2, 1}));
}

TEST_F(ContactServiceTest, TheRecentListIsOneModelAndOneSync) {
    // With no folder of type 101 yet there is nothing to build the model on, so null comes back.
    EXPECT_EQ(world.contactService()->GetRecentContactSQLModel(), nullptr);
    auto recent = world.addContactFolder(101, testservice::MailboxSeed::kRecentContactsFolderId, "recent");
    cached(recent);
    auto model = world.contactService()->GetRecentContactSQLModel();
    ASSERT_TRUE(model);
    // The same pointer is expected, not an equal list: the second call must hand back the model
    // built by the first.
    EXPECT_EQ(world.contactService()->GetRecentContactSQLModel(), model);
    // Asking for the model starts the sync by itself. After two successful calls and a drained
    // main loop the count must still be 1.
    ASSERT_TRUE(runMainUntil([&] { return refreshed.size() >= 1; }));
    drainMain();
    EXPECT_EQ(refreshed.size(), 1u);
}

TEST_F(ContactServiceTest, ListsOverFolderTypesBindTheFoldersInCacheOrder) {
    // The type 105 folder is added before the type 100 one, against the order in which the types
    // are asked for below, so the two possible orders can be told apart.
    auto followed = world.addContactFolder(105, "f1", "followed");
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    world.addContactFolder(101, "r1", "recent");
    cached(personal);
    cached(followed);
    EXPECT_EQ(world.contactService()->FolderCondition({}).first, "1!=1");
    // The condition starts from the false term 1!=1 and gains one OR term per matching folder, so
    // no types select no rows instead of all rows. Types 100 and 105 give two placeholders and two
    // rids; the type 101 folder adds neither. The rids must keep the order of the placeholders
    // they are bound to.
    auto [condition, rids] = world.contactService()->FolderCondition({100, 105});
    EXPECT_EQ(condition, "1!=1 OR folderRID = ? OR folderRID = ?");
    EXPECT_EQ(rids, (std::vector<uint64_t>{followed->rid(), personal->rid()}));

    addContact(world, personal->rid(), "p@example.com");
    addContact(world, followed->rid(), "f@example.com");
    auto model = world.contactService()->GetContactSQLModelWithTypes({100, 105}, "email", "");
    ASSERT_TRUE(model);
    // The model fills after it has been returned, hence the wait for both rows.
    ASSERT_TRUE(runMainUntil([&] { return model->numberOfObjects() == 2; }));
}

}  // namespace

namespace {

// The holder is a shared instance that outlives this test, so clearing the book is both a check
// and the clean-up for later tests.
TEST(ContactServiceAddressBook, IsKeptForTheKitAndCleared) {
    auto book = std::make_shared<quenrak::test::EmptyAddressBook>();
    wan::ContactService::setAddressBook(book);
    EXPECT_EQ(wan::PlatformImpHolder::sharedInstance()->address_book.load(), book);
    wan::ContactService::setAddressBook(nullptr);
    EXPECT_EQ(wan::PlatformImpHolder::sharedInstance()->address_book.load(), nullptr);
}

}  // namespace
