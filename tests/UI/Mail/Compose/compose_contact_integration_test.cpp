// The compose header over the real contacts kit and the local test service:
// recipients complete from mail rows first, then the contact module's rows
// (an address the mail rows have shows once, as a mail row), and the token
// menu saves an unknown recipient to the "ungrouped" folder once; saving it
// again adds nothing.
#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>
#include <memory>
#include <string>

#include "UI/Mail/Compose/compose_contact_seams.h"
#include "UI/Mail/Compose/compose_header_controller.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/start.h"
#include "tests/UI/Mail/Compose/compose_header_fakes.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/contact/contact_world.h"

namespace compose {
namespace {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Mail rows from a fixed list, answered on the GUI thread as the mail
// module answers; the contact rows from the contact module itself.
class FixedMailRealContactSearches final : public AttendeeSearchSeams {
public:
    explicit FixedMailRealContactSearches(Records mails) : mails_(std::move(mails)) {}
    Cancel searchMailAttendees(const QString& term, const WANAccount&, int, std::function<void(const Records&)> found,
                               std::function<void()>) override {
        Records hits;
        for (const auto& record : mails_) {
            if (record.email.contains(term)) hits.append(record);
        }
        // Queued, so `found` runs in a later turn of the event loop and not inside the caller's
        // own call. The hits are captured by value because this function has returned by then.
        QMetaObject::invokeMethod(&qtApp(), [found, hits] { found(hits); }, Qt::QueuedConnection);
        return {};
    }
    Cancel searchContacts(const QString& term, const WANAccount& account, int length,
                          std::function<void(const Records&)> delivered) override {
        // Counted before the call is passed on, so the count tells how often the completion asked,
        // whether or not the contact module has answered yet.
        ++contactSearches;
        return contacts_.search(term, account, length, std::move(delivered));
    }
    int contactSearches = 0;

private:
    Records mails_;
    ContactModuleSearch contacts_;
};

// The compose presenter as far as the header asks it here: its account.
class AccountOnlyComposer final : public ComposeHeaderComposer {
public:
    explicit AccountOnlyComposer(WANAccount account) : account_(std::move(account)) {}
    WANAccount account() override { return account_; }
    void setSubject(const QString&) override {}
    void addAttendeeTokensAsRecipients(const QList<WANAttendeeToken>&, int) override {}
    void removeAttendeeTokensFromRecipients(const QList<WANAttendeeToken>&, int) override {}
    void resetAttendeeTokens(const QList<WANAttendeeToken>&, int) override {}
    void setAtRecipients(const QList<WANAttendeeToken>&) override {}

private:
    WANAccount account_;
};

// Keeps the records' order and repeats, so a test comparing rows whose order is open has to sort
// the result first.
QStringList emailsOfRecords(const QList<AttendeeRecord>& records) {
    QStringList out;
    for (const auto& record : records) out.append(record.email);
    return out;
}

// A fresh world for each test: the bridge is started, an account is wrapped and an "ungrouped"
// folder is stored. Contacts then go straight into the database through `addContact`, while the
// searches and saves under test go through the contact module.
class ComposeContactKit : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
        // A fatal failure here makes gtest skip the test's body, though `TearDown` still runs.
        // Without the kit, the waits in the tests would run to their limits for nothing.
        ASSERT_TRUE(contactsKitInstalled());
        account = WANAccount(world.account);
        // The composer takes a copy of the account, so the account has to be assigned before this
        // line.
        composer = std::make_shared<AccountOnlyComposer>(account);
        ungrouped = world.addContactFolder(100, "9", "ungrouped");
        ASSERT_TRUE(ungrouped);
    }
    void TearDown() override {
        // What is still queued for the GUI thread runs while the bridge is up and the fixture's
        // members exist; after `Stop` such a callback would find neither the module nor, later,
        // the fixture.
        drainQt();
        bridge::Stop();
    }
    static ComposeHeaderEnvironment environment() {
        ComposeHeaderEnvironment e;
        // Answers the placeholder it is given, so a name shown or saved is the one the token
        // carries and does not depend on a lookup.
        e.displayName = [](const QString&, const QString& placeholder) { return placeholder; };
        return e;
    }
    void addContact(const std::shared_ptr<wan::Folder>& folder, const std::string& name, const std::string& email) {
        // The write is waited for, so the contact is in the database when this returns and a
        // search started next can find it. That wait also lets the lambda capture its arguments by
        // reference.
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setName(name);
            row->setPinYinName(name);
            row->setEmail(email);
            row->setFolderRID(folder->rid());
            ASSERT_TRUE(row->insertObject(c));
        });
    }
    // Counts the rows instead of looking up one: a second save that wrote a duplicate gives 2
    // here, where a lookup for a single contact would look the same as before.
    qsizetype storedInUngrouped(const QString& email) {
        return WANContactModule::GetInstance()
            ->findContactsWithEmailInFolders(email, {WANFolder(ungrouped)}, false, 10, account)
            .size();
    }

    // Declared first, so it is destroyed last, after the account, the folder and the composer that
    // were made from it.
    contacttest::ContactWorld world{false};
    WANAccount account;
    std::shared_ptr<wan::Folder> ungrouped;
    test::FakeHeaderSurface surface;
    std::shared_ptr<AccountOnlyComposer> composer;
};

