// The module's keyword searches against the local test service: the local
// list followed by the service's hits merged by address, the service's
// search alone for overlapping searches, and the search over the address
// book, the local contacts, the mail attendees and the service at once.
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attendee.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/platform/platform_imp_holder.h"
#include "gem/context.h"
#include "src/contact/item/simple_address_book_entry.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/module/contact_search_engine.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "tests/src/contact/contact_world.h"
#include "tests/src/contact/empty_address_book.h"
#include "tests/support/cost_monitor.h"

namespace {

using contacttest::ContactWorld;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
using synctest::kEmail;
using Contacts = wan::ContactModule::Contacts;

// Order and duplicates are kept, so a test that compares the result checks the ranking of the rows
// as well as which ones came.
std::vector<std::string> namesOf(const Contacts& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row->name());
    return names;
}

// An address book that answers every search with its entries.
class BookOf final : public quenrak::test::EmptyAddressBook {
public:
    explicit BookOf(std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> entries) : entries_(std::move(entries)) {}
    // Keyword, range and flag are ignored, and the whole list comes back whatever the caller asked
    // for. Cutting it to a limit is thus left to the code under test: twelve entries here become
    // ten reported rows in the limit test.
    std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> searchContacts(const std::string&, int32_t, int32_t,
                                                                              bool) override {
        ++searches;
        return entries_;
    }
    // The callback runs before this returns, on the caller's own thread.
    void asyncAllContacts(int32_t, bool, const std::shared_ptr<zorvel_gen::AddressBookEntryCallback>& callback) override {
        callback->call(entries_);
    }
    std::atomic<int> searches{0};

private:
    std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> entries_;
};

// A search thread that holds what is posted to it until the test lets a
// job go, in any order, onto a serial thread of its own: it lets a test
// choose which domain answers first.
class HeldThread final : public zorvel_gen::PlatformThread {
public:
    explicit HeldThread(std::shared_ptr<zorvel_gen::PlatformThread> real) : real_(std::move(real)) {}
    // A synchronous call goes straight to the real thread, since holding it would block the caller
    // until a release it may itself have to make.
    void DispatchSync(const std::function<void()>& task) override { real_->DispatchSync(task); }
    // The returned id is the job's position plus one, so the first job posted has id 1 and is let
    // go with release(0).
    int32_t DispatchAsync(const std::function<void()>& task) override {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.push_back(task);
        return static_cast<int32_t>(held_.size());
    }
    // Cancelling removes nothing, so the indexes of the other jobs stay as they were, and a
    // cancelled job still runs if it is released.
    void CancelTask(int32_t) override {}
    zorvel_gen::ThreadType type() override { return real_->type(); }
    std::string name() override { return real_->name(); }
    // Released jobs run on the real thread, so it is the one that can tell whether the current
    // code is on this thread.
    bool IsCurrentThread() override { return real_->IsCurrentThread(); }
    void set_value(const std::string& value, const std::string& key) override { real_->set_value(value, key); }
    void append_value(const std::string& value, const std::string& key) override {
        real_->append_value(value, key);
    }
    std::string value_for_key(const std::string& key) override { return real_->value_for_key(key); }

    // Counts all jobs posted so far, released ones included, because release leaves the list as it
    // is.
    size_t heldCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }
    // Runs one held job by its index in posting order. The job stays in the list, so releasing an
    // index twice runs it twice, and whatever it captured lives as long as this object. An index
    // out of range throws from at().
    void release(size_t index) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Copied under the lock, because a job posted meanwhile may make the vector move its
            // elements.
            job = held_.at(index);
        }
        // Posted after the lock is dropped, so a job that posts back to this thread can take the
        // mutex in DispatchAsync.
        real_->DispatchAsync(job);
    }

private:
    const std::shared_ptr<zorvel_gen::PlatformThread> real_;
    std::mutex mutex_;
    // Grows only at the end and is not shrunk, which keeps an index valid for the whole test.
    std::vector<std::function<void()>> held_;
};

