// The contact sync beside local changes still on their way to the service,
// and beside contact folders the service has no folder type for, against
// the local test service through the contact module.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "src/contact/module/contact_module.h"
#include "src/contact/task/contact_pending_changes.h"
#include "src/contact/task/update_contact_task.h"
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

// An edit the service refuses stays here, as the user made it, through a
// full resync and through a change of the contact made elsewhere; the row
// says the change waits and why. The next refresh that goes through while
// the service takes changes again sends it, once.
TEST_F(ContactSyncPending, ARefusedEditStaysThroughResyncsAndIsSentOnceTakenAgain) {
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.put(items, kEmail, personal->folderID(), {{"name", "Bo"}, {"email", "bo@example.com"}}, "c-bo");
        return 0;
    });
    ASSERT_EQ(world.sync({personal})->code, 0);
    const std::string boRid = world.value("SELECT rid FROM Contact WHERE itemID = 'c-bo'");
    world.store([](testservice::ContactStore& s, testservice::ItemStore&) {
        s.refuseUpdates(1201, "The address book is full");
        return 0;
    });
    int successes = 0;
    std::vector<std::string> heard;
    auto bo = storedContact("c-bo");
    bo->setName("Bo Edited");
    module->updateContact(bo, {}, personal, world.account, [&] { ++successes; },
                          [&](const wan::ErrorPtr& e) { heard.push_back(e ? e->error_msg() : "?"); });
    ASSERT_TRUE(runMainUntil([&] { return successes + heard.size() > 0; }, std::chrono::seconds(60)));
    flushWrites(world.database);
    drainMain();
    EXPECT_EQ(heard, std::vector<std::string>{"The address book is full"});
    const auto shown = [&] {
        return world.value("SELECT name || '/' || unsentChange || '/' || unsentReason FROM Contact WHERE itemID = 'c-bo'");
    };
    EXPECT_EQ(shown(), "Bo Edited/2/The address book is full");

    // Refused again by the refresh after each sync below.
    resync();
    EXPECT_EQ(shown(), "Bo Edited/2/The address book is full") << "the full resync put the service's copy over the edit";
    EXPECT_EQ(world.value("SELECT rid FROM Contact WHERE itemID = 'c-bo'"), boRid);
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        return s.change(items, kEmail, "c-bo", {{"mobile", "555"}});
    });
    EXPECT_EQ(world.sync({personal})->code, 0);
    flushWrites(world.database);
    drainMain();
    EXPECT_EQ(shown(), "Bo Edited/2/The address book is full") << "a change made elsewhere put its copy over the edit";

    const auto sentNames = [&] {
        std::vector<std::string> names;
        for (const auto& item : world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.received(); })) {
            if (item.value("itemId", "") == "c-bo") names.push_back(item.value("name", ""));
        }
        return names;
    };
    // The refresh's quiet send of the refused edit may still be on its way.
    ASSERT_TRUE(runMainUntil([&] {
        return !wan::ContactPendingChanges::Instance().IsUploading(kEmail, std::stoull(boRid));
    }, std::chrono::seconds(60)));
    flushWrites(world.database);
    const size_t refusedSends = sentNames().size();
    world.store([](testservice::ContactStore& s, testservice::ItemStore&) {
        s.refuseUpdates(0, "");
        return 0;
    });
    EXPECT_EQ(world.sync({personal})->code, 0);
    ASSERT_TRUE(runMainUntil([&] { return shown() == "Bo Edited/0/"; }, std::chrono::seconds(60))) << shown();
    auto onService = world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.find(kEmail, "c-bo"); });
    ASSERT_TRUE(onService);
    EXPECT_EQ(onService->value("name", ""), "Bo Edited");
    EXPECT_EQ(world.sync({personal})->code, 0);
    resync();
    flushWrites(world.database);
    drainMain();
    EXPECT_EQ(sentNames().size(), refusedSends + 1) << "the taken edit was sent more than once";
    EXPECT_EQ(shown(), "Bo Edited/0/");
    EXPECT_EQ(successes, 0) << "the quiet resend answered the first caller";
}

