// The contact item over the user's database: the name it shows, edits kept
// apart from the stored row, a save that hands over the complete extension
// list, the default folder of a new contact and a save without one.
#include <gtest/gtest.h>

#include "src/contact/item/contact_item.h"
#include "src/contact/item/simple_address_book_entry.h"
#include "src/mail_common/folder/folder_cache.h"
#include "tests/src/contact/contact_world.h"
#include "tests/support/capture_logger.h"

namespace {

using namespace contacttest;

// GoogleTest builds a new fixture for each test, so each starts with its own world and an empty
// list of recorded changes.
class ContactItemTest : public ::testing::Test {
protected:
    ContactWorld world;

    // Waits until the user's folder cache holds the folder.
    std::shared_ptr<wan::Folder> cachedFolder(int32_t type, const std::string& folderId, const std::string& name) {
        // The row is added first and the cache catches up on the main loop, so a save that looks
        // up its folder must come after this wait. The null check in the poll keeps a missing
        // cache a plain test failure.
        auto folder = world.addContactFolder(type, folderId, name);
        auto cache = wan::FolderCache::GetInstance(world.user);
        EXPECT_TRUE(cache);
        EXPECT_TRUE(runMainUntil([&] { return cache && cache->folderWithRid(static_cast<int64_t>(folder->rid())); }));
        return folder;
    }

    std::shared_ptr<wan::Contact> stored(uint64_t folderRID, int fields) {
        std::shared_ptr<wan::Contact> row;
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto contact = std::make_shared<wan::MutableContact>(world.database);
            contact->setName("Ann");
            contact->setDisplayName("Ann L.");
            contact->setPinYinName("ann");
            contact->setFolderRID(folderRID);
            contact->setItemID("c-1");
            // The contact goes in before its fields because they refer to it by the rid that is
            // taken from it below.
            EXPECT_TRUE(contact->insertObject(c));
            for (int i = 0; i < fields; ++i) {
                auto field = std::make_shared<wan::MutableBadKeyValue>(world.database);
                field->setFlag(1);
                field->setKey("email");
                field->setValue("ann" + std::to_string(i) + "@example.com");
                field->setBelongToRID(contact->rid());
                EXPECT_TRUE(field->insertObject(c));
            }
            row = wan::Contact::objectWithRID(contact->rid(), c);
        });
        return row;
    }
};

TEST_F(ContactItemTest, ShowsTheStoredRowAndKeepsEditsApart) {
    auto folder = cachedFolder(100, "31", "ungrouped");
    auto row = stored(folder->rid(), 0);
    auto item = std::make_shared<wan::ContactItem>(world.user, row);
    // The display name "Ann L." wins over the name "Ann"; the copy with an empty display name
    // further down falls back to "Ann".
    EXPECT_EQ(item->name(), "Ann L.");
    EXPECT_EQ(item->entryId(), std::to_string(row->rid()));
    EXPECT_EQ(static_cast<uint64_t>(item->valueForKey("rid").longLongValue()), row->rid());
    // The edit is held beside the row until a save, so the getters still answer the stored texts.
    item->setName("Bo");
    EXPECT_EQ(item->name(), "Ann L.");
    EXPECT_EQ(item->pinyin(), "ann");
    ASSERT_TRUE(item->folder());
    EXPECT_EQ(item->folder()->folder_type(), 100);

    // Works on a copy, so the row behind the first item keeps its display name.
    auto noDisplay = row->mutableCopy();
    noDisplay->setDisplayName("");
    EXPECT_EQ(std::make_shared<wan::ContactItem>(world.user, std::shared_ptr<wan::Contact>(noDisplay))->name(), "Ann");
}

