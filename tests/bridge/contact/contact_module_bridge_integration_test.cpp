// The contact module proxy from Qt types against the local test service:
// every operation called without its account (or contact) is answered once,
// on the GUI thread, with (300, "invalid argument") or its empty value
// without reaching the core; the main paths answer once on the GUI thread;
// a receiver that is gone hears nothing. A missing case fails the table
// check.
#include <gtest/gtest.h>

#include <QSet>
#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/contact/wan_address_book.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/start.h"
#include "driver/event/notification_center.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/zorvel_gen/contact_item.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/contact/contact_world.h"

namespace bridge_contact_module {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// The answers of one operation: finals (success, failure, final result)
// and whether any came off the GUI thread.
struct Heard {
    // Counts success, failure and final results together, so a value of one proves that exactly
    // one of them was called.
    int finals = 0;
    int partials = 0;
    // Only the failure block writes it in ordinary use, so 0 after a final answer means success.
    // The table test also stores its own verdict here.
    qint64 code = 0;
    // Stays true once set, so one answer on a wrong thread is not covered up by later ones on the
    // right thread.
    bool offGui = false;
    // The conditional picks the counter itself, not a copy of its value, so the addition changes
    // the chosen field.
    void note(bool final) {
        (final ? finals : partials) += 1;
        offGui = offGui || QThread::currentThread() != qtApp().thread();
    }
    // The blocks hold a pointer to this object, so it has to outlive the operation that was given
    // them. Tests wait for the final answer before it leaves scope.
    WANContactModule::DoneBlock done() {
        return [this] { note(true); };
    }
    WANContactModule::DoneBlock partial() {
        return [this] { note(false); };
    }
    WANContactModule::ErrorBlock fail() {
        // The code is stored before the answer is counted, so a wait that ends on the count finds
        // the code in place.
        return [this](const WANError& e) {
            code = e.code();
            note(true);
        };
    }
    // Notes that an answer came and ignores the contacts in it; pass false for a block that may be
    // called before the final one.
    WANContactModule::ContactsBlock contacts(bool final = true) {
        return [this, final](const QList<WANContact>&) { note(final); };
    }
};

class BridgeContactModule : public ::testing::Test {
protected:
    // The bridge has to be started before the module is asked for: without it the lookup gives
    // null, and the assertion would end each test here.
    void SetUp() override {
        qtApp();
        bridge::Start();
        module = WANContactModule::GetInstance();
        ASSERT_TRUE(module);
        account = WANAccount(world.account);
        receiver = std::make_unique<QObject>();
    }
    void TearDown() override {
        // The fixture's share of the module is dropped first and pending work is run while the
        // receiver still exists, all before the bridge stops.
        module.reset();
        drainQt();
        bridge::Stop();
    }
    // Declared first, so the core world outlives the module, the account wrapper and the receiver
    // during destruction.
    contacttest::ContactWorld world{false};
    std::shared_ptr<WANContactModule> module;
    WANAccount account;
    // Held by pointer so that operations can be given its bare address while the fixture keeps
    // ownership for the length of a test.
    std::unique_ptr<QObject> receiver;
};

// Uses no fixture, because the fixture's set-up would start the bridge and the lookup would then
// find a module.
TEST(BridgeContactModuleLookup, IsNullBeforeTheKitLoads) { EXPECT_EQ(WANContactModule::GetInstance(), nullptr); }

// Works as a table: each operation name leads to a call without an account, and each outcome is
// turned into one code, so a single check at the end of the loop serves them all.
TEST_F(BridgeContactModule, EveryOperationWithoutItsAccountIsRefusedWithoutTheCore) {
    const WANAccount none;
    // This contact is not null, so in the cases that use it the refusal cannot be put down to a
    // missing contact.
    WANMutableContact contact;
    contact.setEmail("new@quenrak.test");
    const WANFolder folder;
    QObject* r = receiver.get();
    // Each case calls the operation without an account; an asynchronous one
    // must answer its failure once with code 300 (the request searches, which
    // have none, one empty final), a synchronous one its empty value.
    std::map<QString, std::function<void(Heard&)>> cases{
        {"searchContactsWithDefaultReq",
         [&](Heard& h) {
             module->searchContactsWithDefaultReq("a", true, false, none, r, {},
                                                  [&h](const QString&, const QList<WANContact>& all) {
                                                      // This search has no failure block, so an empty
                                                      // result is recorded as 300 and anything else as -1,
                                                      // to fit the common check.
                                                      h.code = all.isEmpty() ? 300 : -1;
                                                      h.note(true);
                                                  });
         }},
        {"searchContactsWithReq",
         [&](Heard& h) {
             module->searchContactsWithReq("a", 255, 0, false, false, none, r, {},
                                           [&h](const QString&, const QList<WANContact>& all) {
                                               h.code = all.isEmpty() ? 300 : -1;
                                               h.note(true);
                                           });
         }},
        {"contactModel", [&](Heard& h) { h.code = module->contactModel("", "", "", none) ? -1 : 300; }},
        {"refreshContactInFolder",
         [&](Heard& h) { module->refreshContactInFolder(folder, none, r, h.done(), h.fail()); }},
        {"refreshContactInFolders",
         [&](Heard& h) { module->refreshContactInFolders({}, none, r, h.done(), h.fail()); }},
        {"isContactExistedInDefaultFolder",
         [&](Heard& h) { h.code = module->isContactExistedInDefaultFolder(contact, none) ? -1 : 300; }},
        {"addContact2DefaultFolder",
         [&](Heard& h) { module->addContact2DefaultFolder(contact, {}, none, r, h.done(), h.fail()); }},
        {"addContact2DefaultFolderEx",
         [&](Heard& h) { module->addContact2DefaultFolderEx(contact, {}, none, r, {}, h.done(), h.fail()); }},
        // Adding checks its folder and account in the core: code 1 there.
        {"addContact", [&](Heard& h) { module->addContact(WANMutableContact(nullptr), {}, folder, none, r, h.done(), h.fail()); }},
        {"addContactEx",
         [&](Heard& h) { module->addContactEx(WANMutableContact(nullptr), {}, folder, none, r, {}, h.done(), h.fail()); }},
        {"updateContact", [&](Heard& h) { module->updateContact(contact, {}, folder, none, r, h.done(), h.fail()); }},
        {"updateContactEx",
         [&](Heard& h) { module->updateContactEx(contact, {}, folder, none, r, {}, h.done(), h.fail()); }},
        {"deleteContact", [&](Heard& h) { module->deleteContact(contact, {}, folder, none, r, h.done(), h.fail()); }},
        {"deleteContactEx",
         [&](Heard& h) { module->deleteContactEx(contact, {}, folder, none, r, {}, h.done(), h.fail()); }},
        {"resendContactChange",
         [&](Heard& h) { module->resendContactChange(contact, none, r, h.done(), h.fail()); }},
        {"dropContactChange", [&](Heard& h) { module->dropContactChange(contact, none, r, h.done(), h.fail()); }},
        {"getLocalCompanyContactInfo",
         [&](Heard& h) { h.code = module->getLocalCompanyContactInfo("a@b", none).isNull() ? 300 : -1; }},
        {"getCompanyContactInfo",
         [&](Heard& h) {
             module->getCompanyContactInfo("a@b", none, r, {}, [&h](const QString& email, const WANError& e) {
                 // The answer must carry the address that was asked for as well as the error;
                 // another address gives -1 and fails the check.
                 h.code = email == "a@b" ? e.code() : -1;
                 h.note(true);
             });
         }},
        {"getOrganization", [&](Heard& h) { module->getOrganization("a@b", "", 0, 10, none, r, {}, h.fail()); }},
        {"searchContacts",
         [&](Heard& h) { module->searchContacts("a", 255, {}, {}, 0, 50, true, none, r, {}, {}, h.fail()); }},
        {"searchContactsEx", [&](Heard& h) { module->searchContactsEx("a", false, 10, none, r, {}, h.fail()); }},
        {"searchContactsExCompatible",
         [&](Heard& h) { module->searchContactsExCompatible("a", false, 10, none, r, {}, h.fail()); }},
        {"searchLocalContacts",
         [&](Heard& h) { module->searchLocalContacts("a", 255, {}, 0, 10, false, none, r, {}, h.fail()); }},
        {"searchLocalContactsWithCompareOption",
         [&](Heard& h) {
             // Only the failure block is passed. Should the search wrongly succeed, nothing would
             // be noted and the wait in the loop would run out.
             module->searchLocalContactsWithCompareOption("a", 1, 255, {}, 0, 10, false, none, r, {}, h.fail());
         }},
        {"searchServiceContacts",
         [&](Heard& h) { module->searchServiceContacts("a", {}, 0, 10, none, r, {}, h.fail()); }},
        {"findContactsWithEmailInFolders",
         [&](Heard& h) { h.code = module->findContactsWithEmailInFolders("a", {}, true, 5, none).isEmpty() ? 300 : -1; }},
        {"findContactWithEmailInFolders",
         [&](Heard& h) { h.code = module->findContactWithEmailInFolders("a", {}, true, none).isNull() ? 300 : -1; }},
        {"findContactWithEmailInFolder",
         [&](Heard& h) { h.code = module->findContactWithEmailInFolder("a", folder, true, none).isNull() ? 300 : -1; }},
        {"findContactWithItemIDInFolders",
         [&](Heard& h) { h.code = module->findContactWithItemIDInFolders("1", {}, none).isNull() ? 300 : -1; }},
        {"findContactWithItemIDInFolder",
         [&](Heard& h) { h.code = module->findContactWithItemIDInFolder("1", folder, none).isNull() ? 300 : -1; }},
        {"findContactWithItemID", [&](Heard& h) { h.code = module->findContactWithItemID("1", none).isNull() ? 300 : -1; }},
        {"findContactWithRid", [&](Heard& h) { h.code = module->findContactWithRid(1, none).isNull() ? 300 : -1; }},
        {"unsentChangeCount", [&](Heard& h) { h.code = module->unsentChangeCount(none) == 0 ? 300 : -1; }},
        {"findContactsInFolder", [&](Heard& h) { h.code = module->findContactsInFolder(folder, none).isEmpty() ? 300 : -1; }},
        {"findContactsWithFlatInFolder",
         [&](Heard& h) { h.code = module->findContactsWithFlatInFolder(folder, true, none).isEmpty() ? 300 : -1; }},
        {"findContactsInFolders", [&](Heard& h) { h.code = module->findContactsInFolders({}, none).isEmpty() ? 300 : -1; }},
        {"findContactsWithFlatInFolders",
         [&](Heard& h) { h.code = module->findContactsWithFlatInFolders({}, true, none).isEmpty() ? 300 : -1; }},
        {"findExtendList", [&](Heard& h) { h.code = module->findExtendList(WANContact(), none).isEmpty() ? 300 : -1; }},
        {"findContactsInAttendees", [&](Heard& h) { h.code = module->findContactsInAttendees("a", none).isEmpty() ? 300 : -1; }},
        {"findContactsInAttendeesWithLimit",
         [&](Heard& h) { h.code = module->findContactsInAttendeesWithLimit("a", 3, none).isEmpty() ? 300 : -1; }},
        {"findContactsInAttendeesWithCompareOption",
         [&](Heard& h) {
             h.code = module->findContactsInAttendeesWithCompareOption("a", 1, 3, none).isEmpty() ? 300 : -1;
         }},
    };
    // Decides which operations are awaited. A synchronous one listed here would never note an
    // answer, and an asynchronous one left out would be checked while its code is still 0.
    const QStringList asynchronous{"searchContactsWithDefaultReq", "searchContactsWithReq", "refreshContactInFolder",
                                   "refreshContactInFolders", "addContact2DefaultFolder", "addContact2DefaultFolderEx",
                                   "addContact", "addContactEx", "updateContact", "updateContactEx", "deleteContact",
                                   "deleteContactEx", "resendContactChange", "dropContactChange",
                                   "getCompanyContactInfo", "getOrganization", "searchContacts",
                                   "searchContactsEx", "searchContactsExCompatible", "searchLocalContacts",
                                   "searchLocalContactsWithCompareOption", "searchServiceContacts"};
    // 22 asynchronous and 19 synchronous operations make 41. A new operation changes the count and
    // so calls for a case in the table.
    ASSERT_EQ(WANContactModule::operationNames().size(), 41);
    // The names come from the proxy itself, not from the table, so an operation without a case is
    // noticed.
    for (const QString& name : WANContactModule::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = cases.find(name);
        // Has to stop the test, because the iterator is used just below and the end of the map
        // must not be dereferenced.
        ASSERT_NE(found, cases.end()) << "no case";
        Heard heard;
        found->second(heard);
        if (asynchronous.contains(name)) {
            // Answered before the call returned? Never: always queued.
            EXPECT_EQ(heard.finals, 0);
            EXPECT_TRUE(runQtUntil([&] { return heard.finals > 0; }));
            // Runs whatever is still queued while this pass's counters exist, so a second answer
            // is counted here and not written to an object that is gone.
            drainQt();
            EXPECT_EQ(heard.finals, 1);
            EXPECT_FALSE(heard.offGui);
        }
        // A synchronous case has set its code by the time the call returned; an asynchronous one
        // has set it during the wait above.
        EXPECT_EQ(heard.code, 300);
        // Removing each case that was run leaves just those whose names the proxy does not report,
        // which is what the last check looks for.
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty()) << "cases for operations the proxy does not have";
}

TEST_F(BridgeContactModule, TheMainPathsAnswerOnceOnTheGuiThread) {
    // While the fixture holds the module, a second lookup must return the same instance.
    EXPECT_EQ(WANContactModule::GetInstance(), module);
    // The third argument is what makes this the default folder: without a folder of that name,
    // adding to the default folder fails.
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    const WANFolder folder(personal);
    ASSERT_FALSE(folder.isNull());

    // A nil folder refreshes nothing and succeeds.
    Heard refreshed;
    // The null return means that there is no request to cancel. The answer still comes, through
    // the success block and from the event loop.
    EXPECT_EQ(module->refreshContactInFolder(WANFolder(), account, receiver.get(), refreshed.done(), refreshed.fail()),
              nullptr);
    ASSERT_TRUE(runQtUntil([&] { return refreshed.finals > 0; }));
    EXPECT_EQ(refreshed.code, 0);

    // Adding without a folder fails once with the core's code 1.
    Heard noFolder;
    WANMutableContact ann;
    ann.setName("Ann");
    ann.setEmail("ann@quenrak.test");
    // The account is present this time, so the call passes the proxy's check for 300 and it is the
    // core that refuses the missing folder.
    EXPECT_EQ(module->addContact(ann, {}, WANFolder(), account, receiver.get(), noFolder.done(), noFolder.fail()),
              nullptr);
    ASSERT_TRUE(runQtUntil([&] { return noFolder.finals > 0; }));
    drainQt();
    EXPECT_EQ(noFolder.finals, 1);
    EXPECT_EQ(noFolder.code, 1);

    // Adding to the default folder writes the contact before it is uploaded.
    EXPECT_FALSE(module->isContactExistedInDefaultFolder(WANContact(ann.toCore()), account));
    Heard added;
    // Three blocks are passed: one for the contact being written locally, then success or failure
    // of the upload.
    module->addContact2DefaultFolderEx(ann, {}, account, receiver.get(), added.partial(), added.done(), added.fail());
    ASSERT_TRUE(runQtUntil([&] { return added.partials > 0; }));
    EXPECT_FALSE(added.offGui);
    // The same question was answered with false before the add, so the contact can only have come
    // from the local write. The upload need not have finished.
    EXPECT_TRUE(module->isContactExistedInDefaultFolder(WANContact(ann.toCore()), account));
    const WANContact found = module->findContactWithEmailInFolder("ann@quenrak.test", folder, false, account);
    EXPECT_EQ(found.name(), "Ann");
    EXPECT_EQ(module->findContactsInFolder(folder, account).size(), 1);
    // Takes the row id of the contact just found and looks it up again, so both ways of finding
    // must lead to the same row.
    EXPECT_EQ(module->findContactWithRid(static_cast<qint64>(found.rid()), account).email(), "ann@quenrak.test");
    EXPECT_TRUE(module->findExtendList(found, account).isEmpty());
    // With an account but no folder the search finds nothing, although the contact exists; a null
    // folder does not mean every folder.
    EXPECT_TRUE(module->findContactWithEmailInFolder("ann@quenrak.test", WANFolder(), false, account).isNull());

    // The local keyword query answers once on the GUI thread; a receiver
    // deleted before the answer hears nothing.
    Heard local;
    QList<WANContact> hits;
    module->searchLocalContacts("ann", 0xff, {}, 0, 10, false, account, receiver.get(),
                                [&](const QList<WANContact>& c) {
                                    // Copied out because the list belongs to the answer, and
                                    // before the answer is counted, so the wait ends with the hits
                                    // in place.
                                    hits = c;
                                    local.note(true);
                                },
                                local.fail());
    ASSERT_TRUE(runQtUntil([&] { return local.finals > 0; }));
    drainQt();
    EXPECT_EQ(local.finals, 1);
    EXPECT_FALSE(local.offGui);
    // Must stop the test when it fails, since the next check reads the first element.
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].email(), "ann@quenrak.test");
    Heard gone;
    auto doomed = std::make_unique<QObject>();
    module->searchLocalContacts("ann", 0xff, {}, 0, 10, false, account, doomed.get(), gone.contacts(), gone.fail());
    // The receiver is deleted before the event loop runs again, so an answer queued for it has
    // nowhere to go. The counters stay alive, so a stray call would show.
    doomed.reset();
    drainQt();
    EXPECT_EQ(gone.finals, 0);

    // The live list of the account's contacts.
    auto model = module->contactModel("", "email:1", "", account);
    ASSERT_TRUE(model);
    // One row, because the earlier add without a folder failed and left nothing behind.
    EXPECT_TRUE(runQtUntil([&] { return model->rowCount() == 1; }));
    // The upload of the added contact answers too, before what hears it
    // goes out of scope.
    EXPECT_TRUE(runQtUntil([&] { return added.finals > 0; }));
}

