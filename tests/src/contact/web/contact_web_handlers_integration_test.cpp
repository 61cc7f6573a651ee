// The contacts kit's handlers in the web pages' request table, over a
// signed-in account and the local test service: the job card stored, then
// fetched; a personal contact loaded by item id or address with its blocked
// flag; the system address book as page items.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "company_contact.h"
#include "contact.h"
#include "driver/event/notification_center.h"
#include "driver/platform/platform_imp_holder.h"
#include "src/contact/item/simple_address_book_entry.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/service/contact_service.h"
#include "src/contact/web/contact_web_handlers.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/root/mail_root.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/src/contact/contact_world.h"
#include "web_container/handler/ajax_handler_factory.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/module/contact_lookup.h"
#include "presenters/search/search_module.h"
#include "tests/src/contact/empty_address_book.h"

namespace {

using contacttest::ContactWorld;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
using synctest::kEmail;
namespace testservice = quenrak::testservice;

// What one request's answer function was called with, and where.
struct WebAnswers {
    // One call of an answer function: the JSON it was given and whether that call ran on the main
    // thread. Handlers may answer more than once, so calls are kept in the order they came.
    struct One {
        json11::Json value;
        bool onMain = false;
    };
    // The returned function keeps a bare pointer to this object, so a WebAnswers has to outlive
    // the calls a handler may still make. That is why the tests wait for the answer and drain the
    // main thread before the object leaves its scope.
    wan::AjaxAnswer fn() {
        return [this](const json11::Json& value) {
            // A handler may answer from another thread while the test polls count(), so the list
            // is changed only under the lock.
            std::lock_guard<std::mutex> lock(mutex);
            all.push_back({value, wan::onMainThread()});
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return all.size();
    }
    // Runs the main loop until at least n answers have come, and gives false when 30 seconds pass
    // first. More than n also satisfies it, so a test that wants exactly n drains the main thread
    // afterwards and checks count().
    bool waitFor(size_t n) {
        return runMainUntil([&] { return count() >= n; }, std::chrono::seconds(30));
    }
    std::mutex mutex;
    std::vector<One> all;
};

// A system address book of fixed people that records how it was asked.
class WebFixedBook final : public quenrak::test::EmptyAddressBook {
public:
    // Gives the whole list whatever is searched for; the keyword and the limits are ignored and
    // the call is not recorded in asked.
    std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> searchContacts(const std::string&, int32_t, int32_t,
                                                                              bool) override {
        return entries;
    }
    // Answers inside the call, on the caller's thread, so a handler using this book gets its
    // entries before asyncAllContacts returns.
    void asyncAllContacts(int32_t prerequisite, bool flat,
                          const std::shared_ptr<zorvel_gen::AddressBookEntryCallback>& callback) override {
        // One text for each request makes the order and the arguments comparable at once:
        // prerequisite 1 with flat false is recorded as "1/whole", prerequisite 0 with flat true
        // as "0/flat".
        asked.push_back(std::to_string(prerequisite) + "/" + (flat ? "flat" : "whole"));
        callback->call(entries);
    }
    std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> entries;
    std::vector<std::string> asked;
};

// Gives each test a world of its own and a request table built for that world's account. Tests
// store rows or service data first, then send a request through ask() or straight to a handler,
// and compare the JSON that comes back.
class ContactWebHandlersTest : public ::testing::Test {
protected:
    // Declared before the table so that it is destroyed after it: the handlers are built with the
    // world's account and must not outlast the world.
    ContactWorld world{false};
    std::unique_ptr<wan::AjaxHandlerFactory> table;

    void SetUp() override {
        table = std::make_unique<wan::AjaxHandlerFactory>(world.account);
        table->RegisterAllHandlers();
    }
    // The address book is set through a static function and is not part of the fixture, so it
    // would stay in place for the next test if it were not cleared here.
    void TearDown() override { wan::ContactService::setAddressBook(nullptr); }

    // Sends an ordinary request, first checking that the handler exists and accepts the
    // parameters. An ASSERT here only leaves this helper, not the test; the test then notices
    // because no answer arrives. Some requests are answered before this returns, others later, so
    // answers must stay alive.
    void ask(const char* module, const char* method, const json11::Json& params, WebAnswers& answers) {
        const auto& handler = table->GetHandler(module, method);
        ASSERT_TRUE(handler) << method;
        ASSERT_TRUE(handler->AcceptRequest(params));
        handler->InterpectAjax(method, params, answers.fn());
    }
    // Writes a contact straight into the local database and returns its row id; the test service
    // is told nothing. With extraEmail the contact also gets one extension row holding that
    // address. The result stays 0 when the contact cannot be inserted, because the ASSERT leaves
    // only the lambda.
    uint64_t storeContact(const std::shared_ptr<wan::Folder>& folder, const std::string& itemId,
                          const std::string& name, const std::string& email, const std::string& extraEmail = "") {
        uint64_t rid = 0;
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto contact = std::make_shared<wan::MutableContact>(world.database);
            contact->setItemID(itemId);
            contact->setName(name);
            contact->setEmail(email);
            contact->setFolderRID(folder->rid());
            ASSERT_TRUE(contact->insertObject(c));
            // Read after the insert, since the extension row below points to the contact by this
            // row id.
            rid = contact->rid();
            if (extraEmail.empty()) return;
            auto field = std::make_shared<wan::MutableBadKeyValue>(world.database);
            field->setFlag(1);
            field->setKey("email");
            field->setValue(extraEmail);
            field->setBelongToRID(rid);
            ASSERT_TRUE(field->insertObject(c));
        });
        return rid;
    }
};

