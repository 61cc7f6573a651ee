// Saving contacts through the contact module against the local test
// service: however often a new contact is saved, and however its answers
// are lost on the way, it is one contact here and one on the service; and
// an answered change never takes the contact away because another row (a
// recent contact, say) holds the same item id.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/contact/item/contact_item.h"
#include "src/contact/module/contact_module.h"
#include "src/mail_common/folder/folder_cache.h"
#include "tests/service/fault_script.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;
namespace faults = testservice::faults;

class ContactSaves : public ::testing::Test {
protected:
    ContactWorld world{false};
    std::shared_ptr<wan::ContactModule> module = wan::ContactModule::GetInstance();
    std::shared_ptr<wan::Folder> personal =
        cached(world.addContactFolder(100, testservice::MailboxSeed::kContactFolderId, "ungrouped"));

    std::shared_ptr<wan::Folder> cached(const std::shared_ptr<wan::Folder>& folder) {
        auto cache = wan::FolderCache::GetInstance(world.user);
        EXPECT_TRUE(cache);
        EXPECT_TRUE(runMainUntil([&] { return cache && cache->folderWithRid(static_cast<int64_t>(folder->rid())); }));
        return folder;
    }
    std::string count(const std::string& sql) { return world.value(sql); }
    size_t onService() { return world.serviceContacts(personal->folderID()).size(); }
    std::vector<json> received() {
        return world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.received(); });
    }
    // Waits until every queued change has been answered and written.
    void settle(const std::function<bool()>& done) {
        ASSERT_TRUE(runMainUntil(done, std::chrono::seconds(60)));
        flushWrites(world.database);
        drainMain();
        flushWrites(world.database);
    }
    // A contact stored here (with the item id) and, when `served`, on the service.
    uint64_t stored(const std::shared_ptr<wan::Folder>& folder, const std::string& itemID, bool served) {
        if (served) {
            world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
                return s.put(items, kEmail, personal->folderID(), {{"name", "Ann"}, {"email", "ann@example.com"}},
                             itemID);
            });
        }
        uint64_t rid = 0;
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setName("Ann");
            row->setEmail("ann@example.com");
            row->setItemID(itemID);
            row->setFolderRID(folder->rid());
            ASSERT_TRUE(row->insertObject(c));
            rid = row->rid();
        });
        return rid;
    }
};

// The user presses Save again and again before the first save is written:
// the first save adds the contact, the others change that same contact.
TEST_F(ContactSaves, ANewContactSavedFiveTimesIsOneContactHereAndOnTheService) {
    auto item = std::dynamic_pointer_cast<wan::ContactItem>(world.contactService()->CreateContact());
    ASSERT_TRUE(item);
    item->SetupNewContact();
    item->setName("Zoe Li");
    item->setEmail("zoe@example.com");
    item->extension()->Add(1, "email", "zoe2@example.com");
    auto tally = std::make_shared<Tally>();
    for (int n = 0; n < 5; ++n) item->Save(tally);
    settle([&] { return tally->calls == 5; });
    EXPECT_EQ(tally->failures, 0);
    EXPECT_EQ(count("SELECT count(*) FROM Contact"), "1");
    EXPECT_EQ(count("SELECT count(*) FROM BadKeyValue"), "1");
    EXPECT_EQ(world.orphanFields(), 0);
    ASSERT_EQ(onService(), 1u);
    const auto served = world.serviceContacts(personal->folderID());
    EXPECT_EQ(count("SELECT itemID FROM Contact"), served.begin()->first);
    EXPECT_EQ(served.begin()->second.fields, std::vector<std::string>{"1/email/zoe2@example.com"});
    EXPECT_EQ(count("SELECT count(*) FROM PayloadDAO"), "0");
}