// Makes "contact_search_thread" a held thread; every other thread as usual.
class HoldingSearchFactory final : public zorvel_gen::PlatformThreadFactory {
public:
    explicit HoldingSearchFactory(std::shared_ptr<zorvel_gen::PlatformThreadFactory> real) : real_(std::move(real)) {}
    std::shared_ptr<zorvel_gen::PlatformThread> CreateThread(const std::string& name,
                                                             zorvel_gen::ThreadType type) override {
        // The real thread is created in either case, as the held one needs it to run what is
        // released.
        auto thread = real_->CreateThread(name, type);
        if (name != "contact_search_thread") return thread;
        held = std::make_shared<HeldThread>(thread);
        return held;
    }
    bool IsMainThread() override { return real_->IsMainThread(); }
    std::shared_ptr<zorvel_gen::PlatformThread> current_thread() override { return real_->current_thread(); }

    // Null until a thread of the held name has been asked for; a second request for that name
    // would replace it.
    std::shared_ptr<HeldThread> held;

private:
    const std::shared_ptr<zorvel_gen::PlatformThreadFactory> real_;
};

// Members are built in the order declared: the world first, then the module, then the folder,
// which needs the world. The module comes from GetInstance and is shared between tests, while the
// contacts are added by each test.
class ContactSearchTest : public ::testing::Test {
protected:
    ContactWorld world{false};
    std::shared_ptr<wan::ContactModule> module = wan::ContactModule::GetInstance();
    // The local folder and the service's contacts use the same folder id, "9". The test with two
    // accounts builds a like folder by hand for its second account.
    std::shared_ptr<wan::Folder> personal = world.addContactFolder(100, "9", "ungrouped");

    // The address book sits in a holder shared by the whole process, so a book stored by one test
    // would answer the searches of the next. Doing this in the destructor also covers a test that
    // stops at a failed ASSERT.
    ~ContactSearchTest() override { wan::PlatformImpHolder::sharedInstance()->address_book.store(nullptr); }

    // The write is waited for, so the contact can be searched as soon as this returns, and the
    // references captured by the lambda stay valid while it runs. A failed ASSERT leaves just the
    // lambda; the test itself goes on.
    void addLocal(const std::string& name, const std::string& email) {
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto contact = std::make_shared<wan::MutableContact>(world.database);
            contact->setName(name);
            contact->setEmail(email);
            contact->setFolderRID(personal->rid());
            ASSERT_TRUE(contact->insertObject(c));
        });
    }
    // The contact goes into the test service's store and not into the local database, so a search
    // can find it only by asking the service.
    void addOnService(const std::string& name, const std::string& email) {
        world.store([&](quenrak::testservice::ContactStore& s, quenrak::testservice::ItemStore& items) {
            return s.put(items, kEmail, "9", {{"name", name}, {"email", email}, {"folderId", "9"}});
        });
    }
    // One "li" in each domain: the book, the local contacts, the attendees,
    // and on the service a contact and a directory member; the book's
    // address is also a second contact on the service.
    void seedEveryDomain() {
        // Stored before any search starts, so the address book's domain has something to answer
        // with.
        wan::PlatformImpHolder::sharedInstance()->address_book.store(std::make_shared<BookOf>(
            std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>{
                std::make_shared<wan::SimpleAddressBookEntry>("book@x", "li book")}));
        addLocal("li local", "local@x");
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto attendee = std::make_shared<wan::MutableAttendee>(world.database);
            attendee->setName("li guest");
            attendee->setEmail("guest@x");
            ASSERT_TRUE(attendee->insertObject(c));
        });
        addOnService("li remote", "remote@x");
        world.service().state().with([](quenrak::testservice::StateData& d) {
            d.directory.addMember(kEmail, "", "member@x", "li member");
            return 0;
        });
        // The same address from the book and the service is merged once.
        addOnService("li book again", "book@x");
    }
};