// A card is both stored locally and held by the service with another job title, so the two answers
// can be told apart: "Engineer" must come first from the database, "Lead" second from the fetch.
TEST_F(ContactWebHandlersTest, JobInfoAnswersTheStoredCardThenTheFetchedOne) {
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto card = std::make_shared<wan::MutableCompanyContact>(world.database);
        card->setEmail("bo@x");
        card->setJobTitle("Engineer");
        card->setMobile("139");
        card->setIndirectPhone("8-100");
        card->setType(2);
        ASSERT_TRUE(card->insertObject(c));
    });
    world.service().state().with([&](testservice::StateData& d) {
        d.directory.setCard(kEmail, "bo@x", {{"email", "bo@x"}, {"jobTitle", "Lead"}, {"departmentId", "d1"}});
        return 0;
    });
    WebAnswers answers;
    ask("Contact", "getJobInfo", json11::Json::object{{"email", "bo@x"}}, answers);
    ASSERT_TRUE(answers.waitFor(2));
    // Lets anything still posted to the main thread run, so that a third answer would show up in
    // the exact count below.
    drainMain();
    ASSERT_EQ(answers.count(), 2u);
    const auto& stored = answers.all[0];
    EXPECT_TRUE(stored.onMain);
    EXPECT_EQ(stored.value["resultCode"].string_value(), "success");
    EXPECT_EQ(stored.value["data"]["jobTitle"].string_value(), "Engineer");
    // The stored card sets only an indirect phone and a mobile, and the page receives the indirect
    // one under "phone".
    EXPECT_EQ(stored.value["data"]["phone"].string_value(), "8-100");
    EXPECT_EQ(stored.value["data"]["mobile"].string_value(), "139");
    EXPECT_TRUE(stored.value["data"]["type"].is_number());
    EXPECT_EQ(stored.value["data"]["type"].int_value(), 2);
    // The stored card has no company name, yet the page still gets a string there and not null or
    // a missing key.
    EXPECT_TRUE(stored.value["data"]["companyName"].is_string());
    EXPECT_EQ(answers.all[1].value["data"]["jobTitle"].string_value(), "Lead");
    EXPECT_EQ(answers.all[1].value["data"]["departmentId"].string_value(), "d1");

    // Nothing stored and nothing to fetch: one answer without "data".
    WebAnswers unknown;
    ask("Contact", "getJobInfo", json11::Json::object{{"email", "nobody@x"}}, unknown);
    ASSERT_TRUE(unknown.waitFor(1));
    drainMain();
    ASSERT_EQ(unknown.count(), 1u);
    // The whole text is compared, so a "data" key, even an empty one, would fail here.
    EXPECT_EQ(unknown.all[0].value.dump(), R"({"resultCode": "success"})");
}

TEST_F(ContactWebHandlersTest, LoadMimeItemFindsTheStoredContactAndTheBlockedFlag) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    auto blocked = world.addContactFolder(102, "b1", "blocked");
    storeContact(personal, "c1", "Stored Li", "li@x", "li@home");
    storeContact(blocked, "", "", "bad@x");
    // The address li@x is now both a personal contact and a blocked one, which lets a single
    // lookup by address raise both flags.
    storeContact(blocked, "", "", "li@x");

    // One request and what it should give: the name and address shown to the page, whether a
    // personal contact was found, and whether the address is on the blocked list.
    struct Case {
        const char* label;
        json11::Json::object params;
        std::string name, email;
        bool personal, blacklisted;
    };
    // Addresses and names arrive percent-encoded: "li%40x" is li@x and "B%20B" is "B B". In the
    // first case item c1 is found and shown as li@x, which is blocked, but the flag is false
    // because the page sent other@x. The second case sends li@x itself, so both flags are true.
    const std::vector<Case> cases = {
        // The stored contact wins over what the page sent; the blocked list
        // is asked about the address the page sent.
        {"by item id", {{"itemId", "c1"}, {"email", "other%40x"}, {"name", "Other"}}, "Stored Li", "li@x", true, false},
        {"by decoded address", {{"email", "li%40x"}}, "Stored Li", "li@x", true, true},
        {"blocked only", {{"email", "bad%40x"}, {"name", "B%20B"}}, "B B", "bad@x", false, true},
        {"unknown", {{"email", "new%40x"}, {"name", "New"}}, "New", "new@x", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto params = c.params;
        params["storageType"] = "quenrak_mt_personalcontact";
        WebAnswers answers;
        ask("Contact", "/quenrak/openapi/mms/loadMimeItem.txt", params, answers);
        ASSERT_TRUE(answers.waitFor(1));
        const auto& answer = answers.all[0];
        EXPECT_TRUE(answer.onMain);
        // The "email" at the top is the signed-in account's address; the contact's own address is
        // inside "data".
        EXPECT_EQ(answer.value["email"].string_value(), kEmail);
        EXPECT_EQ(answer.value["resultCode"].string_value(), "success");
        EXPECT_EQ(answer.value["data"]["subject"].string_value(), c.name);
        EXPECT_EQ(answer.value["data"]["is_personal_contact"].bool_value(), c.personal);
        EXPECT_EQ(answer.value["data"]["is_blacklist"].bool_value(), c.blacklisted);
        // Searches the dumped text for the address, so the check does not depend on where inside
        // "data" it is placed.
        EXPECT_NE(answer.value["data"].dump().find(c.email), std::string::npos) << answer.value.dump();
    }
    // The stored contact comes with its further address.
    WebAnswers stored;
    // The same request under the module "mms" and its short method name, this time with the item
    // id alone: neither name nor address is sent, so what comes back is from the stored row.
    ask("mms", "loadMimeItem", json11::Json::object{{"storageType", "quenrak_mt_personalcontact"}, {"itemId", "c1"}},
        stored);
    ASSERT_TRUE(stored.waitFor(1));
    EXPECT_NE(stored.all[0].value["data"].dump().find("li@home"), std::string::npos) << stored.all[0].value.dump();

    // Another storage type is answered at once, as a failure.
    WebAnswers calendar;
    ask("mms", "loadMimeItem", json11::Json::object{{"storageType", "quenrak_mt_calendar"}, {"itemId", "c1"}},
        calendar);
    // The count is taken without waiting or running the main loop, which holds only if the handler
    // answered before ask() returned.
    ASSERT_EQ(calendar.count(), 1u);
    EXPECT_EQ(calendar.all[0].value.dump(), R"({"resultCode": "failure"})");
}

