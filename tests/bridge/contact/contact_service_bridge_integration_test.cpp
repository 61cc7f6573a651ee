// The contact service proxy, its finder and the contact view objects from Qt
// types against the local test service: every operation of each class has
// a case in its table (a missing case fails the check); every answer
// arrives once, on the GUI thread, after the call has returned, also when
// the core answers on another thread; a receiver that is gone hears
// nothing.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "bridge/contact/wan_address_book.h"
#include "bridge/contact/wan_contact_service.h"
#include "bridge/contact/wan_contact_views.h"
#include "bridge/start.h"
#include "contact.h"
#include "driver/platform/platform_imp_holder.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "src/contact/item/contact_item.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/contact/contact_world.h"

namespace bridge_contact_service {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
namespace testservice = quenrak::testservice;

// The answers of one operation and whether any came off the GUI thread.
struct Heard {
    // Counts every kind of answer together, results and statuses alike, so a second answer of
    // either kind makes the count 2.
    int calls = 0;
    // Sticky: one answer heard off the GUI thread keeps this true whatever thread the later ones
    // come on.
    bool offGui = false;
    // Starts at a value the SyncAllContactFolders check compares against, so a code still at
    // -12345 means that no status came.
    qint64 code = -12345;
    QStringList emails;
    // -1 means that no mailing list answer came; an answer with an empty list would set 0.
    int lists = -1;
    // Runs inside the answer's own block, so the current thread here is the thread the answer was
    // delivered on.
    void note() {
        ++calls;
        offGui = offGui || QThread::currentThread() != qtApp().thread();
    }
    // The block keeps a pointer to this object, so the Heard must stay where it is and outlive the
    // last answer. The same holds for the other two blocks.
    WANContactService::ContactItemsBlock items() {
        return [this](const QList<WANContactItem>& found) {
            // The data is stored before note() counts the answer, so a test that waits for calls >
            // 0 finds it in place.
            for (const auto& item : found) emails << item.email();
            note();
        };
    }
    // Keeps the code and drops the two texts. The mailing list queries get this block next to
    // mailingLists(), and as both call note(), one call in total means that just one of the two
    // was answered.
    bridge::StatusBlock status() {
        return [this](qint64 c, const QString&, const QString&) {
            code = c;
            note();
        };
    }
    WANContactService::MailingListsBlock mailingLists() {
        return [this](const QList<WANMailingList>& found) {
            lists = static_cast<int>(found.size());
            note();
        };
    }
};

// A member record of the test directory. The name differs from the address, "P m0@x" for "m0@x",
// so a check of addresses cannot pass on a name.
nlohmann::json person(const std::string& email) {
    return {{"displayEmail", email}, {"displayName", "P " + email}, {"nickName", ""}};
}

// Each test gets its own world with three contact folders, one stored contact and two mail groups,
// and the proxy service of that world's user. The world is a member, so it exists before SetUp()
// starts the bridge and is still there when TearDown() stops it.
class BridgeContactService : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
        WANContactService::Install();
        // The tests lean on these values: "9" is the folder id read back through personalItem()
        // and the folder model, and 100 is the type given to GetContactSQLModelWithTypes.
        personal = world.addContactFolder(100, "9", "ungrouped");
        recent = world.addContactFolder(101, "11");
        followed = world.addContactFolder(105, "12");
        // Waits for the write to finish, so the contact is stored before a test can query it. The
        // folder has to exist by then, as the row refers to it by its rid.
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setItemID("c1");
            row->setName("Ann");
            row->setPinYinName("ann");
            row->setEmail("ann@quenrak.test");
            row->setFolderRID(personal->rid());
            // ASSERT_TRUE returns without a value, so this lambda has to stay void. A failure here
            // leaves just the lambda, but GoogleTest then skips the test body, since SetUp has
            // recorded a fatal failure.
            ASSERT_TRUE(row->insertObject(c));
        });
        // Two groups with different answers: both show up for QueryAllMailingList, and just the
        // one marked as mine for QueryMyMailingList, which gives the counts 2 and 1 in the table
        // below.
        world.service().state().with([](testservice::StateData& d) {
            testservice::MailGroup team;
            team.entry = {{"email", "team@corp"}, {"displayEmail", "team@corp"}, {"name", "Team"},
                          {"memberNumber", 3}};
            team.mine = true;
            // Three members, in step with the memberNumber of 3 in the entry. The mailing list
            // test reads the number before the members are loaded and the addresses, in this
            // order, after.
            team.members = {person("m0@x"), person("m1@x"), person("m2@x")};
            d.directory.addMailGroup(synctest::kEmail, team);
            testservice::MailGroup all;
            all.entry = {{"email", "all@corp"}, {"displayEmail", "all@corp"}, {"name", "All"}};
            d.directory.addMailGroup(synctest::kEmail, all);
            return 0;
        });
        // Polls until the cache knows each folder, so no test starts while a folder is still
        // missing from it. An unmet wait ends SetUp and with it the test.
        for (const auto& folder : {personal, recent, followed}) {
            ASSERT_TRUE(runQtUntil([&] {
                return wan::FolderCache::GetInstance(world.user)->folderWithRid(static_cast<int64_t>(folder->rid())) !=
                       nullptr;
            }));
        }
        service = WANContactService::GetInstance(WANUser(world.user));
        ASSERT_TRUE(service);
        // The book is set on the class, not on one service, so it would outlast this test.
        // TearDown() takes it out again.
        WANContactService::setAddressBook(std::make_shared<WANAddressBookImp>());
        // The object the answers are addressed to. It is made on the thread that runs the test,
        // and its life decides whether an answer is delivered; tests for a lost receiver make one
        // of their own and delete it.
        receiver = std::make_unique<QObject>();
    }
    // The order matters: the service goes first, then what is still queued is run while the
    // receiver, the book and the bridge are all there, and the bridge stops last.
    void TearDown() override {
        service.reset();
        drainQt();
        WANContactService::setAddressBook(nullptr);
        bridge::Stop();
    }
    // Wraps the folder anew on each call, so the cases do not share a folder item. Usable once
    // SetUp() has filled personal.
    WANFolderItem personalItem() { return WANFolderItem(std::make_shared<wan::FolderItem>(world.user, personal, false)); }

    // Declared first and so destroyed last, after the receiver, the service and the folders that
    // came out of it.
    contacttest::ContactWorld world{false};
    std::shared_ptr<wan::Folder> personal, recent, followed;
    std::shared_ptr<WANContactService> service;
    std::unique_ptr<QObject> receiver;
};

