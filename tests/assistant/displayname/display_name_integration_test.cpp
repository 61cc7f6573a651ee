// Display names of a signed-in account against the local test service, on
// a wall clock the test moves: the placeholder at once and the server's
// name later on "main" (stored in CompanyName, then answered from memory),
// contacts before the service, refresh durations of contacts and of a
// failed server lookup, accounts of another protocol, the module's flush
// on "contactChanged", batches in input order, and cancels.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "company_name.h"
#include "assistant/displayname/display_name_module.h"
#include "assistant/displayname/display_name_sources.h"
#include "driver/util/clock.h"
#include "src/contact/module/contact_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "assistant/displayname/web_display_names.h"
#include "tests/assistant/displayname/personal_contacts.h"
#include "web_container/handlers/get_display_name_handler.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

const std::string kOwner = "owner@quenrak.example";
const std::string kColleague = "colleague@quenrak.example";
constexpr const char* kLookupPath = "v1/user/displaynamebyemail";

// The answers of one single lookup, with whether each later one ran on "main".
struct Answers {
    std::mutex mutex;
    std::vector<std::string> names;
    bool laterOnMain = true;

    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return names.size();
    }
};

std::shared_ptr<zorvel_gen::MatchDisplayNameCallback> recorder(const std::shared_ptr<Answers>& answers) {
    return std::make_shared<
        wan::_cbwrapper<zorvel_gen::MatchDisplayNameCallback, void, const std::string&, const std::string&>>(
        [answers](const std::string&, const std::string& name) {
            std::lock_guard<std::mutex> lock(answers->mutex);
            if (!answers->names.empty() && !wan::onMainThread()) answers->laterOnMain = false;
            answers->names.push_back(name);
        });
}

// The class id of the directory's CompanyName rows.
constexpr uint32_t kCompanyNameClass = 32;

class DisplayNameTest : public ::testing::Test {
protected:
    DisplayNameTest() {
        zorvel_gen::DisplayNameService::Install();
        world.Start();
        world.seed(kOwner);
        account = world.signIn(kOwner);
        module = std::dynamic_pointer_cast<wan::DisplayNameModule>(zorvel_gen::DisplayNameModule::GetInstance());
        // The company directory's table, made and registered as the
        // directory's set-up does.
        database = wan::SDKContext::sharedInstance()->GetContext(kOwner);
        EXPECT_TRUE(database);
        if (database) {
            wan::CompanyName::registerClass(database);
            database->executeReadWriteAndWait([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                EXPECT_TRUE(wan::CompanyName::setupTable(database, c));
            });
        }
        const int64_t base = wan::NowMillis();
        const auto started = std::chrono::steady_clock::now();
        wan::SetNowMillisSource([this, base, started] {
            const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
            return base + real + offsetSeconds.load() * 1000;
        });
        // A resolver's thread may still be inside a search as the test
        // ends: the search holds the book it reads, not the test.
        wan::DisplayNameContactSeam::SetSearch([book = book](const std::string& address,
                                                             const std::shared_ptr<wan::Account>&,
                                                             wan::DisplayNameContactSeam::Found found,
                                                             wan::DisplayNameContactSeam::Failed) {
            std::vector<wan::ContactDisplayName> hits;
            {
                std::lock_guard<std::mutex> lock(book->mutex);
                ++book->searches[address];
                if (auto it = book->contacts.find(address); it != book->contacts.end()) hits.push_back(it->second);
            }
            found(hits);
        });
    }

    ~DisplayNameTest() override {
        if (module) module->cancelAllMatchOperation();
        drainMain();
        wan::DisplayNameContactSeam::SetSearch(nullptr);
        wan::SetNowMillisSource(nullptr);
    }

    void serverKnows(const std::string& address, const std::string& name) {
        world.service.state().with([&](quenrak::testservice::StateData& d) {
            d.auth.displayNames[address] = name;
            return 0;
        });
    }
    void contactKnows(const std::string& address, const std::string& displayName, const std::string& name = "") {
        std::lock_guard<std::mutex> lock(book->mutex);
        book->contacts[address] = {displayName, name};
    }
    int searchesFor(const std::string& address) {
        std::lock_guard<std::mutex> lock(book->mutex);
        return book->searches[address];
    }
    size_t lookups() { return world.service.requestsTo("api", kLookupPath).size(); }