// Of the seven stored contacts five drop out: "li present" is already a token in the field, "wang"
// lacks the term, "li other" and "li recent" are in folders that are not searched, and "li both"
// has its address among the mail rows. Two mail rows and two contact rows make the four rows
// expected.
TEST_F(ComposeContactKit, MailRowsComeFirstThenContactRowsWithAnAddressInBothOnceAsAMailRow) {
    auto team = world.addContactFolder(104, "11", "team");
    auto other = world.addContactFolder(102, "12", "shared");
    auto recent = world.addContactFolder(101, "13", "recent");
    addContact(ungrouped, "li both", "li.both@quenrak.test");
    addContact(ungrouped, "li contact", "li.contact@quenrak.test");
    addContact(ungrouped, "li present", "li.present@quenrak.test");
    addContact(ungrouped, "wang", "wang@quenrak.test");
    addContact(team, "li team", "li.team@quenrak.test");
    addContact(other, "li other", "li.other@quenrak.test");  // a folder type the completion does not search
    addContact(recent, "li recent", "li.recent@quenrak.test");  // recent recipients: not searched either

    // Shared with the controller, so the test can read `contactSearches` after the search.
    auto searches = std::make_shared<FixedMailRealContactSearches>(AttendeeSearchSeams::Records{
        {"li.mail@quenrak.test", "Li Mail"}, {"li.both@quenrak.test", "Li Both (mail)"}});
    ComposeHeaderController controller(surface, environment(), searches);
    controller.setMailComposer(composer);
    auto& completion = controller.autoCompletionSource();
    EXPECT_EQ(completion.account(), account);

    int loads = 0;
    const QVariantList present{
        WANAttendeeToken::GenerateAttendeeToken("li.present@quenrak.test", "li present").toVariant()};
    completion.loadWithSearchString("li", present, [&] { ++loads; });
    ASSERT_TRUE(runQtUntil([&] { return !completion.results().isEmpty(); }));
    // Lets deliveries that are still queued arrive before the rows are counted, so that a late one
    // adding a wrong row is not missed.
    drainQt();

    EXPECT_EQ(searches->contactSearches, 1);
    EXPECT_EQ(emailsOfRecords(completion.resultsFromMails()),
              (QStringList{"li.mail@quenrak.test", "li.both@quenrak.test"}));
    QStringList contactRows = emailsOfRecords(completion.results());
    // The order of the contact rows among themselves is not part of what is checked, only that
    // they stand after the mail rows.
    contactRows.sort();
    EXPECT_EQ(contactRows, (QStringList{"li.contact@quenrak.test", "li.team@quenrak.test"}));
    ASSERT_EQ(completion.searchResultsCount(), 4);
    EXPECT_EQ(completion.titleForSearchResultAtRow(0), "li.mail@quenrak.test");
    EXPECT_EQ(completion.titleForSearchResultAtRow(1), "li.both@quenrak.test");
    // The address is the same in both sources, so the name tells which record was kept: the
    // contact is stored as "li both", the mail row as "Li Both (mail)".
    EXPECT_EQ(completion.recordAtRow(1)->name, "Li Both (mail)");
    // Rows count through the mail rows first, so row 2 less the two mail rows is index 0 of the
    // contact results.
    EXPECT_EQ(completion.recordAtRow(2)->email, completion.results()[0].email);
    EXPECT_GE(loads, 2);  // the mail rows at once, then each contact delivery
}