// One table case: the call, whether it answers asynchronously, and the
// check of what it gave or answered.
struct ContactCase {
    // Starts the operation. A synchronous case writes what it got straight into the Heard or into
    // a local of the test; an asynchronous one hands over the Heard's blocks.
    std::function<void(Heard&)> call;
    // True makes the loop wait for the answer and check its count and thread; false goes straight
    // to the check.
    bool asynchronous;
    std::function<void(const Heard&)> check;
};

// Walks the proxy's own list of operation names and takes the matching case out of the table each
// time. A name without a case stops the test, and a case left over at the end fails it, so a new
// operation needs a case here and a new count below.
TEST_F(BridgeContactService, EveryOperationFromQtTypes) {
    QObject* r = receiver.get();
    const QStringList ann{"ann@quenrak.test"};
    // The models and handles live out here because a call stores them and its check, a separate
    // lambda run later, reads them.
    std::unique_ptr<WANContactService::FolderItemModel> folders;
    std::unique_ptr<WANContactItemSQLModel> items, typed;
    std::shared_ptr<WANICancel> allHandle, myHandle;
    // Reads the contact object behind the first row, so the model must have a row; the checks wait
    // for the row count before they use it.
    auto rowEmail = [](const WANContactItemSQLModel& model) {
        return model.data(model.index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANContactItem>().email();
    };
    // Keyed by name, so the order written here has no effect on the order of the run. The lambdas
    // hold references to the locals above and must not outlive this test.
    std::map<QString, ContactCase> cases{
        {"CreateContact",
         {[&](Heard& h) { h.emails << (service->CreateContact().isNull() ? "null" : "item"); }, false,
          [](const Heard& h) { EXPECT_EQ(h.emails, QStringList{"item"}); }}},
        {"CreateContactInFolder",
         {[&](Heard& h) { h.emails << service->CreateContactInFolder(personalItem()).folder().folderId(); }, false,
          [](const Heard& h) { EXPECT_EQ(h.emails, QStringList{"9"}); }}},
        {"CreateFinder",
         {[&](Heard& h) { h.emails << (service->CreateFinder().isNull() ? "null" : "finder"); }, false,
          [](const Heard& h) { EXPECT_EQ(h.emails, QStringList{"finder"}); }}},
        {"GetContactFolderModel",
         {[&](Heard&) { folders = service->GetContactFolderModel(); }, false,
          [&](const Heard&) {
              ASSERT_TRUE(folders);
              // The model fills while events run, hence the wait. One row is right although the
              // world has three folders: the ones added with 101 and 105 do not appear in this
              // model.
              ASSERT_TRUE(runQtUntil([&] { return folders->rowCount() == 1; }));
              EXPECT_EQ(folders->data(folders->index(0, 0), bridge::ACDItemModel::ObjectRole)
                            .value<WANFolderItem>()
                            .folderId(),
                        "9");
          }}},
        {"GetContactSQLModel",
         {[&](Heard&) { items = service->GetContactSQLModel("", "email:1", ""); }, false,
          [&](const Heard&) {
              ASSERT_TRUE(items);
              // The fixture stores a single contact, so one row means that the query has run and
              // found it.
              ASSERT_TRUE(runQtUntil([&] { return items->rowCount() == 1; }));
              EXPECT_EQ(rowEmail(*items), "ann@quenrak.test");
          }}},
        {"GetContactSQLModelWithTypes",
         {[&](Heard&) { typed = service->GetContactSQLModelWithTypes({100}, "pinYinName", "groupName"); }, false,
          [&](const Heard&) {
              ASSERT_TRUE(typed);
              ASSERT_TRUE(runQtUntil([&] { return typed->rowCount() == 1; }));
              EXPECT_EQ(rowEmail(*typed), "ann@quenrak.test");
          }}},
        // The recent and followed lists are the service's one list each:
        // two calls, two wrappers over it.
        {"GetRecentContactSQLModel",
         {[&](Heard& h) {
              // Both wrappers are held at once, so a != b proves two objects; had the first been
              // freed, the second could reuse its address. Equal imp() values show the one list
              // underneath.
              auto a = service->GetRecentContactSQLModel();
              auto b = service->GetRecentContactSQLModel();
              h.emails << (a && b && a != b && a->imp() == b->imp() ? "shared" : "not shared");
          },
          false, [](const Heard& h) { EXPECT_EQ(h.emails, QStringList{"shared"}); }}},
        {"GetFollowedContactSQLModel",
         {[&](Heard& h) {
              auto a = service->GetFollowedContactSQLModel();
              auto b = service->GetFollowedContactSQLModel();
              h.emails << (a && b && a != b && a->imp() == b->imp() ? "shared" : "not shared");
          },
          false, [](const Heard& h) { EXPECT_EQ(h.emails, QStringList{"shared"}); }}},
        {"SyncAllContactFolders",
         {[&](Heard& h) { service->SyncAllContactFolders(r, h.status()); }, true,
          [](const Heard& h) { EXPECT_NE(h.code, -12345); }}},
        {"QueryContactsInFolder",
         {[&](Heard& h) { service->QueryContactsInFolder(personalItem(), false, r, h.items()); }, true,
          [&](const Heard& h) { EXPECT_EQ(h.emails, ann); }}},
        {"QueryContactsInFolders",
         {[&](Heard& h) { service->QueryContactsInFolders({personalItem()}, false, r, h.items()); }, true,
          [&](const Heard& h) { EXPECT_EQ(h.emails, ann); }}},
        {"QueryContactsFromAddressBook",
         {[&](Heard& h) { service->QueryContactsFromAddressBook(0, false, r, h.items()); }, true,
          [](const Heard& h) { EXPECT_TRUE(h.emails.isEmpty()); }}},
        {"QueryContactWithEmail",
         {[&](Heard& h) { service->QueryContactWithEmail("ann@quenrak.test", r, h.items()); }, true,
          [&](const Heard& h) { EXPECT_EQ(h.emails, ann); }}},
        {"QueryContactWithItemId",
         {[&](Heard& h) { service->QueryContactWithItemId("c1", r, h.items()); }, true,
          [&](const Heard& h) { EXPECT_EQ(h.emails, ann); }}},
        {"QueryContactWithItemIdOrEmail",
         {[&](Heard& h) { service->QueryContactWithItemIdOrEmail("c1", "", r, h.items()); }, true,
          [&](const Heard& h) { EXPECT_EQ(h.emails, ann); }}},
        {"QueryContactWithABEntry",
         {[&](Heard& h) {
              WANABEntry entry;
              entry.email = "ann@quenrak.test";
              entry.name = "Ann";
              service->QueryContactWithABEntry(entry, r, h.items());
          },
          true, [&](const Heard& h) { EXPECT_EQ(h.emails, ann); }}},
        {"QuerySelfBusinessInfo",
         {[&](Heard& h) { service->QuerySelfBusinessInfo(r, [&h](const WANContactBusinessInfo&) { h.note(); }); },
          true, [](const Heard&) {}}},
        {"QueryAllMailingList",
         {[&](Heard& h) { allHandle = service->QueryAllMailingList(0, 20, r, h.mailingLists(), h.status()); }, true,
          [&](const Heard& h) {
              // The handle was returned by the call itself and is looked at after the answer, so
              // it must be set for a query that has already completed.
              EXPECT_TRUE(allHandle);
              EXPECT_EQ(h.lists, 2);
          }}},
        {"QueryMyMailingList",
         {[&](Heard& h) { myHandle = service->QueryMyMailingList(0, 20, r, h.mailingLists(), h.status()); }, true,
          [&](const Heard& h) {
              EXPECT_TRUE(myHandle);
              EXPECT_EQ(h.lists, 1);
          }}},
    };
    // Holds the number of names fixed, so an operation added to or dropped from the proxy's list
    // is noticed here before the loop starts.
    ASSERT_EQ(WANContactService::operationNames().size(), 19);
    for (const QString& name : WANContactService::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = cases.find(name);
        ASSERT_NE(found, cases.end()) << "no case";
        // Fresh for each operation, so counts and addresses do not carry over. The answer blocks
        // point at it, which is one more reason to drain before the round ends.
        Heard heard;
        found->second.call(heard);
        if (found->second.asynchronous) {
            // The answer has to be queued: no events have run since the call, so a count above 0
            // means the block was called directly.
            EXPECT_EQ(heard.calls, 0) << "answered inside the call";
            // EXPECT and not ASSERT, so an operation that stays silent fails by itself and the
            // remaining ones still run.
            EXPECT_TRUE(runQtUntil([&] { return heard.calls > 0; }, std::chrono::seconds(30)));
            // Runs whatever is still queued, so that a second answer would be counted before the
            // next line compares with 1.
            drainQt();
            EXPECT_EQ(heard.calls, 1);
            EXPECT_FALSE(heard.offGui);
        }
        found->second.check(heard);
        // Taking the case out leaves the table empty at the end when each has run. A name listed
        // twice would find no case the second time and fail.
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty()) << "cases for operations the proxy does not have";
}

TEST_F(BridgeContactService, AFinderReportsEachDomainThenEverythingOnTheGuiThread) {
    // One delivery of results. In this test a search for domain 2 is reported with domain 2 first
    // and with 255 last, and the 255 report closes the search.
    struct Report {
        qint32 domain;
        QStringList emails;
    };
    // The search reports while its finder is held: the caller keeps it.
    auto runFinder = [&](QObject* to, std::vector<Report>& reports, bool& offGui, Heard& failed) -> WANContactFinder {
        WANContactFinder finder = service->CreateFinder();
        // The steps refer to the local finder, so they are run before this lambda returns it.
        std::map<QString, std::function<void()>> steps{
            {"setKeyword", [&] { finder.setKeyword("ann"); }},
            {"setScope", [&] { finder.setScope(0xff); }},
            {"setDomain", [&] { finder.setDomain(2); }},
            {"setPageSize", [&] { finder.setPageSize(20); }},
            {"setLimit", [&] { finder.setLimit(10); }},
            {"setFlat", [&] { finder.setFlat(false); }},
            {"setResultsCallback",
             [&] {
                 // This callback is called after runFinder has returned. It reaches reports and
                 // offGui through the caller's references, so the caller's variables must outlive
                 // the search.
                 finder.setResultsCallback(to, [&](const QString& keyword, qint32 domain,
                                                   const QList<WANContactItem>& contacts) {
                     EXPECT_EQ(keyword, "ann");
                     Report report{domain, {}};
                     for (const auto& c : contacts) report.emails << c.email();
                     // Added once it is complete, so a wait that looks at reports.back() sees a
                     // report with its addresses.
                     reports.push_back(report);
                     offGui = offGui || QThread::currentThread() != qtApp().thread();
                 });
             }},
            {"setFailureBack", [&] { finder.setFailureBack(to, failed.status()); }},
            {"Search", [&] { EXPECT_TRUE(finder.Search(0)); }},
        };
        EXPECT_EQ(WANContactFinder::operationNames().size(), 9);
        // The steps run in the order of operationNames(), not in that of the map. The map sorts
        // "Search" before "setKeyword", as a capital S comes before a small one, and would start
        // the search with no keyword and no callbacks. The list must therefore name Search after
        // the setters.
        for (const QString& name : WANContactFinder::operationNames()) {
            SCOPED_TRACE(name.toStdString());
            auto step = steps.find(name);
            // An ASSERT would not compile here, as it returns nothing and this lambda returns a
            // finder; so the failure is added and the loop goes on.
            if (step == steps.end()) {
                ADD_FAILURE() << "no case";
                continue;
            }
            step->second();
            steps.erase(step);
        }
        EXPECT_TRUE(steps.empty()) << "cases for operations the finder does not have";
        EXPECT_TRUE(reports.empty()) << "answered inside the search";
        return finder;
    };

    std::vector<Report> reports;
    bool offGui = false;
    Heard failed;
    auto finder = runFinder(receiver.get(), reports, offGui, failed);
    // Waits for the closing report and not for the first one, as the report for domain 2 comes
    // earlier and would end the wait too soon.
    ASSERT_TRUE(runQtUntil([&] { return !reports.empty() && reports.back().domain == 255; }));
    drainQt();
    EXPECT_FALSE(offGui);
    EXPECT_EQ(failed.calls, 0);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().domain, 2);
    EXPECT_EQ(reports.front().emails, QStringList{"ann@quenrak.test"});
    // The closing report has the contact once, although domain 2 had already reported it.
    EXPECT_EQ(reports.back().emails, QStringList{"ann@quenrak.test"});
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.domain == 255; }), 1);

    // A receiver gone before the answers hears none of them.
    std::vector<Report> late;
    Heard lateFailed;
    auto doomed = std::make_unique<QObject>();
    // The finder is kept although its receiver goes, so the search itself stays alive and the
    // missing receiver is what keeps the list empty.
    auto lateFinder = runFinder(doomed.get(), late, offGui, lateFailed);
    // No events have run since the search began, so the receiver is gone before an answer could be
    // delivered to it.
    doomed.reset();
    // A search sent after it has answered: the first would have by then.
    std::vector<Report> after;
    auto afterFinder = runFinder(receiver.get(), after, offGui, failed);
    ASSERT_TRUE(runQtUntil([&] { return !after.empty() && after.back().domain == 255; }));
    drainQt();
    EXPECT_TRUE(late.empty());
    EXPECT_EQ(lateFailed.calls, 0);
}