    // Both answers of one lookup.
    std::shared_ptr<Answers> lookUp(const std::string& address, const std::string& placeholder, int32_t mask = 255,
                                    std::shared_ptr<wan::Account> who = nullptr) {
        auto answers = std::make_shared<Answers>();
        module->matchDisplayName(address, placeholder, mask, who ? who : account, recorder(answers));
        EXPECT_TRUE(runMainUntil([&] { return answers->count() >= 2; })) << "no second answer for " << address;
        drainMain();
        EXPECT_EQ(answers->count(), 2u);
        return answers;
    }

    std::string storedName(const std::string& address) {
        std::string name = "<none>";
        flushWrites(database);
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = c->query("SELECT name FROM CompanyName WHERE email = ?");
            query->bind(address);
            if (query->next()) name = query->stringValueAtIndex(0);
        });
        return name;
    }

    uint64_t storedRid(const std::string& address) {
        uint64_t rid = 0;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = c->query("SELECT rid FROM CompanyName WHERE email = ?");
            query->bind(address);
            if (query->next()) rid = static_cast<uint64_t>(query->int64ValueAtIndex(0));
        });
        return rid;
    }

    std::shared_ptr<wan::MutableAccount> otherAccount(const std::string& userID, int32_t protocol) {
        auto other = std::make_shared<wan::MutableAccount>();
        other->setUserID(userID);
        other->setEmail(kOwner);
        other->setEmailProtocolType(protocol);
        return other;
    }

    AccountWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<wan::DisplayNameModule> module;
    std::shared_ptr<gem::Context> database;
    std::atomic<int64_t> offsetSeconds{0};
    struct ContactBook {
        std::mutex mutex;
        std::unordered_map<std::string, wan::ContactDisplayName> contacts;
        std::unordered_map<std::string, int> searches;
    };
    const std::shared_ptr<ContactBook> book = std::make_shared<ContactBook>();
};

TEST_F(DisplayNameTest, ServerNameComesLaterOnMainIsStoredAndThenAnsweredFromMemory) {
    ASSERT_TRUE(module);
    serverKnows(kColleague, "Colleague From Server");
    auto answers = lookUp(kColleague, "Written Name");
    EXPECT_EQ(answers->names, (std::vector<std::string>{"Written Name", "Colleague From Server"}));
    EXPECT_TRUE(answers->laterOnMain);
    EXPECT_EQ(lookups(), 1u);
    EXPECT_EQ(storedName(kColleague), "Colleague From Server");
    // The row's id came from the context's counter for the directory's
    // table, so a row the directory stores next is not given it again.
    const uint64_t next = database->nextRID(kCompanyNameClass);
    EXPECT_NE(storedRid(kColleague), 0u);
    EXPECT_GT(next, storedRid(kColleague));
    EXPECT_EQ(module->displayNameFromMemoryCache(kColleague, "Written Name", 255, account), "Colleague From Server");
    // Within the day the service is not asked again.
    EXPECT_EQ(lookUp(kColleague, "")->names.back(), "Colleague From Server");
    EXPECT_EQ(lookups(), 1u);

    // Without a placeholder the address stands in for an unknown name.
    EXPECT_EQ(lookUp("nobody@quenrak.example", "")->names,
              (std::vector<std::string>{"nobody@quenrak.example", "nobody@quenrak.example"}));
}

TEST_F(DisplayNameTest, AnAddressTheServiceNamesWithNothingIsStoredWithEmptyPinyin) {
    ASSERT_TRUE(module);
    serverKnows("blank@quenrak.example", "");
    lookUp("blank@quenrak.example", "p");
    flushWrites(database);
    std::vector<std::string> stored;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = c->query("SELECT quote(name), quote(pinYinName), quote(jianPinName) FROM CompanyName WHERE email = ?");
        query->bind(std::string("blank@quenrak.example"));
        if (query->next()) {
            for (int i = 0; i < 3; ++i) stored.push_back(query->stringValueAtIndex(i));
        }
    });
    EXPECT_EQ(stored, (std::vector<std::string>{"''", "''", "''"}));
}