// Traced by address: the service's "li c" has the address of the local "li b", b@x, and takes its
// place. The merged list puts the service's hit first and then the local row left over, giving "li
// c", "li a".
TEST_F(ContactSearchTest, TheLocalListComesFirstThenTheMergeThenSuccess) {
    addLocal("li a", "a@x");
    addLocal("li b", "b@x");
    addOnService("li c", "b@x");
    std::vector<std::vector<std::string>> lists;
    std::atomic<int> ends{0};
    module->searchContacts(
        "li", 0xFF, {100, 104}, {}, 0, 50, true, world.account,
        [&](const Contacts& rows) {
            EXPECT_TRUE(wan::onMainThread());
            lists.push_back(namesOf(rows));
        },
        [&] { lists.push_back({"success"}), ++ends; }, [&](const wan::ErrorPtr& e) { ADD_FAILURE() << e->error_msg(); });
    ASSERT_TRUE(runMainUntil([&] { return ends > 0; }, std::chrono::seconds(30)));
    // Runs what is still queued for the main thread, so a callback too many would show up in the
    // comparison.
    drainMain();
    EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{"li a", "li b"}, {"li c", "li a"}, {"success"}}));
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact"), "2") << "hits are not stored";

    // A failed request: the local list, then the failure, once.
    world.service().script("api", "v1/items/search", quenrak::testservice::faults::resultCode(500, "broken"));
    // Emptied so that the count below covers the second search alone.
    lists.clear();
    std::vector<int64_t> failures;
    module->searchContacts("li", 0xFF, {100}, {}, 0, 50, true, world.account,
                           [&](const Contacts& rows) { lists.push_back(namesOf(rows)); }, [&] { ADD_FAILURE(); },
                           [&](const wan::ErrorPtr& e) { failures.push_back(e->error_code()); });
    ASSERT_TRUE(runMainUntil([&] { return !failures.empty(); }, std::chrono::seconds(30)));
    drainMain();
    // The one list is the local one: a failed request brings no merged list after it.
    EXPECT_EQ(lists.size(), 1u);
    EXPECT_EQ(failures, std::vector<int64_t>{300}) << "500 in the error's own codes";
}

TEST_F(ContactSearchTest, EverySearchOfTheLocalContactsReportsItsTimeOnce) {
    addLocal("li a", "a@x");
    auto holder = wan::PlatformImpHolder::sharedInstance();
    // The holder is shared by the whole process, so the monitor in place is kept and put back once
    // the searches are done.
    std::shared_ptr<zorvel_gen::AppMonitor> saved = holder->app_monitor;
    auto costs = std::make_shared<quenrak::test::CostMonitor>();
    holder->app_monitor = costs;
    int answers = 0;
    const auto answered = [&](const Contacts&) { ++answers; };
    // These two searches and the combined one below make the three equal entries expected at the
    // end, one for each.
    module->searchLocalContacts("li", 0xFF, {100}, 0, 0, true, world.account, answered, nullptr);
    module->searchLocalContactsWithCompareOption("li", 1, 0xFF, {100}, 0, 0, true, world.account, answered, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return answers == 2; }));
    std::atomic<int> ends{0};
    // No callback is given for the lists. Success and failure both count as the end, because the
    // time of the local half is what matters here, not the service's answer.
    module->searchContacts("li", 0xFF, {100}, {}, 0, 50, true, world.account, nullptr, [&] { ++ends; },
                           [&](const wan::ErrorPtr&) { ++ends; });
    ASSERT_TRUE(runMainUntil([&] { return ends > 0; }, std::chrono::seconds(30)));
    drainMain();
    holder->app_monitor = saved;
    EXPECT_EQ(costs->costs(), (std::vector<std::string>{"APP/SearchLocalMail", "APP/SearchLocalMail",
                                                      "APP/SearchLocalMail"}))
        << "the combined search's local half reports once, its service half only when searched alone";
}