// What the web pages' listeners hear of a contact folder: each notice's
// folder id, and the answers of the change in the order they came.
class FolderNotices {
public:
    // Listens to the default centre from construction on, so whatever was posted before this
    // object existed is not in the list.
    FolderNotices()
        : registration_(wan::NotificationCenter::defaultCenter()->addObserver(
              wan::kContactFolderChangedNotification, [this](const std::shared_ptr<wan::Notification>& n) {
                  // A null notification yields an empty iterator, which the next line never
                  // dereferences because it tests the pointer first. A missing folder id is noted
                  // as "?" and so is not lost.
                  const auto id = n ? n->userInfo.find(wan::kContactNotificationFolderIDKey) : json11::Json::object::const_iterator{};
                  note("notice " + (n && id != n->userInfo.end() ? id->second.string_value() : std::string("?")));
              })) {}
    // The observer block holds a pointer to this object, so it is removed before the members it
    // writes to are destroyed.
    ~FolderNotices() { wan::NotificationCenter::defaultCenter()->removeObserver(registration_); }
    // Notices and the test's own answers go into one list under one lock, even when they come from
    // different threads. That single list is what makes their order comparable.
    void note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back(what);
    }
    std::vector<std::string> heard() {
        // The copy is made while the lock is held, so a notice arriving at the same time cannot
        // change the list during the read.
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> heard_;
    // Declared last so that it is initialised last: a notice that arrives during construction
    // finds the mutex and the list ready.
    wan::NotificationCenter::RegistrationPtr registration_;
};