TEST_F(DisplayNameTest, ContactNameWinsAndIsSearchedAgainOnlyAfterAnHour) {
    ASSERT_TRUE(module);
    serverKnows(kColleague, "Colleague From Server");
    contactKnows(kColleague, "Colleague In Contacts");
    contactKnows("plain@quenrak.example", "", "Plain Name");
    EXPECT_EQ(lookUp(kColleague, "p")->names.back(), "Colleague In Contacts");
    EXPECT_EQ(lookUp("plain@quenrak.example", "p")->names.back(), "Plain Name");
    EXPECT_EQ(lookups(), 0u);
    EXPECT_EQ(searchesFor(kColleague), 1);

    // Short of the limit by ten seconds, as the test's clock runs on in
    // real time too.
    offsetSeconds += 3590;
    lookUp(kColleague, "p");
    EXPECT_EQ(searchesFor(kColleague), 1);
    offsetSeconds += 10;
    lookUp(kColleague, "p");
    EXPECT_EQ(searchesFor(kColleague), 2);

    // A search that found nothing is repeated by the next lookup.
    lookUp("stranger@quenrak.example", "p", 2);
    lookUp("stranger@quenrak.example", "p", 2);
    EXPECT_EQ(searchesFor("stranger@quenrak.example"), 2);
}

// Without a stand-in the resolver asks the contact module's own search of
// the stored personal contacts: the address compared in lower case, the
// display name before the name, and the service only for an address no
// contact has. Before the contact kit loads its module the contacts are
// skipped, not waited for.
TEST_F(DisplayNameTest, StoredPersonalContactsAreFoundThroughTheContactModule) {
    ASSERT_TRUE(module);
    ASSERT_TRUE(database);
    wan::DisplayNameContactSeam::SetSearch(nullptr);
    serverKnows("early@quenrak.example", "Early From Server");
    EXPECT_EQ(lookUp("early@quenrak.example", "p", 6)->names.back(), "Early From Server");

    wan::ContactModule::Load(world.root().get());
    ASSERT_TRUE(wan::ContactModule::GetInstance());
    quenrak::test::PersonalContacts contacts(database);
    contacts.add("Mixed.Case@Quenrak.Example", "Mixed In Contacts", "mixed name");
    contacts.add("plain@quenrak.example", "", "Plain Name");
    contacts.add("nameless@quenrak.example", "", "");
    const struct {
        std::string address;
        std::string expected;
        size_t serverLookups;  // added by this lookup
    } cases[] = {
        {"mixed.case@quenrak.example", "Mixed In Contacts", 0},
        {"Mixed.Case@Quenrak.Example", "Mixed In Contacts", 0},
        {"plain@quenrak.example", "Plain Name", 0},
        {"nameless@quenrak.example", "Nameless From Server", 1},
        {"stranger@quenrak.example", "Stranger From Server", 1},
    };
    serverKnows("plain@quenrak.example", "Plain From Server");
    serverKnows("nameless@quenrak.example", "Nameless From Server");
    serverKnows("stranger@quenrak.example", "Stranger From Server");
    for (const auto& c : cases) {
        const size_t before = lookups();
        auto answers = lookUp(c.address, "p", 6);
        EXPECT_EQ(answers->names.back(), c.expected) << c.address;
        EXPECT_TRUE(answers->laterOnMain) << c.address;
        EXPECT_EQ(lookups() - before, c.serverLookups) << c.address;
        if (c.serverLookups == 0) {
            EXPECT_EQ(module->displayNameFromMemoryCache(c.address, "p", 6, account), c.expected) << c.address;
        }
    }
}