// Both searches have the same keyword and differ in where they start, 0 and 1, with one row asked
// for each. If answers were matched to searches by keyword alone, one would get the other's row.
TEST_F(ContactSearchTest, OverlappingSearchesOfOneKeywordGetTheirOwnAnswers) {
    addOnService("li one", "1@x");
    addOnService("li two", "2@x");
    std::vector<std::string> first, second;
    std::atomic<int> ends{0};
    quenrak::testservice::FaultScript held = quenrak::testservice::faults::stall();
    // The stall has to hold for both requests, not just the first, or they would not be in flight
    // together.
    held.sticky = true;
    world.service().script("api", "v1/items/search", held);
    module->searchServiceContacts("li", {}, 0, 1, world.account,
                                  [&](const Contacts& rows) { first = namesOf(rows), ++ends; }, nullptr);
    module->searchServiceContacts("li", {}, 1, 1, world.account,
                                  [&](const Contacts& rows) { second = namesOf(rows), ++ends; }, nullptr);
    // The wait has a zero timeout and so acts as a poll. The main queue keeps running between
    // polls, which a blocking wait here would prevent.
    ASSERT_TRUE(runMainUntil([&] { return world.service().waitForInFlight("api", "v1/items/search", 2,
                                                                          std::chrono::milliseconds(0)); },
                             std::chrono::seconds(30)));
    // The script goes before the stalled requests are let go, so a request arriving after that is
    // answered normally.
    world.service().clearScripts("api", "v1/items/search");
    world.service().releaseStalled();
    // The answers may come in either order, as each callback writes to its own list.
    ASSERT_TRUE(runMainUntil([&] { return ends == 2; }, std::chrono::seconds(30)));
    drainMain();
    EXPECT_EQ(first, std::vector<std::string>{"li one"});
    EXPECT_EQ(second, std::vector<std::string>{"li two"});
}

TEST_F(ContactSearchTest, EveryDomainReportsOnceAndTheMergeFollowsTheBitOrder) {
    seedEveryDomain();

    std::vector<int32_t> domains;
    std::vector<std::vector<std::string>> finals;
    // The mask asks for every bit, yet four domains report: 1 the address book, 2 the local
    // contacts, 4 the attendees and 8 the service.
    module->searchContactsWithReq(
        "li", 0xFFFF, 0, true, false, world.account,
        [&](const std::string& keyword, int32_t domain, const Contacts&, const Contacts&) {
            EXPECT_EQ(keyword, "li");
            domains.push_back(domain);
        },
        [&](const std::string&, const Contacts& all) { finals.push_back(namesOf(all)); });
    ASSERT_TRUE(runMainUntil([&] { return !finals.empty(); }, std::chrono::seconds(30)));
    drainMain();
    // Sorted because the order in which the domains report is not what is checked here, only that
    // each does so once.
    std::sort(domains.begin(), domains.end());
    EXPECT_EQ(domains, (std::vector<int32_t>{1, 2, 4, 8}));
    ASSERT_EQ(finals.size(), 1u);
    // Six entries were seeded and five names remain: "li book again" has the address book@x, which
    // "li book" already holds.
    EXPECT_EQ(finals[0],
              (std::vector<std::string>{"li book", "li local", "li guest", "li remote", "li member"}));
}