// Gets the list object through a query first, then loads its members: once for the fixture's
// receiver, and once for a receiver deleted straight after the call.
TEST_F(BridgeContactService, AMailingListLoadsItsMembersOffTheGuiThreadAndAnswersOnIt) {
    QList<WANMailingList> mine;
    Heard asked;
    service->QueryMyMailingList(0, 20, receiver.get(),
                                [&](const QList<WANMailingList>& lists) {
                                    mine = lists;
                                    asked.note();
                                },
                                asked.status());
    ASSERT_TRUE(runQtUntil([&] { return asked.calls > 0; }, std::chrono::seconds(30)));
    ASSERT_EQ(mine.size(), 1);
    WANMailingList team = mine[0];
    EXPECT_EQ(team.email(), "team@corp");
    EXPECT_EQ(team.name(), "Team");
    // The number is already there before the load, from the group's entry; the members are read
    // further down, after LoadMembers has answered.
    EXPECT_EQ(team.memberNumber(), 3);

    // The load's answer comes on the task's thread; the receiver hears it on
    // the GUI thread only, once.
    Heard loaded;
    // The same object is asked for members() afterwards: the status carries no data, the load
    // leaves its result in the list.
    team.LoadMembers(receiver.get(), loaded.status());
    EXPECT_EQ(loaded.calls, 0);
    ASSERT_TRUE(runQtUntil([&] { return loaded.calls > 0; }, std::chrono::seconds(30)));
    drainQt();
    EXPECT_EQ(loaded.calls, 1);
    EXPECT_FALSE(loaded.offGui);
    EXPECT_EQ(loaded.code, 0);
    QStringList members;
    for (const auto& member : team.members()) members << member.email();
    EXPECT_EQ(members, (QStringList{"m0@x", "m1@x", "m2@x"}));

    Heard gone;
    auto doomed = std::make_unique<QObject>();
    team.LoadMembers(doomed.get(), gone.status());
    doomed.reset();
    Heard after;
    // Silence from the first load could just mean that it has not answered yet, so a second load
    // on the same list is sent after it and waited for.
    team.LoadMembers(receiver.get(), after.status());
    ASSERT_TRUE(runQtUntil([&] { return after.calls > 0; }, std::chrono::seconds(30)));
    drainQt();
    EXPECT_EQ(gone.calls, 0);
}