// "Add to contacts" of the reader and the compose window asks whether the
// address is a contact already and adds it when not; pressed twice before
// the first add is written, it still adds one contact.
TEST_F(ContactSaves, AnAddressAddedTwiceQuicklyIsOneContact) {
    std::atomic<int> answered{0};
    for (int n = 0; n < 2; ++n) {
        auto contact = std::make_shared<wan::MutableContact>();
        contact->setName("Bo");
        contact->setEmail("bo@example.com");
        if (module->isContactExistedInDefaultFolder(contact, world.account)) continue;
        module->addContact2DefaultFolder(
            contact, {}, world.account, [&] { ++answered; }, [&](const wan::ErrorPtr&) { ++answered; });
    }
    settle([&] { return answered >= 1 && count("SELECT count(*) FROM PayloadDAO") == "0"; });
    EXPECT_EQ(count("SELECT count(*) FROM Contact WHERE email = 'bo@example.com'"), "1");
    EXPECT_EQ(onService(), 1u);
    // Once the add is written, the address is found as before.
    auto again = std::make_shared<wan::MutableContact>();
    again->setEmail("bo@example.com");
    EXPECT_TRUE(module->isContactExistedInDefaultFolder(again, world.account));
    auto other = std::make_shared<wan::MutableContact>();
    other->setEmail("cy@example.com");
    EXPECT_FALSE(module->isContactExistedInDefaultFolder(other, world.account));
}

// The service makes the change, then its answer is lost: the change goes
// again under the same client id and the service answers what it made.
TEST_F(ContactSaves, AChangeWhoseAnswerWasLostIsMadeOnce) {
    struct Probe {
        const char* name;
        int32_t action;
    };
    for (const Probe& probe : {Probe{"create", wan::UpdateContactTask::kCreate},
                               Probe{"update", wan::UpdateContactTask::kUpdate}}) {
        SCOPED_TRACE(probe.name);
        world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
            for (const auto& item : s.all(kEmail)) s.remove(items, kEmail, item.value("itemId", ""));
            return 0;
        });
        world.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::Contact::deleteWithCondition("1 = 1", c, nullptr);
        });
        const size_t before = received().size();
        std::shared_ptr<wan::MutableContact> contact;
        if (probe.action == wan::UpdateContactTask::kUpdate) {
            const uint64_t rid = stored(personal, "c-lost", true);
            contact = module->findContactWithRid(static_cast<int64_t>(rid), world.account)->mutableCopy();
        } else {
            contact = std::make_shared<wan::MutableContact>();
            contact->setEmail("ann@example.com");
        }
        contact->setName("Ann Lost");
        world.service().script("api", "v1/items/update", faults::applyThenLoseAnswer());
        std::atomic<int> succeeded{0}, failed{0};
        auto success = [&] { ++succeeded; };
        auto failure = [&](const wan::ErrorPtr&) { ++failed; };
        if (probe.action == wan::UpdateContactTask::kCreate) {
            module->addContact(contact, {}, personal, world.account, success, failure);
        } else {
            module->updateContact(contact, {}, personal, world.account, success, failure);
        }
        settle([&] { return succeeded + failed > 0; });
        EXPECT_EQ(succeeded, 1);
        const auto sent = received();
        ASSERT_EQ(sent.size(), before + 2) << "the change went twice";
        const std::string clientId = sent[before].value("clientId", "");
        EXPECT_FALSE(clientId.empty());
        EXPECT_EQ(sent[before + 1].value("clientId", ""), clientId);
        EXPECT_EQ(world.store([&](testservice::ContactStore& s, testservice::ItemStore&) {
                      return s.requestsWithClientId(kEmail, clientId);
                  }),
                  2);
        const auto served = world.serviceContacts(personal->folderID());
        ASSERT_EQ(served.size(), 1u);
        EXPECT_EQ(served.begin()->second.name, "Ann Lost");
        EXPECT_EQ(count("SELECT count(*) FROM Contact"), "1");
        EXPECT_EQ(count("SELECT itemID FROM Contact"), served.begin()->first);
    }
}