TEST_F(ContactSearchTest, TheServiceAnsweringFirstIsMergedInBitOrderAndKeepsItsAddresses) {
    seedEveryDomain();
    // A module of this test's own, whose domain tasks wait for the test.
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    auto real = holder->thread_factory.load();
    auto holding = std::make_shared<HoldingSearchFactory>(real);
    // Swapped in just while the module is constructed, so its search thread is the held one and
    // threads created later come from the real factory again.
    holder->thread_factory = holding;
    // Built directly and not taken from GetInstance, because the shared module may already have
    // its search thread.
    auto held = std::make_shared<wan::ContactModule>(wan::SDKContext::sharedInstance());
    holder->thread_factory = real;
    // The releases below go through this pointer, so the test stops here if the constructor asked
    // for no search thread.
    ASSERT_TRUE(holding->held);

    // What one domain reported: found is what that domain added itself, merged is the list over
    // all domains that have answered so far.
    struct Report {
        int32_t domain;
        std::vector<std::string> found;
        std::vector<std::string> merged;
    };
    std::vector<Report> reports;
    std::vector<std::vector<std::string>> finals;
    held->searchContactsWithReq(
        "li", 0xFFFF, 0, true, false, world.account,
        [&](const std::string&, int32_t domain, const Contacts& found, const Contacts& merged) {
            reports.push_back({domain, namesOf(found), namesOf(merged)});
        },
        [&](const std::string&, const Contacts& all) { finals.push_back(namesOf(all)); });
    // One task per domain, posted in bit order: the last one asks the service.
    ASSERT_EQ(holding->held->heldCount(), 4u);
    // Index 3 is the fourth job, the service's, which thus answers while the three local ones are
    // still held.
    holding->held->release(3);
    ASSERT_TRUE(runMainUntil([&] { return !reports.empty(); }, std::chrono::seconds(30)));
    drainMain();
    ASSERT_EQ(reports.size(), 1u) << "no local domain has run yet";
    // Then the local domains, each once the one before has been merged.
    for (size_t job = 0; job < 3; ++job) {
        holding->held->release(job);
        // The service's report is already there, so after job 0 there must be two, after job 1
        // three and after job 2 four.
        ASSERT_TRUE(runMainUntil([&] { return reports.size() == job + 2; }, std::chrono::seconds(30)));
    }
    drainMain();

    std::vector<int32_t> domains;
    for (const auto& report : reports) domains.push_back(report.domain);
    EXPECT_EQ(domains, (std::vector<int32_t>{8, 1, 2, 4}));
    // The order of the service's own hits is taken as it came and reused in the expected lists
    // below; the sorted copy checks just which names are in it.
    const std::vector<std::string> remote = reports[0].found;
    EXPECT_EQ(reports[0].merged, remote);
    std::vector<std::string> sortedRemote = remote;
    std::sort(sortedRemote.begin(), sortedRemote.end());
    EXPECT_EQ(sortedRemote, (std::vector<std::string>{"li book again", "li member", "li remote"}));
    // The book's address came first from the service: the book adds nothing.
    EXPECT_TRUE(reports[1].found.empty());
    EXPECT_EQ(reports[2].found, std::vector<std::string>{"li local"});
    // Every merged list puts the lower domains first.
    std::vector<std::string> expected{"li local"};
    expected.insert(expected.end(), remote.begin(), remote.end());
    EXPECT_EQ(reports[2].merged, expected);
    // Domain 4 belongs between 2 and 8, so the guest goes in at position 1: "li local", "li
    // guest", then the service's three.
    expected.insert(expected.begin() + 1, "li guest");
    EXPECT_EQ(reports[3].merged, expected);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0], expected);
}