TEST_F(ContactWebHandlersTest, RecipientResolveAnswersEachSearchOnceWithItsKeyword) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    storeContact(personal, "c1", "Li Lei", "lilei@x");
    storeContact(personal, "c2", "Li Na", "lina@x");
    storeContact(personal, "c3", "Wang", "wang@x");

    // Overlapping searches, one without matches: each is answered once, on
    // "main", with its own keyword.
    const std::vector<std::pair<std::string, std::vector<std::string>>> searches = {
        {"li", {"lilei@x", "lina@x"}}, {"wang", {"wang@x"}}, {"nobody", {}}};
    // Held by pointer because the answer functions keep the address of their WebAnswers: the
    // vector may move its elements while it grows, and a mutex cannot be moved.
    std::vector<std::unique_ptr<WebAnswers>> answers;
    for (const auto& [keyword, expected] : searches) {
        answers.push_back(std::make_unique<WebAnswers>());
        ask("recipient", "getRecipientResolveData", json11::Json::object{{"keyword", keyword}, {"domain", 2}},
            *answers.back());
    }
    // The searches are all sent before the first wait, so they overlap. Exact counts are checked
    // in a second loop, after draining, so that a repeated answer to an early search is still
    // seen.
    for (size_t i = 0; i < searches.size(); ++i) {
        SCOPED_TRACE(searches[i].first);
        ASSERT_TRUE(answers[i]->waitFor(1));
    }
    drainMain();
    for (size_t i = 0; i < searches.size(); ++i) {
        SCOPED_TRACE(searches[i].first);
        ASSERT_EQ(answers[i]->count(), 1u);
        const auto& answer = answers[i]->all[0];
        EXPECT_TRUE(answer.onMain);
        EXPECT_EQ(answer.value["keyword"].string_value(), searches[i].first);
        // Reading a missing key gives null in json11, so this holds when the answer has no
        // "hasMore" at all. The immediate empty answer further down does carry one.
        EXPECT_TRUE(answer.value["hasMore"].is_null());
        std::vector<std::string> emails;
        for (const auto& item : answer.value["dataList"].array_items()) emails.push_back(item["email"].string_value());
        // Sorted because the order of the matches is not part of what is tested.
        std::sort(emails.begin(), emails.end());
        EXPECT_EQ(emails, searches[i].second);
    }

    // Nothing to resolve: the empty list at once, on the caller's thread.
    for (const auto& value : {json11::Json("0"), json11::Json(false), json11::Json(0)}) {
        WebAnswers none;
        // The keyword "li" would match two stored contacts, so an empty list can only come from
        // needResolve. The text "0", false and the number 0 all have to count as no.
        ask("Contact", "getRecipientResolveData", json11::Json::object{{"keyword", "li"}, {"needResolve", value}},
            none);
        ASSERT_EQ(none.count(), 1u) << value.dump();
        EXPECT_EQ(none.all[0].value.dump(), R"({"dataList": [], "hasMore": true, "resultCode": "success"})");
    }
}

// Deletes three items in one request while the service holds back its first answer, and checks
// that the wait does not occupy the worker thread other requests use. An item that is not stored
// must be left out of the result without failing the rest.
TEST_F(ContactWebHandlersTest, OperateItemsDeletesOneAfterAnotherWithoutHoldingTheSharedThread) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    for (const char* id : {"a", "c"}) {
        // The contact goes to the service and into the local database under the same item id, so
        // that the deletion can be checked on both sides at the end.
        world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
            return s.put(items, kEmail, "p1", {{"name", id}, {"email", std::string(id) + "@x"}}, id);
        });
        storeContact(personal, id, id, std::string(id) + "@x");
    }
    const auto& handler = table->GetHandler("Contact", "/quenrak/openapi/mms/operateItems.txt");
    ASSERT_TRUE(handler);
    // Each refused request differs from the accepted one below in a single field: first the
    // operation, then the storage type.
    EXPECT_FALSE(handler->AcceptRequest(json11::Json::object{{"storageType", "quenrak_mt_personalcontact"}, {"op", "delete"}}));
    EXPECT_FALSE(handler->AcceptRequest(json11::Json::object{{"storageType", "quenrak_mt_calendar"}, {"op", "delete_permanent"}}));

    // "b" is not stored; the service holds the first deletion a while.
    world.service().script("api", "v1/items/update", testservice::faults::stall());
    WebAnswers deleted;
    // The target is percent-encoded JSON and decodes to {"items":["a","b","c"]}.
    ask("Contact", "/quenrak/openapi/mms/operateItems.txt",
        json11::Json::object{{"storageType", "quenrak_mt_personalcontact"},
                             {"op", "delete_permanent"},
                             {"opTarget", "%7B%22items%22%3A%5B%22a%22%2C%22b%22%2C%22c%22%5D%7D"}},
        deleted);
    // The zero timeout makes each check return at once. Waiting inside waitForInFlight would block
    // the main thread, and with it whatever the deletion needs to run there.
    ASSERT_TRUE(runMainUntil([&] {
        return world.service().waitForInFlight("api", "v1/items/update", 1, std::chrono::milliseconds(0));
    }));
    // Meanwhile the shared worker thread serves other requests.
    std::atomic<bool> served{false};
    // If the handler waited for the stalled deletion on this thread, the task would sit behind it
    // and served would stay false until the loop below gave up.
    wan::CommonAjaxUtil::GetThread(wan::kCommonAjaxHandleThread)->DispatchAsync([&] { served = true; });
    ASSERT_TRUE(runMainUntil([&] { return served.load(); }));
    // Still no answer, so the task above really ran while the deletion was under way and not after
    // it.
    EXPECT_EQ(deleted.count(), 0u);
    world.service().releaseStalled();
    ASSERT_TRUE(deleted.waitFor(1));
    drainMain();
    ASSERT_EQ(deleted.count(), 1u);
    EXPECT_TRUE(deleted.all[0].onMain);
    // The request counts as a success although "b" was not found; only the items actually deleted
    // are listed, in the order they were asked for.
    EXPECT_EQ(deleted.all[0].value.dump(), R"({"resultCode": "success", "successTarget": {"items": ["a", "c"]}})");
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact"), "0");
    EXPECT_EQ(world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.all(kEmail).size(); }),
              0u);

    // Nothing to delete: the empty list, once.
    WebAnswers none;
    // This target decodes to {"items":[]}.
    ask("Contact", "/quenrak/openapi/mms/operateItems.txt",
        json11::Json::object{{"storageType", "quenrak_mt_personalcontact"},
                             {"op", "delete_permanent"},
                             {"opTarget", "%7B%22items%22%3A%5B%5D%7D"}},
        none);
    ASSERT_TRUE(none.waitFor(1));
    drainMain();
    ASSERT_EQ(none.count(), 1u);
    EXPECT_EQ(none.all[0].value["total"].int_value(), 0);
}