TEST_F(BridgeContactModule, AContactChangedOrDeletedFromTheContactsPageTellsTheFoldersListenersBeforeItSucceeds) {
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    const WANFolder folder(personal);
    WANMutableContact ann;
    ann.setName("Ann");
    ann.setEmail("ann@quenrak.test");
    Heard added;
    module->addContactEx(ann, {}, folder, account, receiver.get(), {}, added.done(), added.fail());
    // Waits for the final answer of the add, not for its local write, so the change below starts
    // from a finished upload.
    ASSERT_TRUE(runQtUntil([&] { return added.finals > 0; }));
    ASSERT_EQ(added.code, 0);
    // The stored row is read back and copied, so the change and the deletion act on the contact as
    // the database holds it, not on the object passed to the add.
    WANMutableContact stored = module->findContactWithEmailInFolder("ann@quenrak.test", folder, false, account).mutableCopy();
    ASSERT_FALSE(stored.isNull());

    // Created after the add has finished, so the notices of the add itself are not counted among
    // those of the change and the deletion.
    FolderNotices notices;
    stored.setName("Ann B.");
    int updated = 0;
    // The comma expression writes the answer to the list before it raises the counter, so the wait
    // cannot end with the entry missing.
    module->updateContact(stored, {}, folder, account, receiver.get(), [&] { notices.note("success"), ++updated; },
                          [&](const WANError&) { notices.note("failure"), ++updated; });
    // The change must have answered before the deletion is sent; otherwise the entries of the two
    // could mix and the expected order would not hold.
    ASSERT_TRUE(runQtUntil([&] { return updated > 0; }));
    int deleted = 0;
    module->deleteContact(stored, {}, folder, account, receiver.get(), [&] { notices.note("success"), ++deleted; },
                          [&](const WANError&) { notices.note("failure"), ++deleted; });
    ASSERT_TRUE(runQtUntil([&] { return deleted > 0; }));
    // Lets late or repeated notices in, so that they appear as extra entries in the comparison
    // below.
    drainQt();
    // The folder was created with the id "9". Each operation gives its notice first and its
    // success second, so a listener that reloads on the notice has been told before the caller
    // continues.
    EXPECT_EQ(notices.heard(), (std::vector<std::string>{"notice 9", "success", "notice 9", "success"}));
    EXPECT_TRUE(module->findContactsInFolder(folder, account).isEmpty());
}