TEST_F(ContactSearchTest, ABookReachingTheLimitEndsTheSearchAfterItsDomain) {
    std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> entries;
    for (int n = 0; n < 12; ++n) {
        // The names are all alike but the addresses run from p0@x to p11@x, so merging by address
        // cannot be what shortens the list.
        entries.push_back(std::make_shared<wan::SimpleAddressBookEntry>("p" + std::to_string(n) + "@x", "li"));
    }
    wan::PlatformImpHolder::sharedInstance()->address_book.store(std::make_shared<BookOf>(entries));
    addLocal("li local", "local@x");
    std::vector<std::pair<int32_t, size_t>> reports;
    std::vector<size_t> finals;
    module->searchContactsWithDefaultReq(
        "li", false, false, world.account,
        [&](const std::string&, int32_t domain, const Contacts& found, const Contacts&) {
            reports.emplace_back(domain, found.size());
        },
        [&](const std::string&, const Contacts& all) { finals.push_back(all.size()); });
    // The final list may come while other domains are still at work, so its arrival alone does not
    // show that nothing follows it.
    ASSERT_TRUE(runMainUntil([&] { return !finals.empty(); }, std::chrono::seconds(30)));
    // Let the other domains answer: they find the limit reached.
    world.service().waitForInFlight("api", "v1/items/search", 0, std::chrono::seconds(5));
    quenrak::test::flushWrites(world.database);
    drainMain();
    // Ten of the twelve entries are reported for domain 1, and neither "li local" nor the service
    // gets a report of its own.
    EXPECT_EQ(reports, (std::vector<std::pair<int32_t, size_t>>{{1, 10}}));
    EXPECT_EQ(finals, std::vector<size_t>{10});

    // No domain asked: one empty final, at once.
    finals.clear();
    // The bit 0x10 lies outside the four domains 1, 2, 4 and 8, so there is nothing to search.
    module->searchContactsWithReq("li", 0x10, 0, true, false, world.account, nullptr,
                                  [&](const std::string&, const Contacts& all) { finals.push_back(all.size()); });
    // Checked without running the main queue, so the final callback must have been made before the
    // call returned.
    EXPECT_EQ(finals, std::vector<size_t>{0});
}

}  // namespace

namespace {

TEST_F(ContactSearchTest, RecipientHitsBecomeUnsavedContacts) {
    world.service().state().with([](quenrak::testservice::StateData& d) {
        auto person = quenrak::testservice::WebDirectoryStore::recipient("li@x", "Li", "d1");
        auto list = quenrak::testservice::WebDirectoryStore::recipient("list@x", "Li list", "");
        d.webDirectory.setRecipients(kEmail, {person, list});
        return 0;
    });
    Contacts found;
    bool done = false;
    module->searchContactsExCompatible("li", false, 10, world.account,
                                       [&](const Contacts& rows) { found = rows, done = true; },
                                       [&](const wan::ErrorPtr& e) { ADD_FAILURE() << e->error_msg(), done = true; });
    ASSERT_TRUE(runMainUntil([&] { return done; }, std::chrono::seconds(30)));
    std::map<std::string, int32_t> types;
    for (const auto& row : found) {
        // Keyed by address, so the check does not depend on the order of the hits.
        types[row->email()] = row->type();
        // A row id of 0 marks a contact that has not been inserted into the database.
        EXPECT_EQ(row->rid(), 0u);
    }
    EXPECT_EQ(types.size(), 2u);
    EXPECT_EQ(types["li@x"], 1) << "a person's hit is a contact of type 1";

    // Cancelled before the answer: no callback at all.
    auto handle = module->searchContactsEx("li", false, 10, world.account,
                                           [&](const wan::ContactModule::SearchHits&) { ADD_FAILURE(); },
                                           [&](const wan::ErrorPtr&) { ADD_FAILURE(); });
    // Called before the main queue runs again, so even an answer already waiting there must be
    // dropped.
    handle->cancel();
    drainMain();
    // Gives the request time to finish; the drain after it then runs anything a late answer has
    // posted to the main thread.
    world.service().waitForInFlight("webmail", "quenrak/openapi/recipient/getRecipientResolveData.txt", 0,
                                    std::chrono::seconds(5));
    drainMain();
}

}  // namespace