TEST_F(DisplayNameTest, FailedServerLookupIsNotRepeatedWithinADay) {
    ASSERT_TRUE(module);
    serverKnows(kColleague, "Colleague From Server");
    world.service.script("api", kLookupPath, faults::status(500));
    EXPECT_EQ(lookUp(kColleague, "Written Name")->names.back(), "Written Name");
    const size_t asked = lookups();
    EXPECT_GE(asked, 1u);
    world.service.clearScripts("api", kLookupPath);

    // Short of the limit by ten seconds, as the test's clock runs on in
    // real time too.
    offsetSeconds += 86390;
    EXPECT_EQ(lookUp(kColleague, "Written Name")->names.back(), "Written Name");
    EXPECT_EQ(lookups(), asked);
    offsetSeconds += 10;
    // A day on, the access token has expired too: the lookup may be sent
    // again after the token's refresh.
    EXPECT_EQ(lookUp(kColleague, "Written Name")->names.back(), "Colleague From Server");
    EXPECT_GT(lookups(), asked);
}

TEST_F(DisplayNameTest, AccountOfAnotherProtocolNeverAsksTheServer) {
    ASSERT_TRUE(module);
    serverKnows(kColleague, "Colleague From Server");
    EXPECT_EQ(lookUp(kColleague, "Written Name", 255, otherAccount("imap-user", 1))->names.back(), "Written Name");
    EXPECT_EQ(lookups(), 0u);
}

TEST_F(DisplayNameTest, MaskZeroAnswersThePlaceholderTwiceAndAnEmptyAddressOnce) {
    ASSERT_TRUE(module);
    EXPECT_EQ(lookUp(kColleague, "Written Name", 0)->names,
              (std::vector<std::string>{"Written Name", "Written Name"}));
    auto answers = std::make_shared<Answers>();
    EXPECT_EQ(module->matchDisplayName("", "Nobody", 255, account, recorder(answers)), nullptr);
    drainMain();
    EXPECT_EQ(answers->names, (std::vector<std::string>{"Nobody"}));
    EXPECT_EQ(searchesFor(kColleague), 0);
}

TEST_F(DisplayNameTest, ContactChangeClearsTheAddressesInEveryResolver) {
    ASSERT_TRUE(module);
    const std::string a = "a@quenrak.example";
    const std::string b = "b@quenrak.example";
    contactKnows(a, "A");
    contactKnows(b, "B");
    auto second = otherAccount("second-user", 0);
    for (const auto& who : {std::shared_ptr<wan::Account>(account), std::shared_ptr<wan::Account>(second)}) {
        lookUp(a, "", 2, who);
        lookUp(b, "", 2, who);
    }
    EXPECT_EQ(module->handlers().size(), 2u);
    contactKnows(a, "A renamed");
    wan::NotificationCenter::defaultCenter()->postNotification(
        "contactChanged", json11::Json::object{{"data", json11::Json::array{json11::Json::object{{"email", a}},
                                                                           json11::Json::object{{"email", b}}}}});
    EXPECT_EQ(module->displayNameFromMemoryCache(a, "", 2, second), a);
    EXPECT_EQ(module->displayNameFromMemoryCache(b, "", 2, account), b);
    EXPECT_EQ(lookUp(a, "", 2, second)->names.back(), "A renamed");
    EXPECT_EQ(searchesFor(a), 3);
}

// A sign-out ends the names the account's resolvers cached: the next
// session asks its sources again, while another account keeps its own.
TEST_F(DisplayNameTest, SigningOutCancelsTheAccountsLookupsAndKeepsItsNames) {
    ASSERT_TRUE(module);
    const std::string bob = "bob@quenrak.example";
    contactKnows(bob, "Bob");
    auto second = otherAccount("second-user", 0);
    lookUp(bob, "", 2, account);
    lookUp(bob, "", 2, second);
    ASSERT_EQ(module->displayNameFromMemoryCache(bob, "", 2, account), "Bob");
    const int searched = searchesFor(bob);
    // A lookup whose question to the service is out as the user signs out.
    serverKnows(kColleague, "Colleague From Server");
    world.service.script("api", kLookupPath, faults::delay(std::chrono::milliseconds(300)));
    const size_t before = lookups();
    auto pending = std::make_shared<Answers>();
    ASSERT_TRUE(module->matchDisplayName(kColleague, "Written Name", 4, account, recorder(pending)));
    ASSERT_TRUE(runMainUntil([&] { return lookups() > before; }));

    // The shell's Sign Out: the account module's logout, whose observers
    // hear of it once the account's queues have stopped.
    std::atomic<bool> out{false};
    world.module()->logout(account, true, [&out] { out = true; }, [&out](const auto&) { out = true; });
    ASSERT_TRUE(runMainUntil([&out] { return out.load(); }));
    EXPECT_FALSE(runMainUntil([&] { return pending->count() > 1; }, std::chrono::milliseconds(600)));
    drainMain();
    EXPECT_EQ(pending->names, (std::vector<std::string>{"Written Name"}));
    EXPECT_EQ(module->displayNameFromMemoryCache(bob, "bob", 2, account), "Bob");
    EXPECT_EQ(module->displayNameFromMemoryCache(bob, "", 2, second), "Bob");
    contactKnows(bob, "Bob Again");
    EXPECT_EQ(lookUp(bob, "", 2, account)->names.back(), "Bob");
    EXPECT_EQ(searchesFor(bob), searched) << "the name is still fresh";
}