TEST_F(ComposeContactKit, TheDefaultSearchesFindTheContacts) {
    addContact(ungrouped, "li contact", "li.contact@quenrak.test");
    // No searches are handed in, so the controller works with the ones it makes for itself; the
    // test above replaces them.
    ComposeHeaderController controller(surface, environment());
    controller.setMailComposer(composer);
    auto& completion = controller.autoCompletionSource();
    completion.loadWithSearchString("li", {}, [] {});
    ASSERT_TRUE(runQtUntil([&] { return !completion.results().isEmpty(); }));
    EXPECT_EQ(emailsOfRecords(completion.results()), QStringList{"li.contact@quenrak.test"});
}

TEST_F(ComposeContactKit, ContactRowsArriveOnTheGuiThreadAndNotAfterTheSearchIsGone) {
    addContact(ungrouped, "li contact", "li.contact@quenrak.test");
    // Held through a shared pointer by the test and by each callback, so a delivery that comes
    // late still has somewhere to write.
    struct Heard {
        int lists = 0;
        bool offGui = false;
        QStringList emails;
    };
    auto hear = [](const std::shared_ptr<Heard>& heard) {
        return [heard](const AttendeeSearchSeams::Records& records) {
            ++heard->lists;
            // Sticky: once one delivery came on another thread the flag stays set, even if later
            // ones come on the GUI thread.
            heard->offGui = heard->offGui || QThread::currentThread() != qtApp().thread();
            heard->emails = emailsOfRecords(records);
        };
    };
    auto gone = std::make_shared<Heard>();
    auto doomed = std::make_unique<ContactModuleSearch>();
    doomed->search("li", account, 50, hear(gone));
    // Destroyed straight after asking, while its answer may still be under way. The same term and
    // account are used again below, so this search would have had the same contact to deliver.
    doomed.reset();

    auto heard = std::make_shared<Heard>();
    ContactModuleSearch search;
    // The second search also serves as a wait: once its answer is in and the queue is drained, the
    // destroyed one has had its chance to deliver, so a count of 0 for `gone` means something.
    search.search("li", account, 50, hear(heard));
    ASSERT_TRUE(runQtUntil([&] { return heard->lists > 0; }));
    drainQt();
    EXPECT_FALSE(heard->offGui);
    EXPECT_EQ(heard->emails, QStringList{"li.contact@quenrak.test"});
    EXPECT_EQ(gone->lists, 0);
}

// `onSaveAttendee` takes no argument and works on the token whose menu was last asked for, so
// `menuForToken` has to come before it whenever the recipient changes.
TEST_F(ComposeContactKit, SavingAnUnknownRecipientAddsItToUngroupedOnceAndASecondTimeNothing) {
    ComposeHeaderController controller(surface, environment());
    controller.setMailComposer(composer);
    const QString address = "new.person@quenrak.test";
    const auto menu =
        controller.menuForToken(WANAttendeeToken::GenerateAttendeeToken(address, "New Person").toVariant());
    ASSERT_EQ(menu.size(), 5);
    EXPECT_EQ(menu[4].action, HeaderTokenMenuItem::Action::SaveAttendee);

    controller.onSaveAttendee();
    // The save goes on after the call returns: first the row appears in the local folder, then its
    // upload reaches the test service. The two are waited for one after the other.
    ASSERT_TRUE(runQtUntil([&] { return storedInUngrouped(address) == 1; }));
    const WANContact stored = WANContactModule::GetInstance()->findContactWithEmailInFolder(
        address, WANFolder(ungrouped), false, account);
    EXPECT_EQ(stored.name(), "New Person");
    ASSERT_TRUE(runQtUntil([&] { return world.contactsReceived() == 1; }, std::chrono::seconds(30)));

    // No new menu is asked for, so this saves the same address again.
    controller.onSaveAttendee();
    // Another recipient saved after it: once its upload has arrived, the
    // second save of the first would have too, since one account's uploads
    // go one after the other.
    controller.menuForToken(WANAttendeeToken::GenerateAttendeeToken("later@quenrak.test", "Later").toVariant());
    controller.onSaveAttendee();
    ASSERT_TRUE(runQtUntil([&] { return world.contactsReceived() == 2; }, std::chrono::seconds(30)));
    drainQt();
    // One row for each address and two uploads in all, for three saves: the repeated one left
    // neither a row nor an upload.
    EXPECT_EQ(storedInUngrouped(address), 1);
    EXPECT_EQ(storedInUngrouped("later@quenrak.test"), 1);
    EXPECT_EQ(world.contactsReceived(), 2u);
    // The kit is there: the user is told nothing.
    EXPECT_TRUE(surface.notices.isEmpty());
}

}  // namespace
}  // namespace compose