// Each folder holds one contact that exists only on the service, so a row in the local database
// shows that its folder was synced. The requests the service recorded show which folders were
// asked for and in what order.
TEST_F(ContactWebHandlersTest, SyncContactsSyncsTheChosenKindsAndReportsAFailure) {
    std::vector<std::shared_ptr<wan::Folder>> folders;
    for (int32_t type : {101, 104, 100, 102}) {
        const std::string id = "f" + std::to_string(type);
        folders.push_back(world.addContactFolder(type, id));
        world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
            return s.put(items, kEmail, id, {{"name", id}, {"email", id + "@x"}});
        });
    }
    // Sends one syncContacts request and returns its only answer, or a null value if none came, so
    // that the caller's comparison fails instead of reading an empty list. The checks are EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    auto sync = [&](const json11::Json& params) {
        WebAnswers answers;
        ask("Contact", "syncContacts", params, answers);
        EXPECT_TRUE(answers.waitFor(1));
        drainMain();
        EXPECT_EQ(answers.count(), 1u);
        return answers.count() ? answers.all[0].value : json11::Json();
    };
    // Without a type no kind is chosen: the page gets a bare empty array and, as the next check
    // shows, nothing is synced.
    EXPECT_EQ(sync(json11::Json::object{}).dump(), "[]");
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact"), "0");

    // Bits 1 and 2: the folders of types 101, 104 and 100, not 102.
    EXPECT_EQ(sync(json11::Json::object{{"type", 3}}).dump(), R"({"resultCode": "success"})");
    // Has the database's pending writes finish before the rows are read.
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(world.value("SELECT group_concat(email) FROM (SELECT email FROM Contact ORDER BY email)"),
              "f100@x,f101@x,f104@x");
    // One sync of the three folders, the recent contacts' first.
    const auto sent = world.service().requestsTo("api", "v1/items/sync");
    // Asserted, not expected, because the next lines read sent[0].
    ASSERT_FALSE(sent.empty());
    std::vector<std::string> order;
    // The folders are inside the "data" parameter, which is JSON text. A missing parameter is read
    // as an empty object, so the size check fails instead of the parser.
    const auto data = nlohmann::json::parse(sent[0].param("data").value_or("{}"));
    for (const auto& entry : data["folders"]) order.push_back(entry.value("folderId", ""));
    // The other two in the folder module's order.
    ASSERT_EQ(order.size(), 3u);
    // Only the places after the first are sorted: f101 has to come first by itself. The size was
    // asserted above because begin() + 1 would lie past the end of an empty vector.
    std::sort(order.begin() + 1, order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"f101", "f100", "f104"}));

    // Any other value is read as a signed 32-bit number: a fraction is cut
    // off, a wider integer keeps its low 32 bits, and what is no number is 0.
    struct TypeCase {
        json11::Json type;
        std::vector<std::string> folders;
    };
    // 2.5 becomes 2 and picks types 100 and 104. 4294967312 is 2^32 + 16, so 16 is left and picks
    // type 102. The text "16" is not a number and counts as 0, and -1e300, far outside the range,
    // also gives 0; neither picks a folder.
    for (const auto& c : {TypeCase{json11::Json(2.5), {"f100", "f104"}},
                          TypeCase{json11::Json(int64_t{4294967312}), {"f102"}},
                          TypeCase{json11::Json("16"), {}}, TypeCase{json11::Json(-1e300), {}}}) {
        SCOPED_TRACE(c.type.dump());
        // Forgets the requests of the earlier cases, so that asked holds only the folders of this
        // one.
        world.service().clearRequests();
        sync(json11::Json::object{{"type", c.type}});
        std::vector<std::string> asked;
        for (const auto& request : world.service().requestsTo("api", "v1/items/sync")) {
            const auto sentData = nlohmann::json::parse(request.param("data").value_or("{}"));
            for (const auto& entry : sentData["folders"]) asked.push_back(entry.value("folderId", ""));
        }
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, c.folders);
    }

    // Value 16 picks only the blocked folder, so its sync meets the scripted failure, and the
    // service's message has to reach the page unchanged.
    world.service().script("api", "v1/items/sync", testservice::faults::resultCode(500, "broken"));
    const auto failed = sync(json11::Json::object{{"type", 16}});
    EXPECT_EQ(failed["resultCode"].string_value(), "failure");
    EXPECT_EQ(failed["message"].string_value(), "broken");
}