// The answers of one batch.
struct BatchAnswers {
    std::mutex mutex;
    std::vector<zorvel_gen::DisplayNameMaps> calls;
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
};

std::shared_ptr<zorvel_gen::MatchDisplayNamesCallback> batchRecorder(const std::shared_ptr<BatchAnswers>& answers) {
    return std::make_shared<wan::_cbwrapper<zorvel_gen::MatchDisplayNamesCallback, void, const zorvel_gen::DisplayNameMaps&>>(
        [answers](const zorvel_gen::DisplayNameMaps& names) {
            std::lock_guard<std::mutex> lock(answers->mutex);
            answers->calls.push_back(names);
        });
}

TEST_F(DisplayNameTest, BatchesAnswerOnceAtOnceAndOnceAtTheEndInInputOrder) {
    ASSERT_TRUE(module);
    for (size_t size : {size_t{0}, size_t{3}, size_t{200}}) {
        zorvel_gen::DisplayNameMaps input;
        for (size_t i = 0; i < size; ++i) {
            const std::string address = "member" + std::to_string(size) + "-" + std::to_string(i) + "@quenrak.example";
            contactKnows(address, "Member " + std::to_string(i));
            input.push_back({{address, "p" + std::to_string(i)}});
        }
        auto answers = std::make_shared<BatchAnswers>();
        ASSERT_TRUE(module->matchDisplayNames(input, 255, account, batchRecorder(answers)));
        ASSERT_EQ(answers->count(), 1u);
        if (size > 0) {
            EXPECT_TRUE(runMainUntil([&] { return answers->count() >= 2; })) << size;
        }
        drainMain();
        ASSERT_EQ(answers->count(), size == 0 ? 1u : 2u) << size;
        for (size_t i = 0; i < size; ++i) {
            const auto& [address, placeholder] = *input[i].begin();
            EXPECT_EQ(answers->calls[0][i].at(address), placeholder);
            EXPECT_EQ(answers->calls[1][i].at(address), "Member " + std::to_string(i));
        }
    }
}