TEST_F(BridgeContactModule, DefaultFolderSearchLimitsAndCancelledSearchesAsTheCallerExpects) {
    // Without an "ungrouped" folder the default-folder add fails once.
    WANMutableContact ann;
    ann.setEmail("ann@quenrak.test");
    Heard noDefault;
    // No folder has been created in this test yet, so there is no default one to add to.
    module->addContact2DefaultFolder(ann, {}, account, receiver.get(), noDefault.done(), noDefault.fail());
    ASSERT_TRUE(runQtUntil([&] { return noDefault.finals > 0; }));
    drainQt();
    EXPECT_EQ(noDefault.finals, 1);
    EXPECT_EQ(noDefault.code, 1);

    // The default request search: at most ten, one per address, also with
    // merging off.
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (int i = 0; i < 14; ++i) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setName("li " + std::to_string(i));
            row->setPinYinName("li" + std::to_string(i));
            // The 14 rows have 12 different addresses: i = 12 and i = 13 repeat li0 and li1. That
            // is more than ten, so the limit and the merging by address both have something to do.
            row->setEmail("li" + std::to_string(i % 12) + "@quenrak.test");  // two addresses twice
            row->setFolderRID(personal->rid());
            ASSERT_TRUE(row->insertObject(c));
        }
    });
    QList<WANContact> all;
    int finals = 0;
    module->searchContactsWithDefaultReq("li", false, false, account, receiver.get(), {},
                                         [&](const QString&, const QList<WANContact>& merged) {
                                             all = merged;
                                             ++finals;
                                         });
    ASSERT_TRUE(runQtUntil([&] { return finals > 0; }));
    drainQt();
    EXPECT_EQ(finals, 1);
    // The limit is a ceiling, so no exact number is asked for. The check for more than zero keeps
    // an empty answer from passing it.
    EXPECT_LE(all.size(), 10);
    EXPECT_GT(all.size(), 0);
    QSet<QString> addresses;
    for (const auto& contact : all) addresses.insert(contact.email());
    // A set drops repeats, so the sizes are equal only when each address occurs once in the
    // answer.
    EXPECT_EQ(addresses.size(), all.size());

    // A recipient search cancelled at once answers nothing.
    Heard cancelled;
    // Success and failure are both counted, so a cancellation reported as an error would fail the
    // test too.
    auto handle = module->searchContactsEx("li", false, 10, account, receiver.get(),
                                           [&](const QList<WANSearchContactItem>&) { cancelled.note(true); },
                                           cancelled.fail());
    ASSERT_TRUE(handle);
    // Cancelled before the event loop runs again, so no answer can have been delivered by then.
    handle->cancel();
    EXPECT_TRUE(handle->isCancel());
    // A later search, sent after it, has answered: the cancelled one would
    // have by then.
    Heard later;
    // Asks the same question again without cancelling, which also shows that the search does
    // answer when left alone.
    module->searchContactsEx("li", false, 10, account, receiver.get(),
                             [&](const QList<WANSearchContactItem>&) { later.note(true); }, later.fail());
    ASSERT_TRUE(runQtUntil([&] { return later.finals > 0; }));
    drainQt();
    EXPECT_EQ(cancelled.finals, 0);
}