TEST_F(ContactWebHandlersTest, TheContactTagListCountsTheTagFoldersButFolderZero) {
    auto group = world.addContactFolder(104, "g1", "Friends");
    auto ungrouped = world.addContactFolder(100, "u1", "ungrouped");
    // It has the same type as the ungrouped folder, so only its id "0" can keep it, and the
    // contact stored in it, out of the list.
    auto root = world.addContactFolder(100, "0", "root");
    storeContact(group, "a", "A", "a@x");
    storeContact(group, "b", "B", "b@x");
    storeContact(ungrouped, "c", "C", "c@x");
    storeContact(root, "d", "D", "d@x");
    WebAnswers answers;
    ask("mms", "callCommonMethod", json11::Json::object{{"funcName", "contactListTag"}, {"storageType", "x"}}, answers);
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_TRUE(answers.all[0].onMain);
    const auto& answer = answers.all[0].value;
    EXPECT_EQ(answer["email"].string_value(), kEmail);
    EXPECT_EQ(answer["resultCode"].string_value(), "success");
    // In the folder module's order, which is not the point here.
    std::vector<std::string> tags;
    // Tags are compared as whole texts, which json11 writes with the keys in sorted order. An
    // extra or missing key therefore fails too: "system" appears on the ungrouped folder's tag and
    // not on the group's.
    for (const auto& tag : answer["data"].array_items()) tags.push_back(tag.dump());
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{R"({"id": "g1", "name": "Friends", "total": 2})",
                                              R"({"id": "u1", "name": "ungrouped", "system": true, "total": 1})"}));
}

TEST_F(ContactWebHandlersTest, CompanyDataAnswersADirectoryPageOnTheEventPath) {
    world.service().state().with([&](testservice::StateData& d) {
        // The departments form one chain, a over b over c over c1, with two members in c. The page
        // for c therefore has ancestors above it, one department below it and members of its own.
        d.directory.addDepartment(kEmail, "a", "", "A");
        d.directory.addDepartment(kEmail, "b", "a", "B");
        d.directory.addDepartment(kEmail, "c", "b", "C");
        d.directory.addDepartment(kEmail, "c1", "c", "C1");
        for (const char* m : {"m1@x", "m2@x"}) d.directory.addMember(kEmail, "c", m, m);
        return 0;
    });
    const auto& handler = table->GetHandler("Contact", "getCompanyData");
    ASSERT_TRUE(handler);
    // Sends getCompanyData through the event form of InterpectAjax. Type 1 gets the directory page
    // and type 0 the fixed answer, though IsEventRequest has to accept both.
    auto page = [&](int32_t type, const json11::Json& params) {
        WebAnswers answers;
        int32_t requestType = type;
        EXPECT_TRUE(handler->IsEventRequest(requestType, params));
        handler->InterpectAjax(requestType, "getCompanyData", params, "ev", "id", answers.fn());
        EXPECT_TRUE(answers.waitFor(1));
        drainMain();
        EXPECT_EQ(answers.count(), 1u);
        return answers.count() ? answers.all[0].value : json11::Json();
    };
    const auto found = page(1, json11::Json::object{{"departmentId", "c"}, {"offset", 0}, {"length", 50}});
    // The total counts departments and members together: c1 and the two members of c make 3.
    EXPECT_EQ(found["data"]["total"].int_value(), 3);
    std::vector<std::string> parents, members;
    for (const auto& p : found["data"]["parents"].array_items()) parents.push_back(p["id"].string_value());
    for (const auto& m : found["data"]["members"].array_items()) members.push_back(m["email"].string_value());
    // The ancestors run from the top down and leave out c itself.
    EXPECT_EQ(parents, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(members, (std::vector<std::string>{"m1@x", "m2@x"}));
    ASSERT_EQ(found["data"]["departments"].array_items().size(), 1u);
    EXPECT_EQ(found["data"]["departments"][0]["name"].string_value(), "C1");

    // An ordinary request gets the fixed answer; a failed one the empty page.
    EXPECT_EQ(page(0, json11::Json::object{{"departmentId", "c"}}).dump(),
              std::string(R"({"departments": [], "email": ")") + kEmail + "\"}");
    // The page is not told of the failure: the answer still says "success" and holds an empty
    // page.
    world.service().script("api", "v1/department/children", testservice::faults::resultCode(1001, "no"));
    EXPECT_EQ(page(1, json11::Json::object{{"departmentId", "c"}}).dump(),
              R"({"data": {"departments": [], "members": [], "parents": [], "total": 0}, "resultCode": "success"})");
    // The last recorded request is the failed one, which was sent without a length, so the default
    // can be read from it.
    const auto sent = world.service().requestsTo("api", "v1/department/children");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(nlohmann::json::parse(sent.back().param("data").value_or("{}"))["length"], 0) << "no length: 0";
}

TEST_F(ContactWebHandlersTest, QueryMimeItemsListsOnceOrLiveUntilUnregistered) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    auto group = world.addContactFolder(104, "g1", "Friends");
    storeContact(personal, "a", "A", "a@x");
    storeContact(group, "b", "B", "b@x");
    storeContact(group, "c", "C", "c@x");
    // Asks once for the contacts of one tag. For g1 the query decodes to {"tagId":"g1"}. The
    // offset 20 lies beyond the stored rows, yet the checks below expect all rows of the tag, so a
    // one-time answer is not cut by offset and length.
    auto once = [&](const std::string& tagId) {
        WebAnswers answers;
        ask("mms", "queryMimeItems",
            json11::Json::object{{"storageType", "quenrak_mt_personalcontact"},
                                 {"query", "%7B%22tagId%22%3A%22" + tagId + "%22%7D"},
                                 {"offset", 20},
                                 {"length", 10}},
            answers);
        EXPECT_TRUE(answers.waitFor(1));
        drainMain();
        EXPECT_EQ(answers.count(), 1u);
        return answers.count() ? answers.all[0].value : json11::Json();
    };
    EXPECT_EQ(once("g1")["total"].int_value(), 2);
    EXPECT_EQ(once("g1")["dataList"].array_items().size(), 2u);
    // A tag that matches no folder is not an empty list: it gives all three contacts of both
    // folders.
    EXPECT_EQ(once("unknown")["total"].int_value(), 3);

    WebAnswers calendar;
    ask("mms", "queryMimeItems", json11::Json::object{{"storageType", "quenrak_mt_calendar"}}, calendar);
    ASSERT_EQ(calendar.count(), 1u);
    EXPECT_EQ(calendar.all[0].value.dump(), R"({"resultCode": "failure"})");

    // Live: the rows once, then one insert event per added contact.
    std::mutex eventsMutex;
    std::vector<json11::Json::object> events;
    // The observer refers to the local mutex and list, so it has to be removed at the end of the
    // test, before they are gone.
    auto registration = wan::NotificationCenter::defaultCenter()->addObserver(
        "dataEvent", [&](const std::shared_ptr<wan::Notification>& n) {
            std::lock_guard<std::mutex> lock(eventsMutex);
            if (n) events.push_back(n->userInfo);
        });
    auto eventCount = [&] {
        std::lock_guard<std::mutex> lock(eventsMutex);
        return events.size();
    };
    const auto& handler = table->GetHandler("Contact", "/quenrak/openapi/mms/queryMimeItems.txt");
    WebAnswers live;
    int32_t type = 1;
    ASSERT_TRUE(handler->IsEventRequest(type, json11::Json::object{}));
    // "ev1" names the event and comes back in its notifications; "page1" identifies the page and
    // is what unregisterModel is given later.
    handler->InterpectAjax(type, "queryMimeItems",
                           json11::Json::object{{"storageType", "quenrak_mt_personalcontact"},
                                                {"query", "%7B%22tagId%22%3A%22p1%22%7D"}},
                           "ev1", "page1", live.fn());
    ASSERT_TRUE(live.waitFor(1));
    // Unlike the one-time answer, the live one has no total.
    EXPECT_TRUE(live.all[0].value["total"].is_null());
    EXPECT_EQ(live.all[0].value["dataList"].array_items().size(), 1u);
    // The live list covers p1, which held only "a", so this new contact must reach the page as an
    // insert.
    storeContact(personal, "d", "D", "d@x");
    ASSERT_TRUE(runMainUntil([&] { return eventCount() >= 1; }, std::chrono::seconds(30)));
    // Flushing and draining after the first event gives a second one for the same insert the
    // chance to arrive before the exact count.
    quenrak::test::flushWrites(world.database);
    drainMain();
    ASSERT_EQ(eventCount(), 1u);
    const json11::Json event = events[0];
    // The event name given in the request is reported as "eventId" here, while the
    // recent-recipient list reports it as "eventName".
    EXPECT_EQ(event["eventId"].string_value(), "ev1");
    ASSERT_EQ(event["deltaData"]["insert"].array_items().size(), 1u);
    EXPECT_TRUE(event["deltaData"]["insert"][0]["deltaIndex"].is_number());
    EXPECT_EQ(event["deltaData"]["insert"][0]["baseInfo"]["email"].string_value(), "d@x");
    EXPECT_TRUE(event["deltaData"]["update"].array_items().empty());
    EXPECT_TRUE(event["deltaData"]["delete"].array_items().empty());

    // Unregistered, the list reports nothing more.
    handler->unregisterModel("page1");
    // A full request is answered before "e" is stored and another before the events are counted.
    // The first leaves time for the unregistration to take effect, the second for an unwanted
    // event to show itself.
    WebAnswers fence;
    ask("mms", "queryMimeItems", json11::Json::object{{"storageType", "quenrak_mt_personalcontact"}}, fence);
    ASSERT_TRUE(fence.waitFor(1));
    storeContact(personal, "e", "E", "e@x");
    quenrak::test::flushWrites(world.database);
    WebAnswers after;
    ask("mms", "queryMimeItems", json11::Json::object{{"storageType", "quenrak_mt_personalcontact"}}, after);
    ASSERT_TRUE(after.waitFor(1));
    drainMain();
    EXPECT_EQ(eventCount(), 1u);
    wan::NotificationCenter::defaultCenter()->removeObserver(registration);
}