// What one call of the module heard, once it has.
struct Answer {
    int successes = 0;
    std::vector<std::string> failures;
    int calls() const { return successes + static_cast<int>(failures.size()); }
    wan::ContactModule::Success done() {
        return [this] { ++successes; };
    }
    wan::ContactModule::Failure failed() {
        return [this](const wan::ErrorPtr& e) { failures.push_back(e ? e->error_msg() : "?"); };
    }
};

class ContactUnsent : public ContactSyncPending {
protected:
    void refuse(bool on) {
        world.store([on](testservice::ContactStore& s, testservice::ItemStore&) {
            s.refuseUpdates(on ? 1201 : 0, on ? "The address book is full" : "");
            return 0;
        });
    }
    void wait(const Answer& answer, int calls = 1) {
        ASSERT_TRUE(runMainUntil([&] { return answer.calls() >= calls; }, std::chrono::seconds(60)));
        flushWrites(world.database);
        drainMain();
    }
    std::shared_ptr<wan::Contact> row(const std::string& where) {
        flushWrites(world.database);
        std::shared_ptr<wan::Contact> found;
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Contact::queryWithCondition(where, c);
            if (q && q->next()) found = wan::Contact::objectFromQuery(q, 0, false);
        });
        return found;
    }
    // The items the service received for contacts with the address.
    std::vector<json> sentFor(const std::string& email) {
        std::vector<json> out;
        for (const auto& item : world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.received(); })) {
            if (item.value("email", "") == email) out.push_back(item);
        }
        return out;
    }
    size_t onService(const std::string& email) {
        size_t n = 0;
        for (const auto& item : world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.all(kEmail); })) {
            if (item.value("email", "") == email) ++n;
        }
        return n;
    }
    std::shared_ptr<wan::Contact> refusedNewContact(const std::string& name, const std::string& email) {
        auto contact = std::make_shared<wan::MutableContact>();
        contact->setName(name);
        contact->setEmail(email);
        Answer added;
        module->addContact(contact, {}, personal, world.account, added.done(), added.failed());
        wait(added);
        EXPECT_EQ(added.failures, std::vector<std::string>{"The address book is full"});
        return row("email = '" + email + "'");
    }
};

// A new contact the service refused waits as a create: an edit of it, and
// each send again while the service still refuses, go up as creates and
// keep it marked with the reason (and counted as waiting); once the service
// takes it, one send makes it there, once, and a further send again sends
// nothing.
TEST_F(ContactUnsent, ARefusedNewContactIsSentAgainAsItsCreate) {
    refuse(true);
    auto cy = refusedNewContact("Cy", "cy@example.com");
    ASSERT_TRUE(cy);
    EXPECT_EQ(cy->unsentChange(), wan::UpdateContactTask::kCreate);
    EXPECT_EQ(cy->itemID(), "");

    auto edited = cy->mutableCopy();
    edited->setMobile("123");
    Answer edit;
    module->updateContact(edited, {}, personal, world.account, edit.done(), edit.failed());
    wait(edit);
    Answer again;
    module->resendContactChange(cy, world.account, again.done(), again.failed());
    wait(again);
    EXPECT_EQ(again.failures, std::vector<std::string>{"The address book is full"});
    std::vector<int> actions;
    for (const auto& item : sentFor("cy@example.com")) actions.push_back(item.value("action", 0));
    EXPECT_EQ(actions, (std::vector<int>{1, 1, 1})) << "a contact the service never had was sent as an update";
    EXPECT_EQ(row("rid = " + std::to_string(cy->rid()))->unsentChange(), wan::UpdateContactTask::kCreate);
    // What a sign-out would lose.
    EXPECT_EQ(module->unsentChangeCount(world.account), 1);

    refuse(false);
    Answer taken;
    module->resendContactChange(cy, world.account, taken.done(), taken.failed());
    wait(taken);
    EXPECT_EQ(taken.successes, 1);
    auto stored = row("rid = " + std::to_string(cy->rid()));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->itemID().empty());
    EXPECT_EQ(stored->unsentChange(), 0);
    EXPECT_EQ(stored->mobile(), "123");
    EXPECT_EQ(module->unsentChangeCount(world.account), 0);
    Answer nothing;
    module->resendContactChange(stored, world.account, nothing.done(), nothing.failed());
    wait(nothing);
    EXPECT_EQ(nothing.successes, 1);
    EXPECT_EQ(world.sync({personal})->code, 0);
    EXPECT_EQ(sentFor("cy@example.com").size(), 4u) << "a change the service took was sent again";
    EXPECT_EQ(onService("cy@example.com"), 1u);
    EXPECT_EQ(count("email = 'cy@example.com'"), "1");
}