// The core's address-book query as the contact service runs it: every
// answer, and whether it came before the query returned.
struct BookAnswers final : zorvel_gen::ContactItemsCallback {
    // Kept apart from the addresses, because an empty answer adds none and could not otherwise be
    // told from no answer.
    int calls = 0;
    std::vector<std::string> emails;
    void call(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& items) override {
        ++calls;
        // A null item is written as "<null>", while an item without an address gives an empty
        // string, so the test can tell the two apart.
        for (const auto& item : items) emails.push_back(item ? item->email() : "<null>");
    }
};

class ThreeEntryBook final : public WANAddressBook {
public:
    QList<WANABEntry> entries() {
        WANABEntry noEmail;
        // With no address set, this entry shows whether the conversion for the core copes with a
        // null string.
        noEmail.name = "Nobody";  // email left null
        return {WANABEntry{"book1@quenrak.test", "Book One", {}, {}, {}, {}, {"1"}},
                WANABEntry{"book2@quenrak.test", "Book Two", {}, {}, {}, {}, {}}, noEmail};
    }
    QList<WANABEntry> searchContacts(const QString&, qint32, qint32, bool) override { return entries(); }
    QList<WANABEntry> searchContactsWithSearchKey(const QString&, qint32, qint32, qint32, bool) override {
        return entries();
    }
    QList<WANABEntry> allContacts(qint32, bool) override { return entries(); }
    void asyncSearchContacts(const QString&, qint32, qint32, bool, EntriesBlock callback) override {
        callback(entries());
    }
    void asyncSearchContactsWithSearchKey(const QString&, qint32, qint32, qint32, bool,
                                          EntriesBlock callback) override {
        callback(entries());
    }
    void asyncAllContacts(qint32, bool, EntriesBlock callback) override { callback(entries()); }
};