// Collects a search's final answer as "keyword:email" texts, so one comparison checks both the
// matches and the keyword they were reported for. The lock covers a call from another thread while
// the test polls.
class WebSearchDone final : public zorvel_gen::SearchContactFinalCallback {
public:
    void call(const std::string& keyword, const zorvel_gen::SearchContacts& contacts) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& contact : contacts) emails.push_back(keyword + ":" + contact->email());
        ++calls;
    }
    std::mutex mutex;
    std::vector<std::string> emails;
    int calls = 0;
};

// Reaches the contacts kit the way other parts do: through the lookup function registered with the
// web container and through the search module's contacts part. Neither the table nor the contact
// module is called directly.
TEST_F(ContactWebHandlersTest, TheKitServesEditContactAndTheCombinedSearch) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    storeContact(personal, "c1", "Li Lei", "lilei@x");
    storeContact(personal, "c2", "Wang", "wang@x");

    auto lookup = wan::GetContactLookup();
    ASSERT_TRUE(lookup);
    auto found = lookup("c1", {personal}, world.account);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->email(), "lilei@x");
    // An item id not found in the given folders gives a null contact.
    EXPECT_FALSE(lookup("nope", {personal}, world.account));

    auto parts = wan::SearchModuleParts::Get();
    ASSERT_TRUE(parts.contacts);
    auto done = std::make_shared<WebSearchDone>();
    // Only "Li Lei" matches "li"; "Wang" is stored so that a search returning everything would
    // fail.
    parts.contacts("li", true, true, world.account, done);
    ASSERT_TRUE(runMainUntil([&] {
        std::lock_guard<std::mutex> lock(done->mutex);
        return done->calls > 0;
    }, std::chrono::seconds(30)));
    drainMain();
    EXPECT_EQ(done->calls, 1);
    EXPECT_EQ(done->emails, std::vector<std::string>{"li:lilei@x"});
}

class WebSuggestions final : public zorvel_gen::AddressEntryCallback {
public:
    void call(const std::string&, const std::vector<std::shared_ptr<zorvel_gen::AddressEntry>>& entries) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : entries) emails.push_back(entry->email());
        ++calls;
    }
    std::mutex mutex;
    std::vector<std::string> emails;
    int calls = 0;
};