// An edit saved while the refused new contact is sent again, and refused
// again, goes up as the contact's create once that answer is in, not as an
// update of a contact the service does not have: the service makes it once,
// with the edit.
TEST_F(ContactUnsent, AnEditSavedWhileItsCreateIsOnItsWayIsMadeOnceWithIt) {
    refuse(true);
    auto cy = refusedNewContact("Cy", "cy@example.com");
    ASSERT_TRUE(cy);
    world.service().script("api", "v1/items/update", faults::stall());
    world.service().script("api", "v1/items/update", faults::stall());
    const auto inFlight = [&] {
        return world.service().waitForInFlight("api", "v1/items/update", 1, std::chrono::milliseconds(0));
    };
    Answer again;
    module->resendContactChange(cy, world.account, again.done(), again.failed());
    ASSERT_TRUE(runMainUntil(inFlight));
    auto edited = cy->mutableCopy();
    edited->setMobile("123");
    Answer edit;
    module->updateContact(edited, {}, personal, world.account, edit.done(), edit.failed());
    flushWrites(world.database);
    drainMain();
    world.service().releaseStalled();
    wait(again);
    EXPECT_EQ(again.failures, std::vector<std::string>{"The address book is full"});
    ASSERT_TRUE(runMainUntil(inFlight));
    refuse(false);
    world.service().releaseStalled();
    wait(edit);
    EXPECT_EQ(edit.successes, 1) << (edit.failures.empty() ? "" : edit.failures.front());
    std::vector<int> actions;
    for (const auto& item : sentFor("cy@example.com")) actions.push_back(item.value("action", 0));
    EXPECT_EQ(actions, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(onService("cy@example.com"), 1u);
    auto stored = row("rid = " + std::to_string(cy->rid()));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->itemID().empty());
    EXPECT_EQ(stored->unsentChange(), 0);
    EXPECT_EQ(stored->mobile(), "123");
    EXPECT_EQ(world.sync({personal})->code, 0);
    EXPECT_EQ(count("email = 'cy@example.com'"), "1");
}