namespace {

// Each account's search reads its own database and goes out with its own
// token, whichever account searched first.
TEST_F(ContactSearchTest, TwoAccountsSearchTheirOwnContacts) {
    const std::string other = "bea@example.com";
    world.service().addAccount(other, "token-bea");
    auto second = world.world.module->SignIn(other);
    ASSERT_TRUE(second);
    wan::RPCClientFactory::sharedInstance()->get_client(other)->setToken("token-bea");
    auto secondDb = wan::SDKContext::sharedInstance()->GetContext(other);
    ASSERT_TRUE(secondDb);
    // addLocal writes to the first account's database, so the second account's rows are made here
    // by hand.
    secondDb->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto folder = std::make_shared<wan::MutableFolder>(secondDb);
        folder->setType(100);
        folder->setFolderID("9");
        folder->setName("ungrouped");
        // The folder is inserted before the contact is filled in, because the contact refers to it
        // by its row id.
        ASSERT_TRUE(folder->insertObject(c));
        auto contact = std::make_shared<wan::MutableContact>(secondDb);
        contact->setName("li bea local");
        contact->setEmail("bl@x");
        contact->setFolderRID(folder->rid());
        ASSERT_TRUE(contact->insertObject(c));
    });
    addLocal("li ada local", "al@x");
    addOnService("li ada remote", "ar@x");
    world.store([&](quenrak::testservice::ContactStore& s, quenrak::testservice::ItemStore& items) {
        // The second account needs folder "9" on the service too, as the contact put next names
        // it.
        items.addFolder(other, "9");
        return s.put(items, other, "9", {{"name", "li bea remote"}, {"email", "br@x"}, {"folderId", "9"}});
    });

    // Runs one search to its end and returns the last list received, which is the merged one
    // because the local list comes before it. The names are sorted, as their order is not the
    // point here.
    auto search = [&](const std::shared_ptr<wan::Account>& account) {
        std::vector<std::string> last;
        bool done = false;
        module->searchContacts("li", 0xFF, {100}, {}, 0, 50, false, account,
                               [&](const Contacts& rows) { last = namesOf(rows); }, [&] { done = true; },
                               [&](const wan::ErrorPtr& e) { ADD_FAILURE() << e->error_msg(), done = true; });
        // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns a
        // list.
        EXPECT_TRUE(runMainUntil([&] { return done; }, std::chrono::seconds(30)));
        std::sort(last.begin(), last.end());
        return last;
    };
    // One local and one remote name for each account: a search using the other's database or token
    // would show a "bea" name here or an "ada" name below.
    EXPECT_EQ(search(world.account), (std::vector<std::string>{"li ada local", "li ada remote"}));
    EXPECT_EQ(search(second), (std::vector<std::string>{"li bea local", "li bea remote"}));
    std::vector<std::string> tokens;
    for (const auto& r : world.service().requestsTo("api", "v1/items/search")) {
        // A request without a token counts as an empty string and so fails the comparison.
        tokens.push_back(r.param("accessToken").value_or(""));
    }
    // Also shows that each search sent exactly one request, in the order the searches were made.
    EXPECT_EQ(tokens, (std::vector<std::string>{synctest::kToken, "token-bea"}));
}

// The engines of the accounts hold nothing for the rest of the run: an
// account's database goes once its owners let it go (a signed-out
// account's file, connections and their threads are not kept).
TEST(ContactSearchEngines, AnEngineLeavesTheDatabaseToItsOwners) {
    // Made directly and not through the SDK's shared context, so this test holds the only owning
    // pointer until the engine is asked for.
    auto database = std::make_shared<gem::Context>();
    std::weak_ptr<gem::Context> watched = database;
    auto engine = wan::ContactSearchEngine::ForAccount("gone@example.com", database);
    // The same account and database give back the same engine, so it is kept between calls and may
    // outlive the test's own pointer to it.
    EXPECT_EQ(wan::ContactSearchEngine::ForAccount("gone@example.com", database), engine);

    // Both of the test's pointers must go first. An owning pointer left in a kept engine would
    // then be the one thing keeping the database alive, and the weak pointer would not expire.
    engine.reset();
    database.reset();
    EXPECT_TRUE(watched.expired()) << "the engines still hold the database";
}

}  // namespace