// Stands in for a second source of suggestions next to the contacts. It ignores the set of
// addresses to exclude and repeats lilei@x on purpose, so the duplicate has to be removed by the
// code that joins the sources.
class WebMailAddresses final : public wan::AddressEntrySearchSource {
public:
    int32_t GetPriority() override { return 10; }
    std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(
        const std::string& key, const wan::AddressExcludeSet&,
        const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) override {
        std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> entries;
        for (const char* email : {"liming@x", "lilei@x"}) {
            entries.push_back(std::make_shared<wan::AddressEntry>(email, email, nullptr));
        }
        // Posted, so the answer comes only after this function has returned. The lambda copies the
        // key, callback and entries because the references passed in may be gone by the time it
        // runs.
        wan::postToMain([key, callback, entries] { callback->call(key, entries); });
        return nullptr;
    }
};

TEST_F(ContactWebHandlersTest, AddressSuggestionsShowContactsFirstThenMailAddressesOnce) {
    auto personal = world.addContactFolder(100, "p1", "ungrouped");
    storeContact(personal, "c1", "Li Lei", "lilei@x");
    // The pool hands out a general object, so the cast gives null, and the test stops, if the slot
    // does not hold a MailRoot.
    auto root = std::dynamic_pointer_cast<wan::MailRoot>(world.user->pool()->Get(wan::kUserSlotMailRoot));
    ASSERT_TRUE(root);
    // The mail kit's source (priority 10) as it would answer: addresses of
    // mails, one of them a contact's.
    root->AddAddressEntrySearchSource(std::make_shared<WebMailAddresses>());
    auto heard = std::make_shared<WebSuggestions>();
    auto handle = root->SearchAddressEntries("li", {}, heard);
    ASSERT_TRUE(runMainUntil([&] {
        std::lock_guard<std::mutex> lock(heard->mutex);
        return heard->calls > 0;
    }, std::chrono::seconds(30)));
    drainMain();
    EXPECT_EQ(heard->calls, 1);
    // The mail source names liming@x first, yet lilei@x leads because the contacts' results go
    // before it. Both sources know lilei@x and it is listed a single time.
    EXPECT_EQ(heard->emails, (std::vector<std::string>{"lilei@x", "liming@x"}));
}

TEST_F(ContactWebHandlersTest, RecentRecipientsAnswerOnceOrLiveWithTheirEventName) {
    const auto& handler = table->GetHandler("recipient", "getRecentRecipientList");
    ASSERT_TRUE(handler);
    // Type 1 with an event name asks for the live list, type 0 with empty names for the list once.
    // Either way exactly one answer is expected, and changes after a live request arrive as
    // notifications instead.
    auto request = [&](int32_t type, const std::string& event, const std::string& identifier) {
        WebAnswers answers;
        int32_t requestType = type;
        EXPECT_TRUE(handler->IsEventRequest(requestType, json11::Json::object{}));
        handler->InterpectAjax(requestType, "getRecentRecipientList", json11::Json::object{}, event, identifier,
                               answers.fn());
        EXPECT_TRUE(answers.waitFor(1));
        drainMain();
        EXPECT_EQ(answers.count(), 1u);
        return answers.count() ? answers.all[0].value : json11::Json();
    };
    // No recent-recipient folder: the empty list, nothing registered.
    EXPECT_EQ(request(1, "r0", "page0").dump(), R"({"dataList": [], "resultCode": "success"})");

    auto recent = world.addContactFolder(101, "r", "recent");
    // The row id is kept because these contacts have no item id by which one could be deleted
    // later.
    const uint64_t first = storeContact(recent, "", "Li", "li@x");
    storeContact(recent, "", "Wang", "wang@x");
    const auto once = request(0, "", "");
    ASSERT_EQ(once["dataList"].array_items().size(), 2u);
    EXPECT_EQ(once["dataList"][0]["email"].string_value(), "li@x");
    EXPECT_EQ(once["dataList"][0]["displayName"].string_value(), "Li");

    std::mutex eventsMutex;
    std::vector<json11::Json::object> events;
    auto registration = wan::NotificationCenter::defaultCenter()->addObserver(
        "dataEvent", [&](const std::shared_ptr<wan::Notification>& n) {
            std::lock_guard<std::mutex> lock(eventsMutex);
            if (n) events.push_back(n->userInfo);
        });
    auto eventCount = [&] {
        std::lock_guard<std::mutex> lock(eventsMutex);
        return events.size();
    };
    // Starts the live list under "r1". The observer was added before this, so no event of the list
    // can be missed.
    EXPECT_EQ(request(1, "r1", "page1")["dataList"].array_items().size(), 2u);
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Deletes one row directly in the database; the live list has to notice the change by
        // itself.
        wan::Contact::deleteWithCondition("rid = ?", c, [&](gem::SQLQuery& q) { q.bind(first); });
    });
    ASSERT_TRUE(runMainUntil([&] { return eventCount() >= 1; }, std::chrono::seconds(30)));
    quenrak::test::flushWrites(world.database);
    drainMain();
    ASSERT_EQ(eventCount(), 1u);
    // Li was the first of the two rows, so the deletion is reported at index 0, and a deleted row
    // carries no contact data, only its place.
    EXPECT_EQ(json11::Json(events[0]).dump(),
              R"({"deltaData": {"delete": [{"deltaIndex": 0}], "insert": [], "update": []}, "eventName": "r1"})");

    // The folder gone, the event's model still alive: the page gets the
    // empty list, not the model's rows.
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // With no folder of type 101 left, the next request is in the same position as the very
        // first one, even though it names the event "r1" that is already in use.
        wan::Folder::deleteWithCondition("type = 101", c);
    });
    EXPECT_EQ(request(1, "r1", "page2").dump(), R"({"dataList": [], "resultCode": "success"})");
    wan::NotificationCenter::defaultCenter()->removeObserver(registration);
}