// A drop whose write is refused (a full disk, say) is not called done: the
// change still waits, as it was.
TEST_F(ContactUnsent, ADropWhoseWriteIsRefusedFailsAndKeepsTheChange) {
    refuse(true);
    auto cy = refusedNewContact("Cy", "cy@example.com");
    ASSERT_TRUE(cy);
    world.exec("CREATE TRIGGER refuse_drop BEFORE DELETE ON Contact BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Answer dropped;
    module->dropContactChange(cy, world.account, dropped.done(), dropped.failed());
    wait(dropped);
    world.exec("DROP TRIGGER refuse_drop");
    EXPECT_EQ(dropped.successes, 0);
    EXPECT_EQ(dropped.failures.size(), 1u);
    auto stored = row("rid = " + std::to_string(cy->rid()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->unsentChange(), wan::UpdateContactTask::kCreate);
}

// Dropping a waiting change: an edit gives way to the service's copy, a
// contact the service never had goes; nothing is sent for either, and a
// contact that waits for nothing is left as it is.
TEST_F(ContactUnsent, ADroppedChangeGivesWayToTheServicesState) {
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.put(items, kEmail, personal->folderID(), {{"name", "Bo"}, {"email", "bo@example.com"}}, "c-bo");
        s.put(items, kEmail, personal->folderID(), {{"name", "Di"}, {"email", "di@example.com"}}, "c-di");
        return 0;
    });
    ASSERT_EQ(world.sync({personal})->code, 0);
    refuse(true);
    auto bo = storedContact("c-bo");
    bo->setName("Bo Edited");
    Answer edit;
    module->updateContact(bo, {}, personal, world.account, edit.done(), edit.failed());
    wait(edit);
    auto cy = refusedNewContact("Cy", "cy@example.com");
    ASSERT_TRUE(cy);
    refuse(false);
    const size_t sent = world.contactsReceived();

    struct Case {
        std::shared_ptr<wan::Contact> contact;
        const char* expected;  // name/unsentChange of its address's row afterwards
    };
    // The new contact first: the resync that follows the dropped edit would
    // send it (the service takes changes again).
    const Case cases[] = {
        {cy, "<no row>"},
        {row("itemID = 'c-bo'"), "Bo/0"},
        {row("itemID = 'c-di'"), "Di/0"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.contact);
        Answer dropped;
        module->dropContactChange(c.contact, world.account, dropped.done(), dropped.failed());
        wait(dropped);
        EXPECT_EQ(dropped.successes, 1) << c.contact->email();
        EXPECT_EQ(world.value("SELECT name || '/' || unsentChange FROM Contact WHERE email = '" + c.contact->email() + "'"),
                  c.expected);
    }
    EXPECT_EQ(world.contactsReceived(), sent) << "a dropped change was sent";
    EXPECT_EQ(onService("bo@example.com"), 1u);
    EXPECT_EQ(onService("cy@example.com"), 0u);
    EXPECT_EQ(count("1"), "2");
    EXPECT_EQ(world.orphanFields(), 0);
}

// A contact deleted elsewhere while its edit waits stays here with the
// edit; sent again, the service no longer knows it, and the row keeps
// waiting with that answer; dropped, the resync takes the contact away.
TEST_F(ContactUnsent, AnEditOfAContactDeletedElsewhereWaitsUntilDropped) {
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.put(items, kEmail, personal->folderID(), {{"name", "Di"}, {"email", "di@example.com"}}, "c-di");
        return 0;
    });
    ASSERT_EQ(world.sync({personal})->code, 0);
    refuse(true);
    auto di = storedContact("c-di");
    di->setName("Di Edited");
    Answer edit;
    module->updateContact(di, {}, personal, world.account, edit.done(), edit.failed());
    wait(edit);
    refuse(false);
    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) { return s.remove(items, kEmail, "c-di"); });
    const size_t sent = world.contactsReceived();
    EXPECT_EQ(world.sync({personal})->code, 0);
    // The refresh sends the edit again by itself, and the service answers
    // that it knows no such contact.
    ASSERT_TRUE(runMainUntil([&] {
        return world.contactsReceived() > sent &&
               !wan::ContactPendingChanges::Instance().IsUploading(kEmail, di->rid());
    }, std::chrono::seconds(60)));
    flushWrites(world.database);
    const auto shown = [&] { return world.value("SELECT name || '/' || unsentChange FROM Contact WHERE itemID = 'c-di'"); };
    EXPECT_EQ(shown(), "Di Edited/2") << "the delete made elsewhere took the waiting edit away";
    Answer again;
    module->resendContactChange(row("itemID = 'c-di'"), world.account, again.done(), again.failed());
    wait(again);
    EXPECT_EQ(again.failures.size(), 1u);
    EXPECT_EQ(shown(), "Di Edited/2");
    Answer dropped;
    module->dropContactChange(row("itemID = 'c-di'"), world.account, dropped.done(), dropped.failed());
    wait(dropped);
    EXPECT_EQ(dropped.successes, 1);
    EXPECT_EQ(count("email = 'di@example.com'"), "0");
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