// Another row holding the answered item id merges with the contact only
// when the contact was just created and the row is in its folder: the sync
// then brought the service's copy of this very contact first.
TEST_F(ContactSaves, AnAnsweredChangeMergesOnlyACreateWithItsOwnFoldersCopy) {
    auto recent = cached(world.addContactFolder(101, "15", "recent"));
    struct Probe {
        const char* name;
        int32_t action;
        bool otherInOwnFolder;
        const char* contactsAfter;  // rows holding the id, in the contact's folder / in the recent folder
    };
    const Probe probes[] = {
        {"update beside a recent contact", wan::UpdateContactTask::kUpdate, false, "1/1"},
        {"create beside a recent contact", wan::UpdateContactTask::kCreate, false, "1/1"},
        {"create beside its own synced copy", wan::UpdateContactTask::kCreate, true, "1/0"},
    };
    int n = 0;
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        const std::string id = "c-" + std::to_string(++n);
        world.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::Contact::deleteWithCondition("1 = 1", c, nullptr);
        });
        stored(probe.otherInOwnFolder ? personal : recent, id, probe.action == wan::UpdateContactTask::kUpdate);
        std::shared_ptr<wan::MutableContact> contact;
        if (probe.action == wan::UpdateContactTask::kUpdate) {
            const uint64_t rid = stored(personal, id, false);
            contact = module->findContactWithRid(static_cast<int64_t>(rid), world.account)->mutableCopy();
        } else {
            world.store([&](testservice::ContactStore& s, testservice::ItemStore&) {
                s.takeIdOfNextCreate(id);
                return 0;
            });
            contact = std::make_shared<wan::MutableContact>();
            contact->setEmail("ann@example.com");
        }
        contact->setName("Ann Changed");
        std::atomic<int> ended{0};
        auto success = [&] { ++ended; };
        auto failure = [&](const wan::ErrorPtr& e) { ADD_FAILURE() << e->error_msg(), ++ended; };
        if (probe.action == wan::UpdateContactTask::kCreate) {
            module->addContact(contact, {}, personal, world.account, success, failure);
        } else {
            module->updateContact(contact, {}, personal, world.account, success, failure);
        }
        settle([&] { return ended > 0; });
        const std::string where = " FROM Contact WHERE itemID = '" + id + "' AND folderRID = ";
        EXPECT_EQ(count("SELECT count(*)" + where + std::to_string(personal->rid())) + "/" +
                      count("SELECT count(*)" + where + std::to_string(recent->rid())),
                  probe.contactsAfter);
        if (!probe.otherInOwnFolder) {
            EXPECT_EQ(count("SELECT name" + where + std::to_string(personal->rid())), "Ann Changed");
        }
    }
}

}  // namespace

namespace {

// A change whose local write is refused (a full disk, say) is not made: the
// caller hears the failure, nothing goes to the service, and the table is as
// it was.
TEST_F(ContactSaves, AChangeWhoseWriteIsRefusedFailsAndSendsNothing) {
    const uint64_t rid = stored(personal, "c-ann", true);
    struct Case {
        const char* name;
        const char* trigger;  // the statement refused
        std::function<wan::ContactModule::CancelPtr(wan::ContactModule::Success, wan::ContactModule::Failure)> change;
        const char* table;  // what the table holds afterwards
    };
    const auto annRow = [&] {
        auto row = module->findContactWithItemID("c-ann", world.account);
        EXPECT_TRUE(row);
        return row ? row->mutableCopy() : std::make_shared<wan::MutableContact>();
    };
    const std::vector<Case> cases = {
        {"add", "BEFORE INSERT ON Contact",
         [&](auto done, auto failed) {
             auto contact = std::make_shared<wan::MutableContact>();
             contact->setName("Bo");
             contact->setEmail("bo@example.com");
             return module->addContact(contact, {}, personal, world.account, done, failed);
         },
         "Ann"},
        {"edit", "BEFORE UPDATE ON Contact",
         [&](auto done, auto failed) {
             auto contact = annRow();
             contact->setName("Anna");
             return module->updateContact(contact, {}, personal, world.account, done, failed);
         },
         "Ann"},
        {"delete", "BEFORE DELETE ON Contact",
         [&](auto done, auto failed) { return module->deleteContact(annRow(), {}, personal, world.account, done, failed); },
         "Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        std::atomic<int> successes{0}, failures{0};
        c.change([&] { ++successes; }, [&](const wan::ErrorPtr&) { ++failures; });
        settle([&] { return successes + failures > 0; });
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
        world.exec("DROP TRIGGER refuse");
        EXPECT_EQ(count("SELECT group_concat(name) FROM Contact"), c.table);
        EXPECT_EQ(count("SELECT count(*) FROM Contact WHERE rid = " + std::to_string(rid)), "1");
    }
    EXPECT_TRUE(received().empty()) << received().front().dump();
    EXPECT_EQ(onService(), 1u);
}

}  // namespace