// Expiring and clearing reach every address the resolver holds, however
// many: after each step, exactly the addresses it dropped from the contacts
// cache are searched again by a batch of all of them, and the memory-cache
// answer of a dropped address is the placeholder until then.
TEST_F(DisplayNameTest, ExpiringAndClearingDropExactlyTheirAddressesFromTheContactsCache) {
    ASSERT_TRUE(module);
    constexpr size_t kCount = 300;
    std::vector<std::string> all;
    zorvel_gen::DisplayNameMaps input;
    for (size_t i = 0; i < kCount; ++i) {
        all.push_back("held" + std::to_string(i) + "@quenrak.example");
        contactKnows(all.back(), "Held " + std::to_string(i));
        input.push_back({{all.back(), "p"}});
    }
    const std::vector<std::string> firstHalf(all.begin(), all.begin() + kCount / 2);
    auto resolveAll = [&] {
        auto answers = std::make_shared<BatchAnswers>();
        module->matchDisplayNames(input, 2, account, batchRecorder(answers));
        EXPECT_TRUE(runMainUntil([&] { return answers->count() >= 2; }));
        drainMain();
    };
    resolveAll();
    const struct {
        const char* step;
        std::function<void()> drop;
        size_t dropped;  // the first this many addresses
    } cases[] = {
        {"setExpired(6)", [&] { module->setExpired(6, account); }, 0},
        {"setExpired(4)", [&] { module->setExpired(4, account); }, 0},
        {"clearCache(kind 6)", [&] { module->clearCache(firstHalf, 6, account); }, 0},
        {"clearCache(first half, kind 2)", [&] { module->clearCache(firstHalf, 2, account); }, kCount / 2},
        {"setExpired(2)", [&] { module->setExpired(2, account); }, kCount},
    };
    for (const auto& c : cases) {
        std::vector<int> before;
        for (const auto& address : all) before.push_back(searchesFor(address));
        c.drop();
        for (size_t i = 0; i < kCount; ++i) {
            const std::string expected = i < c.dropped ? "p" : "Held " + std::to_string(i);
            ASSERT_EQ(module->displayNameFromMemoryCache(all[i], "p", 2, account), expected) << c.step << " " << i;
        }
        resolveAll();
        for (size_t i = 0; i < kCount; ++i) {
            ASSERT_EQ(searchesFor(all[i]) - before[i], i < c.dropped ? 1 : 0) << c.step << " " << all[i];
        }
    }
}

TEST_F(DisplayNameTest, ALookupWhileTheServiceIsAskedForItsAddressGetsThatAnswer) {
    ASSERT_TRUE(module);
    // A reading view asks first; a second view of the same mail (a batch,
    // as an invitation card asks) comes while the service's answer is on
    // its way, with the first view still waiting or already closed.
    struct Case {
        std::string address;
        bool firstGone;
    };
    const std::vector<Case> cases = {{"early@quenrak.example", false}, {"closed@quenrak.example", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        serverKnows(c.address, "Name Of " + c.address);
        world.service.script("api", kLookupPath, faults::delay(std::chrono::milliseconds(300)));
        const size_t before = lookups();
        auto first = std::make_shared<Answers>();
        auto firstHandle = module->matchDisplayName(c.address, "first", 255, account, recorder(first));
        ASSERT_TRUE(firstHandle);
        // The question is out before the second view asks.
        ASSERT_TRUE(runMainUntil([&] { return lookups() > before; }));
        if (c.firstGone) firstHandle->cancel();
        auto second = std::make_shared<BatchAnswers>();
        module->matchDisplayNames({{{c.address, "second"}}}, 255, account, batchRecorder(second));
        EXPECT_TRUE(runMainUntil([&] { return second->count() >= 2; }));
        drainMain();
        ASSERT_EQ(second->count(), 2u);
        EXPECT_EQ(second->calls.back().at(0).at(c.address), "Name Of " + c.address);
        if (!c.firstGone) {
            EXPECT_TRUE(runMainUntil([&] { return first->count() >= 2; }));
            EXPECT_EQ(first->names.back(), "Name Of " + c.address);
        } else {
            EXPECT_EQ(first->names, (std::vector<std::string>{"first"}));
        }
        // One question for both views.
        EXPECT_EQ(lookups(), before + 1);
        EXPECT_EQ(module->displayNameFromMemoryCache(c.address, "", 255, account), "Name Of " + c.address);
    }
}

TEST_F(DisplayNameTest, CancelledLookupsGiveOnlyTheImmediateAnswer) {
    ASSERT_TRUE(module);
    serverKnows(kColleague, "Colleague From Server");
    // Later answers reach "main" only when the test runs it, so both
    // handles are cancelled before any could be given.
    auto answers = std::make_shared<Answers>();
    auto batch = std::make_shared<BatchAnswers>();
    auto single = module->matchDisplayName(kColleague, "Written Name", 255, account, recorder(answers));
    auto several = module->matchDisplayNames({{{kColleague, "p"}}, {{"x@quenrak.example", "q"}}}, 255, account,
                                             batchRecorder(batch));
    ASSERT_TRUE(single && several);
    single->cancel();
    several->cancel();
    drainMain();
    flushWrites(database);
    drainMain();
    EXPECT_EQ(answers->names, (std::vector<std::string>{"Written Name"}));
    EXPECT_EQ(batch->count(), 1u);
}

// What a page heard from the display-name handler.
struct PageAnswers {
    std::mutex mutex;
    std::vector<std::string> texts;
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return texts.size();
    }
};