TEST(BridgeAddressBook, TheInstalledAdapterAnswersEveryQueryEmptyAndAsynchronousOnesOnceAtOnce) {
    WANAddressBookImp book;
    EXPECT_TRUE(book.searchContacts("a", 0xffff, 0, true).isEmpty());
    EXPECT_TRUE(book.searchContactsWithSearchKey("a", 1, 0xffff, 0, false).isEmpty());
    EXPECT_TRUE(book.allContacts(0, false).isEmpty());
    int calls = 0;
    // An empty answer adds 1 and one with entries adds 100. Three empty answers give 3, whereas
    // two empty and one filled would give 102.
    auto count = [&](const QList<WANABEntry>& entries) { calls += entries.isEmpty() ? 1 : 100; };
    book.asyncSearchContacts("a", 1, 0, false, count);
    book.asyncSearchContactsWithSearchKey("a", 1, 1, 0, false, count);
    book.asyncAllContacts(0, false, count);
    // The event loop has not run since the three calls, so the answers must have come before each
    // call returned.
    EXPECT_EQ(calls, 3);
    // An empty block must be recognised and skipped, since calling an empty std::function throws.
    book.asyncAllContacts(0, false, {});  // no callback: nothing to call
}

TEST_F(BridgeContactModule, TheAddressBookAnswersTheServiceAndTheSearchOfDomainOne) {
    auto service = world.contactService();
    ASSERT_TRUE(service);
    // The book is set for the whole process, not for this service, so each later call replaces the
    // one before.
    bridge::contact::setAddressBook(std::make_shared<WANAddressBookImp>());
    auto empty = std::make_shared<BookAnswers>();
    service->QueryContactsFromAddressBook(0, false, empty);
    EXPECT_EQ(empty->calls, 1);  // before the query returned
    EXPECT_TRUE(empty->emails.empty());

    bridge::contact::setAddressBook(std::make_shared<ThreeEntryBook>());
    auto three = std::make_shared<BookAnswers>();
    service->QueryContactsFromAddressBook(0, false, three);
    // For a book with entries the test allows the answer to come later, through the main loop, and
    // then checks that it came once.
    EXPECT_TRUE(quenrak::test::runMainUntil([&] { return three->calls > 0; }));
    EXPECT_EQ(three->calls, 1);
    // The entry without an address is kept in third place and reaches the core as an empty string,
    // neither dropped nor turned into a null item.
    EXPECT_EQ(three->emails, (std::vector<std::string>{"book1@quenrak.test", "book2@quenrak.test", ""}));

    QList<WANContact> fromBook;
    int finals = 0;
    bool offGui = false;
    module->searchContactsWithReq(
        "book", 1, 0, false, false, account, receiver.get(),
        [&](const QString&, qint32 domain, const QList<WANContact>& results, const QList<WANContact>&) {
            // The partial block is called with a domain number and that domain's own results. Just
            // those of domain 1 are kept, because the book answers there.
            if (domain == 1) fromBook = results;
            offGui = offGui || QThread::currentThread() != qtApp().thread();
        },
        [&](const QString&, const QList<WANContact>&) {
            ++finals;
            offGui = offGui || QThread::currentThread() != qtApp().thread();
        });
    ASSERT_TRUE(runQtUntil([&] { return finals > 0; }));
    drainQt();
    EXPECT_EQ(finals, 1);
    EXPECT_FALSE(offGui);
    // Asks for the two entries that have addresses and leaves open whether the search keeps the
    // third. It also guards the access to the first element.
    ASSERT_GE(fromBook.size(), 2);
    EXPECT_EQ(fromBook[0].email(), "book1@quenrak.test");
    // Taken out again so that later tests in this process do not search a book with three entries.
    bridge::contact::setAddressBook(nullptr);
}

}  // namespace bridge_contact_module