// A book of three entries, the third without an address, answering its
// asynchronous query from a thread of its own.
class ThreeEntryBook final : public WANAddressBook {
public:
    ~ThreeEntryBook() override {
        // A std::thread destroyed while joinable ends the process, so the book waits for its
        // threads. The last reference must not be dropped on one of them, as a thread cannot join
        // itself.
        for (auto& t : threads_) t.join();
    }
    // Static, so the thread started by asyncAllContacts needs no pointer to the book.
    static QList<WANABEntry> entries() {
        WANABEntry noEmail;
        noEmail.name = "Nobody";
        return {WANABEntry{"book1@quenrak.test", "Book One", {}, {}, {}, {}, {"1"}},
                WANABEntry{"book2@quenrak.test", "Book Two", {}, {}, {}, {}, {}}, noEmail};
    }
    QList<WANABEntry> searchContacts(const QString&, qint32, qint32, bool) override { return entries(); }
    QList<WANABEntry> searchContactsWithSearchKey(const QString&, qint32, qint32, qint32, bool) override {
        return entries();
    }
    QList<WANABEntry> allContacts(qint32, bool) override { return entries(); }
    void asyncSearchContacts(const QString&, qint32, qint32, bool, EntriesBlock callback) override {
        // Answers inside the call, on the caller's thread; asyncAllContacts is the one that moves
        // to another thread.
        callback(entries());
    }
    void asyncSearchContactsWithSearchKey(const QString&, qint32, qint32, qint32, bool,
                                          EntriesBlock callback) override {
        callback(entries());
    }
    void asyncAllContacts(qint32, bool, EntriesBlock callback) override {
        // The callback is copied into the thread, as the parameter is gone once this call returns.
        // The vector has no lock, so these calls must not overlap.
        threads_.emplace_back([callback] { callback(entries()); });
    }

private:
    std::vector<std::thread> threads_;
};