wan::AjaxAnswer pageRecorder(const std::shared_ptr<PageAnswers>& answers) {
    return [answers](const json11::Json& answer) {
        std::lock_guard<std::mutex> lock(answers->mutex);
        answers->texts.push_back(answer.dump());
    };
}

TEST_F(DisplayNameTest, WebPageHearsThePlaceholderThenTheServerNameFromOneResolver) {
    ASSERT_TRUE(module);
    serverKnows(kColleague, "Colleague From Server");
    auto handler = std::make_shared<wan::GetDisplayNameHandler>(account);
    auto first = std::make_shared<PageAnswers>();
    handler->InterpectAjax("getDisplayName", json11::Json::object{{"email", kColleague}, {"placeholderName", "P"}},
                           pageRecorder(first));
    ASSERT_TRUE(runMainUntil([&] { return first->count() >= 2; }));
    drainMain();
    EXPECT_EQ(first->texts, (std::vector<std::string>{
                                json11::Json(json11::Json::object{{kColleague, "P"}, {"resultCode", "success"}}).dump(),
                                json11::Json(json11::Json::object{{kColleague, "Colleague From Server"},
                                                                  {"resultCode", "success"}})
                                    .dump()}));

    // A hundred requests for another address: one resolver, one lookup.
    const std::string other = "other@quenrak.example";
    serverKnows(other, "Other From Server");
    std::vector<std::shared_ptr<PageAnswers>> pages;
    for (int i = 0; i < 100; ++i) {
        pages.push_back(std::make_shared<PageAnswers>());
        handler->InterpectAjax("getDisplayName", json11::Json::object{{"email", other}, {"placeholderName", "O"}},
                               pageRecorder(pages.back()));
    }
    EXPECT_TRUE(runMainUntil([&] { return pages.front()->count() >= 2; }));
    drainMain();
    flushWrites(database);
    drainMain();
    EXPECT_EQ(module->webDisplayNames()->resolverCount(), 1u);
    // One for each address.
    EXPECT_EQ(lookups(), 2u);
    // The module's own resolvers were not used by the page.
    EXPECT_TRUE(module->handlers().empty());
}

TEST_F(DisplayNameTest, WebRequestWithoutBothMembersIsRefused) {
    const std::string refusal = json11::Json(json11::Json::object{{"resultCode", "false"}}).dump();
    struct Case {
        json11::Json params;
        std::string firstAnswer;
    };
    const std::vector<Case> cases = {
        {json11::Json::object{{"email", "x@quenrak.example"}}, refusal},
        {json11::Json::object{{"placeholderName", "P"}}, refusal},
        {json11::Json::object{{"email", "x@quenrak.example"}, {"placeholderName", nullptr}}, refusal},
        {json11::Json::object{{"email", "x@quenrak.example"}, {"placeholderName", ""}},
         json11::Json(json11::Json::object{{"x@quenrak.example", "x@quenrak.example"}, {"resultCode", "success"}})
             .dump()},
        // A number counts as present and reads as the empty text.
        {json11::Json::object{{"email", 7}, {"placeholderName", "P"}},
         json11::Json(json11::Json::object{{"", "P"}, {"resultCode", "success"}}).dump()},
    };
    auto handler = std::make_shared<wan::GetDisplayNameHandler>(account);
    for (const auto& c : cases) {
        auto page = std::make_shared<PageAnswers>();
        handler->InterpectAjax("getDisplayName", c.params, pageRecorder(page));
        EXPECT_TRUE(runMainUntil([&] { return page->count() >= 1; })) << c.params.dump();
        drainMain();
        ASSERT_GE(page->count(), 1u) << c.params.dump();
        EXPECT_EQ(page->texts.front(), c.firstAnswer) << c.params.dump();
    }
}

}  // namespace