// A save hands the module the stored extension fields even when nobody
// opened them, so that they are not replaced by none.
TEST_F(ContactItemTest, SavingAContactNeverOpenedKeepsItsExtensionFields) {
    auto folder = cachedFolder(100, "31", "ungrouped");
    auto row = stored(folder->rid(), 2);
    auto item = std::make_shared<wan::ContactItem>(world.user, row);
    item->setMobile("138");
    auto heard = std::make_shared<Heard>();
    // The result is checked right after the call, so the callback has to run before Save returns.
    item->Save(heard);
    EXPECT_EQ(heard->calls, 1);
    EXPECT_EQ(heard->code, 0);
    ASSERT_EQ(world.changes.size(), 1u);
    // An item built over a stored row is handed over as action 2; the other tests here see 1 for a
    // new contact and 3 for a deletion.
    EXPECT_EQ(world.changes[0].action, 2);
    ASSERT_EQ(world.changes[0].fields.size(), 2u);
    EXPECT_EQ(world.changes[0].fields[1]->value(), "ann1@example.com");
    // Still two rows after the save: the fields were neither lost nor stored a second time.
    EXPECT_EQ(world.value("SELECT count(*) FROM BadKeyValue WHERE belongToRID = " + std::to_string(row->rid())), "2");
    EXPECT_EQ(world.value("SELECT mobile FROM Contact WHERE rid = " + std::to_string(row->rid())), "138");
}

TEST_F(ContactItemTest, ANewContactGoesIntoTheUngroupedFolder) {
    cachedFolder(100, "35", "Ungrouped");  // not the default: letter case
    cachedFolder(104, "36", "ungrouped");  // not the default: type
    // The typed null pointer selects the constructor that takes a folder, and says that none was
    // chosen, so Save has to find the default one itself.
    auto item = std::make_shared<wan::ContactItem>(world.user, std::shared_ptr<zorvel_gen::FolderItem>());
    item->setName("Zoe");
    auto heard = std::make_shared<Heard>();
    // Capturing has to start before the save, whose log line is matched word for word below.
    quenrak::test::ScopedCaptureLogger log;
    item->Save(heard);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("[moduleName:ContactItem][pointName:Save][msg:what fuck! ungrouped folder not found]"));
    EXPECT_EQ(heard->calls, 1);
    EXPECT_EQ(heard->code, wan::ContactItem::kNoDefaultFolderCode);
    EXPECT_EQ(heard->message, "no default contact folder");
    // The failed save reports its error once and hands nothing to the module.
    EXPECT_TRUE(world.changes.empty());

    auto ungrouped = cachedFolder(100, "31", "ungrouped");
    // The same item is saved again: the name set before the failure is still there, and the folder
    // is looked up anew, so the one added since is found. The shared callback counter therefore
    // reaches 2.
    item->Save(heard);
    EXPECT_EQ(heard->calls, 2);
    EXPECT_EQ(heard->code, 0);
    ASSERT_EQ(world.changes.size(), 1u);
    EXPECT_EQ(world.changes[0].action, 1);
    EXPECT_EQ(world.changes[0].folder->rid(), ungrouped->rid());
    // The pinyin column of the new row holds the name itself, hence "Zoe" twice before the
    // folder's rid.
    EXPECT_EQ(world.value("SELECT name || '/' || pinYinName || '/' || folderRID FROM Contact"),
              "Zoe/Zoe/" + std::to_string(ungrouped->rid()));
}

TEST_F(ContactItemTest, DeletingHandsTheContactWithItsFieldsToTheModule) {
    auto folder = cachedFolder(100, "31", "ungrouped");
    auto row = stored(folder->rid(), 1);
    auto heard = std::make_shared<Heard>();
    // The item is a temporary that is gone after this statement, so the checks below depend on the
    // deletion finishing within the call.
    std::make_shared<wan::ContactItem>(world.user, row)->Delete(heard);
    EXPECT_EQ(heard->calls, 1);
    EXPECT_EQ(heard->code, 0);
    ASSERT_EQ(world.changes.size(), 1u);
    EXPECT_EQ(world.changes[0].action, 3);
    EXPECT_EQ(world.changes[0].contact->rid(), row->rid());
    // The one stored field is handed over although nothing opened the item's extension list.
    EXPECT_EQ(world.changes[0].fields.size(), 1u);
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact"), "0");
    // The fields go together with their contact, leaving no rows that point to a missing rid.
    EXPECT_EQ(world.value("SELECT count(*) FROM BadKeyValue"), "0");
}

TEST(SimpleAddressBookEntry, AnswersItsAddressAndEmptyTexts) {
    wan::SimpleAddressBookEntry entry("a@example.com");
    EXPECT_EQ(entry.email(), "a@example.com");
    // The joined text is empty only if each of the five is.
    EXPECT_EQ(entry.name() + entry.displayName() + entry.groupName() + entry.pinYin() + entry.jianPin(), "");
    EXPECT_TRUE(entry.phones().empty());
}

}  // namespace