TEST_F(BridgeContactService, TheClassSideFindsTheServiceAndABookSetLaterReplacesTheFirst) {
    // A user object without a core user gives no service, not a new one.
    EXPECT_EQ(WANContactService::GetInstance(WANUser()), nullptr);
    EXPECT_EQ(WANContactService::GetInstance(WANUser(world.user)), service);
    WANContactService::Install();  // a second time adds nothing and keeps the service
    EXPECT_EQ(WANContactService::GetInstance(WANUser(world.user)), service);

    auto book = std::make_shared<ThreeEntryBook>();
    // The service was made while the other book was in place. That it answers with this one's
    // entries shows that it does not stay with the book it started with.
    WANContactService::setAddressBook(book);
    Heard heard;
    QList<WANContactItem> found;
    service->QueryContactsFromAddressBook(0, false, receiver.get(), [&](const QList<WANContactItem>& items) {
        found = items;
        heard.note();
    });
    ASSERT_TRUE(runQtUntil([&] { return heard.calls > 0; }));
    drainQt();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.offGui);
    QStringList emails;
    // In Qt a null QString equals "", so the list comparison alone would not tell them apart. A
    // null address is spelled out as "<null>", and the expected "" for the third entry then proves
    // an empty but non-null text.
    for (const auto& item : found) emails << (item.email().isNull() ? "<null>" : item.email());
    EXPECT_EQ(emails, (QStringList{"book1@quenrak.test", "book2@quenrak.test", ""}));

    // The adapter installed again answers empty once more.
    WANContactService::setAddressBook(std::make_shared<WANAddressBookImp>());
    Heard empty;
    service->QueryContactsFromAddressBook(0, false, receiver.get(), empty.items());
    ASSERT_TRUE(runQtUntil([&] { return empty.calls > 0; }));
    EXPECT_TRUE(empty.emails.isEmpty());
}