// Holds the contact kit's slot of the process without being the kit: the
// process then has no contact module, as a build without the kit.
class NotTheContactKit final : public wan::BaseObject {
public:
    // Claims the contact module's slot id, so SDKRoot::Set puts this object where the kit was.
    int32_t GetObjectID() override { return wan::kRootSlotContactModule; }
};

// Takes the contact kit out of the process and checks that the list handlers still answer exactly
// once, on the main thread, with an empty list, so that a page is not left waiting.
TEST_F(ContactWebHandlersTest, ListsAnswerTheEmptyListOnceWithoutTheContactKit) {
    auto root = wan::SDKRoot::Process();
    auto kit = wan::ContactModule::GetInstance();
    ASSERT_TRUE(root && kit);
    root->Set(std::make_shared<NotTheContactKit>());
    // The root is shared by the whole process, so the kit has to return even when an ASSERT leaves
    // the test early. A destructor does that on every way out; without it later tests would run
    // without the kit.
    struct PutBack {
        std::shared_ptr<wan::SDKRoot> root;
        std::shared_ptr<wan::ContactModule> kit;
        ~PutBack() { root->Set(kit); }
    } putBack{root, kit};
    // The slot is occupied but not by a ContactModule, and the rest of the test relies on that
    // being seen as no module.
    ASSERT_FALSE(wan::ContactModule::GetInstance());
    struct Case {
        const char* module;
        const char* method;
        json11::Json params;
        int32_t type;  // 1: the live form, with an event name
        const char* answer;
    };
    const json11::Json personal = json11::Json::object{{"storageType", "quenrak_mt_personalcontact"},
                                                       {"query", "%7B%22tagId%22%3A%22p1%22%7D"}};
    // The live and the one-time form of the same request differ in their empty answers: only the
    // one-time form has "total": 0.
    const std::vector<Case> cases = {
        {"Contact", "/quenrak/openapi/mms/queryMimeItems.txt", personal, 1,
         R"({"dataList": [], "resultCode": "success"})"},
        {"Contact", "/quenrak/openapi/mms/queryMimeItems.txt", personal, 0,
         R"({"dataList": [], "resultCode": "success", "total": 0})"},
        {"recipient", "getRecentRecipientList", json11::Json::object{}, 1,
         R"({"dataList": [], "resultCode": "success"})"},
    };
    for (const auto& c : cases) {
        const auto& handler = table->GetHandler(c.module, c.method);
        ASSERT_TRUE(handler) << c.method;
        WebAnswers answers;
        int32_t type = c.type;
        // Calls the handler's event form directly, without asking AcceptRequest or IsEventRequest
        // first. Only the live form gets an event name.
        handler->InterpectAjax(type, c.method, c.params, type == 1 ? "none" : "", "page", answers.fn());
        EXPECT_TRUE(answers.waitFor(1)) << c.method << " " << c.type;
        drainMain();
        ASSERT_EQ(answers.count(), 1u) << c.method << " " << c.type;
        EXPECT_EQ(answers.all[0].value.dump(), c.answer) << c.method << " " << c.type;
        EXPECT_TRUE(answers.all[0].onMain);
    }
}

// Runs the request with no book, then with a book of three people, and finally compares what the
// book was asked, which shows how the page's "validEmail" and "flat" are turned into arguments.
TEST_F(ContactWebHandlersTest, QueryAddressBookListsTheBookByPlace) {
    // No book installed: an empty list at once.
    WebAnswers none;
    ask("Contact", "queryAddressBook", json11::Json::object{}, none);
    ASSERT_TRUE(none.waitFor(1));
    EXPECT_EQ(none.all[0].value["total"].int_value(), 0);
    EXPECT_TRUE(none.all[0].value["dataList"].array_items().empty());

    auto book = std::make_shared<WebFixedBook>();
    for (const char* name : {"Li", "Wang", "Zhao"}) {
        book->entries.push_back(
            std::make_shared<wan::SimpleAddressBookEntry>(std::string(name) + "@x", name, std::vector<std::string>{"1"}));
    }
    wan::ContactService::setAddressBook(book);
    WebAnswers all;
    // Here "validEmail" true becomes prerequisite 1 and "flat" false asks for the whole book,
    // recorded as "1/whole".
    ask("Contact", "queryAddressBook", json11::Json::object{{"validEmail", true}, {"flat", false}}, all);
    ASSERT_TRUE(all.waitFor(1));
    const auto& answer = all.all[0];
    EXPECT_TRUE(answer.onMain);
    EXPECT_EQ(answer.value["total"].int_value(), 3);
    std::vector<std::string> ids, owners, types;
    for (const auto& item : answer.value["dataList"].array_items()) {
        ids.push_back(item["id"].string_value());
        owners.push_back(item["owner"].string_value());
        types.push_back(item["cjType"].string_value());
    }
    // The ids are the entries' places in the book, counted from 0 and written as text.
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(owners, std::vector<std::string>(3, kEmail));
    EXPECT_EQ(types, std::vector<std::string>(3, "quenrak_mt_personalcontact"));
    WebAnswers defaults;
    // Without parameters the book is asked with prerequisite 0 and flat true, so a missing "flat"
    // means true although a null one below does not.
    ask("Contact", "queryAddressBook", json11::Json::object{}, defaults);
    ASSERT_TRUE(defaults.waitFor(1));
    // Present, "flat" is its boolean value, so null is not true.
    WebAnswers nulls;
    ask("Contact", "queryAddressBook", json11::Json::object{{"validEmail", nullptr}, {"flat", nullptr}}, nulls);
    ASSERT_TRUE(nulls.waitFor(1));
    // The three entries belong to the three requests sent after the book was installed, in that
    // order: explicit values, no parameters, nulls.
    EXPECT_EQ(book->asked, (std::vector<std::string>{"1/whole", "0/flat", "0/whole"}));
}

}  // namespace