// Every operation of the core's address book reaches the installed book
// with its arguments, and its entries come back as the core's; an
// asynchronous answer reaches the core once, however often the book calls.
TEST(BridgeAddressBook, TheCoresBookAsksTheInstalledOneForEachOfItsSixOperations) {
    // Writes each call down as one line with its arguments in order, so a swapped or lost argument
    // changes the text. A bool prints as 1 or 0.
    struct Asking final : WANAddressBook {
        QStringList asked;
        QList<WANABEntry> one() const { return {WANABEntry{"a@quenrak.test", "A", {}, {}, {}, {}, {"1"}}}; }
        QList<WANABEntry> searchContacts(const QString& key, qint32 scope, qint32 prerequisite, bool flat) override {
            asked << QStringLiteral("search %1 %2 %3 %4").arg(key).arg(scope).arg(prerequisite).arg(flat);
            return one();
        }
        QList<WANABEntry> searchContactsWithSearchKey(const QString& key, qint32 option, qint32 scope,
                                                      qint32 prerequisite, bool flat) override {
            asked << QStringLiteral("searchKey %1 %2 %3 %4 %5").arg(key).arg(option).arg(scope).arg(prerequisite).arg(flat);
            return one();
        }
        QList<WANABEntry> allContacts(qint32 prerequisite, bool flat) override {
            asked << QStringLiteral("all %1 %2").arg(prerequisite).arg(flat);
            return one();
        }
        void asyncSearchContacts(const QString& key, qint32 scope, qint32 prerequisite, bool flat,
                                 EntriesBlock callback) override {
            asked << QStringLiteral("asyncSearch %1 %2 %3 %4").arg(key).arg(scope).arg(prerequisite).arg(flat);
            // Answers twice inside the one call, as the other two asynchronous methods do, so that
            // the check for a single answer has something to hold back.
            callback(one());
            callback(one());
        }
        void asyncSearchContactsWithSearchKey(const QString& key, qint32 option, qint32 scope, qint32 prerequisite,
                                              bool flat, EntriesBlock callback) override {
            asked << QStringLiteral("asyncSearchKey %1 %2 %3 %4 %5").arg(key).arg(option).arg(scope).arg(prerequisite).arg(flat);
            callback(one());
            callback(one());
        }
        void asyncAllContacts(qint32 prerequisite, bool flat, EntriesBlock callback) override {
            asked << QStringLiteral("asyncAll %1 %2").arg(prerequisite).arg(flat);
            callback(one());
            callback(one());
        }
    };
    // Hides the Heard of the surrounding namespace and stands on the core's side. The book answers
    // inside the call, so plain fields are enough and the counts can be read straight after.
    struct Heard final : zorvel_gen::AddressBookEntryCallback {
        int calls = 0;
        std::vector<std::string> emails;
        void call(const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>& entries) override {
            ++calls;
            for (const auto& entry : entries) emails.push_back(entry->email());
        }
    };
    auto book = std::make_shared<Asking>();
    bridge::contact::setAddressBook(book);
    // Reads the book from the holder the core uses, so the calls below go through the core's
    // interface and not straight to the Asking object.
    auto core = wan::PlatformImpHolder::sharedInstance()->address_book.load();
    ASSERT_TRUE(core);
    auto emailsOf = [](const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(entry->email());
        return out;
    };
    const std::vector<std::string> a{"a@quenrak.test"};
    EXPECT_EQ(emailsOf(core->searchContacts("li", 0xffff, 0, true)), a);
    // The numbers differ within the call, so 1 for the option, 2 for the scope and 3 for the
    // prerequisite cannot trade places unseen.
    EXPECT_EQ(emailsOf(core->searchContactsWithSearchKey("li", 1, 2, 3, false)), a);
    EXPECT_EQ(emailsOf(core->allContacts(4, true)), a);
    auto heard = std::make_shared<Heard>();
    core->asyncSearchContacts("wang", 5, 6, false, heard);
    core->asyncSearchContactsWithSearchKey("wang", 7, 8, 9, true, heard);
    core->asyncAllContacts(10, false, heard);
    // The book has called back six times by now, twice for each of the three queries.
    EXPECT_EQ(heard->calls, 3) << "each asynchronous query answered once";
    EXPECT_EQ(heard->emails, (std::vector<std::string>{"a@quenrak.test", "a@quenrak.test", "a@quenrak.test"}));
    // The list also fixes the order and the number of calls: 0xffff comes out as 65535, and each
    // query reached the book once.
    EXPECT_EQ(book->asked, (QStringList{"search li 65535 0 1", "searchKey li 1 2 3 0", "all 4 1",
                                        "asyncSearch wang 5 6 0", "asyncSearchKey wang 7 8 9 1", "asyncAll 10 0"}));
    // The holder is shared by the whole process, so the book is taken out before the next test.
    bridge::contact::setAddressBook(nullptr);
}

}  // namespace bridge_contact_service
