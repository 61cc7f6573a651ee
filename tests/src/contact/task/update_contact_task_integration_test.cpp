// The upload of local contact changes against the local test service: the
// item a create, an update and a delete send, what the answer writes into
// the row, changes queued behind a create that has not been answered yet,
// a local row giving way to the service's copy the sync brought first, and
// failures answered once.
#include <gtest/gtest.h>

#include "src/contact/task/update_contact_task.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;

struct Outcome {
    int successes = 0;
    int failures = 0;
    int64_t code = 0;
};

class ContactUpload : public ::testing::Test {
protected:
    ContactWorld world;
    std::shared_ptr<wan::Folder> personal = world.addContactFolder(100, testservice::MailboxSeed::kContactFolderId,
                                                                   "ungrouped");

    // A contact written here as the module writes a new one.
    std::shared_ptr<wan::Contact> localContact(const std::string& name, const std::string& email) {
        std::shared_ptr<wan::Contact> stored;
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableContact>(world.database);
            row->setName(name);
            row->setEmail(email);
            row->setFolderRID(personal->rid());
            EXPECT_TRUE(row->insertObject(c));
            auto field = std::make_shared<wan::MutableBadKeyValue>(world.database);
            field->setFlag(1);
            field->setKey("email");
            field->setValue("second@example.com");
            field->setBelongToRID(row->rid());
            EXPECT_TRUE(field->insertObject(c));
            stored = wan::Contact::objectWithRID(row->rid(), c);
        });
        return stored;
    }

    std::shared_ptr<wan::UpdateContactTask> change(const std::shared_ptr<wan::Contact>& contact, int32_t action,
                                                   Outcome& outcome) {
        auto task = std::make_shared<wan::UpdateContactTask>(wan::SDKContext::sharedInstance(), world.account);
        task->contact = contact;
        auto field = std::make_shared<wan::MutableBadKeyValue>();
        field->setFlag(1);
        field->setKey("email");
        field->setValue("second@example.com");
        task->extendList = {field};
        task->folderId = personal->folderID();
        task->type = personal->type();
        task->action = action;
        task->successCallback = [&outcome] { ++outcome.successes; };
        task->failureCallback = [&outcome](const wan::ErrorPtr& error) {
            ++outcome.failures;
            outcome.code = error ? error->error_code() : 0;
        };
        wan::UpdateContactTask::Queue(task);
        return task;
    }

    std::vector<json> received() {
        return world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.received(); });
    }
    std::string payloadRows() {
        flushWrites(world.database);
        return world.value("SELECT count(*) FROM PayloadDAO");
    }
};

TEST_F(ContactUpload, ACreateSendsTheItemAndStoresTheAnsweredIdAndPinyin) {
    auto contact = localContact("Zoe Li", "zoe@example.com");
    Outcome outcome;
    change(contact, wan::UpdateContactTask::kCreate, outcome);
    ASSERT_TRUE(runMainUntil([&] { return outcome.successes + outcome.failures > 0; }));
    drainMain();
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    auto sent = received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["action"], 1);
    EXPECT_EQ(sent[0]["itemId"], "");
    EXPECT_EQ(sent[0]["folderType"], 9);
    EXPECT_EQ(sent[0]["folderId"], testservice::MailboxSeed::kContactFolderId);
    EXPECT_EQ(sent[0]["extend"], json::parse(R"([{"flag": 1, "name": "email", "value": "second@example.com"}])"));
    const auto requests = world.service().requestsTo("api", "v1/items/update");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");

    const std::string where = " FROM Contact WHERE rid = " + std::to_string(contact->rid());
    const std::string itemID = world.value("SELECT itemID" + where);
    EXPECT_FALSE(itemID.empty());
    EXPECT_EQ(world.value("SELECT pinYinName || '/' || jianPinName" + where), "zoe li/zoe li");
    auto onService = world.store([&](testservice::ContactStore& s, testservice::ItemStore&) { return s.find(kEmail, itemID); });
    ASSERT_TRUE(onService);
    EXPECT_EQ((*onService)["name"], "Zoe Li");
    EXPECT_EQ(payloadRows(), "0");
}

// An update and a delete queued before the create's answer go out with the
// item id that answer brings.
TEST_F(ContactUpload, ChangesQueuedBehindACreateShareItsAnsweredId) {
    auto contact = localContact("Ann", "ann@example.com");
    Outcome created, updated, deleted;
    change(contact, wan::UpdateContactTask::kCreate, created);
    auto edited = contact->mutableCopy();
    edited->setName("Anna");
    change(edited, wan::UpdateContactTask::kUpdate, updated);
    change(contact, wan::UpdateContactTask::kDelete, deleted);
    ASSERT_TRUE(runMainUntil([&] { return deleted.successes + deleted.failures > 0; }));
    drainMain();
    EXPECT_EQ(created.successes + updated.successes + deleted.successes, 3);
    auto sent = received();
    ASSERT_EQ(sent.size(), 3u);
    const std::string id = sent[1]["itemId"];
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(sent[1]["name"], "Anna");
    EXPECT_EQ(sent[2]["itemId"], id);
    EXPECT_FALSE(world.store([&](testservice::ContactStore& s, testservice::ItemStore&) { return s.find(kEmail, id); }));
    EXPECT_EQ(payloadRows(), "0");
}

// The sync brought the service's copy of the contact before the create's
// answer: the local row gives way to it, with its extension rows.
TEST_F(ContactUpload, ALocalRowGivesWayToTheServicesCopySyncedFirst) {
    auto contact = localContact("Ann", "ann@example.com");
    world.service().script("api", "v1/items/update", testservice::faults::stall());
    Outcome created;
    change(contact, wan::UpdateContactTask::kCreate, created);
    ASSERT_TRUE(runMainUntil([&] {
        return world.service().waitForInFlight("api", "v1/items/update", 1, std::chrono::milliseconds(0));
    }));
    // The service has the contact already and the sync hands it out before
    // the create's answer arrives.
    world.store([](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.put(items, kEmail, testservice::MailboxSeed::kContactFolderId,
              {{"name", "Ann"}, {"email", "ann@example.com"}, {"extend", json::array({{{"flag", 1}, {"name", "email"}, {"value", "second@example.com"}}})}},
              "contact-ann");
        s.takeIdOfNextCreate("contact-ann");
        return 0;
    });
    EXPECT_EQ(world.sync({personal})->code, 0);
    EXPECT_EQ(world.value("SELECT count(*) FROM Contact"), "2");
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return created.successes + created.failures > 0; }));
    drainMain();
    EXPECT_EQ(created.successes, 1);
    flushWrites(world.database);
    EXPECT_EQ(world.value("SELECT group_concat(itemID) FROM Contact"), "contact-ann");
    EXPECT_EQ(world.orphanFields(), 0);
    EXPECT_EQ(world.value("SELECT count(*) FROM BadKeyValue"), "1");
}

// Two creates of one new contact queued before the first is answered (a
// resend picked from the row before that answer, an edit that found no
// upload on its way): the second goes up as the contact's update, so the
// service makes it once; a restart before the second has run sends its
// stored payload as that update too.
TEST_F(ContactUpload, ASecondCreateOfARowMadeMeanwhileGoesUpAsItsUpdate) {
    auto contact = localContact("Ann", "ann@example.com");
    world.service().script("api", "v1/items/update", testservice::faults::delay(std::chrono::milliseconds(0)));
    world.service().script("api", "v1/items/update", testservice::faults::stall());
    Outcome first, second;
    change(contact, wan::UpdateContactTask::kCreate, first);
    auto edited = contact->mutableCopy();
    edited->setName("Anna");
    const std::string secondId = change(edited, wan::UpdateContactTask::kCreate, second)->clientId;
    ASSERT_TRUE(runMainUntil([&] {
        return first.successes + first.failures > 0 &&
               world.service().waitForInFlight("api", "v1/items/update", 1, std::chrono::milliseconds(0));
    }));
    EXPECT_EQ(first.successes, 1);
    const std::string itemID = world.value("SELECT itemID FROM Contact WHERE rid = " + std::to_string(contact->rid()));
    ASSERT_FALSE(itemID.empty());
    flushWrites(world.database);
    const json stored = json::parse(
        world.value("SELECT CAST(content AS TEXT) FROM PayloadDAO WHERE CAST(content AS TEXT) LIKE '%" + secondId + "%'"));
    EXPECT_EQ(stored["action"], wan::UpdateContactTask::kUpdate);
    EXPECT_EQ(stored["contact"]["itemID"], itemID);

    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return second.successes + second.failures > 0; }));
    drainMain();
    EXPECT_EQ(second.successes, 1);
    auto sent = received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["action"], 1);
    EXPECT_EQ(sent[1]["action"], 2);
    EXPECT_EQ(sent[1]["itemId"], itemID);
    auto all = world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.all(kEmail); });
    ASSERT_EQ(all.size(), 1u) << "the contact was made twice";
    EXPECT_EQ(all[0]["name"], "Anna");
    EXPECT_EQ(payloadRows(), "0");
}

// A resend sends the row as it stands when it runs: nothing when the row no
// longer waits (an upload of it was answered since the row was picked), and
// an edit saved since the row was picked when it still does.
TEST_F(ContactUpload, AResendSendsTheRowAsItStandsWhenItRuns) {
    auto contact = localContact("Ann", "ann@example.com");
    const auto mark = [&](int32_t change, const std::string& name) {
        world.exec("UPDATE Contact SET unsentChange = " + std::to_string(change) + ", name = '" + name +
                   "' WHERE rid = " + std::to_string(contact->rid()));
    };
    const auto resend = [&](Outcome& outcome) {
        auto task = std::make_shared<wan::UpdateContactTask>(wan::SDKContext::sharedInstance(), world.account);
        task->contact = contact;  // as picked, before the row changed
        task->folderId = personal->folderID();
        task->type = personal->type();
        task->action = wan::UpdateContactTask::kCreate;
        task->resend = true;
        task->successCallback = [&outcome] { ++outcome.successes; };
        task->failureCallback = [&outcome](const wan::ErrorPtr&) { ++outcome.failures; };
        EXPECT_TRUE(wan::UpdateContactTask::QueueIfIdle(task));
        ASSERT_TRUE(runMainUntil([&] { return outcome.successes + outcome.failures > 0; }));
        drainMain();
    };
    mark(0, "Ann");
    Outcome unmarked;
    resend(unmarked);
    EXPECT_EQ(unmarked.successes, 1);
    EXPECT_TRUE(received().empty()) << "a row that no longer waits was sent";

    mark(wan::UpdateContactTask::kCreate, "Anna");
    Outcome marked;
    resend(marked);
    EXPECT_EQ(marked.successes, 1);
    auto sent = received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["action"], 1);
    EXPECT_EQ(sent[0]["name"], "Anna");
    EXPECT_EQ(sent[0]["extend"], json::parse(R"([{"flag": 1, "name": "email", "value": "second@example.com"}])"));
    EXPECT_EQ(world.value("SELECT unsentChange FROM Contact WHERE rid = " + std::to_string(contact->rid())), "0");
}

// The service made the contact but its answer could not be written into the
// row: the change is not called done. It is sent again under its client id
// (the service answers what it made, once) until the row takes the answer.
TEST_F(ContactUpload, AnAnswerTheRowCannotTakeIsSentAgainNotCalledDone) {
    auto contact = localContact("Ann", "ann@example.com");
    world.exec("CREATE TRIGGER refuse_answer BEFORE UPDATE OF itemID ON Contact BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Outcome outcome;
    const std::string clientId = change(contact, wan::UpdateContactTask::kCreate, outcome)->clientId;
    const auto sent = [&] {
        return world.store([&](testservice::ContactStore& s, testservice::ItemStore&) {
            return s.requestsWithClientId(kEmail, clientId);
        });
    };
    ASSERT_TRUE(runMainUntil([&] { return sent() >= 2 || outcome.successes + outcome.failures > 0; }));
    EXPECT_EQ(outcome.successes, 0) << "an answer not stored was called done";
    world.exec("DROP TRIGGER refuse_answer");
    ASSERT_TRUE(runMainUntil([&] { return outcome.successes + outcome.failures > 0; }));
    drainMain();
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    const std::string itemID = world.value("SELECT itemID FROM Contact WHERE rid = " + std::to_string(contact->rid()));
    EXPECT_FALSE(itemID.empty());
    auto all = world.store([](testservice::ContactStore& s, testservice::ItemStore&) { return s.all(kEmail); });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["itemId"], itemID);
    EXPECT_EQ(payloadRows(), "0");
}

TEST_F(ContactUpload, AFailedAnswerIsHeardOnce) {
    auto contact = localContact("Ann", "ann@example.com");
    world.service().script("api", "v1/items/update", testservice::faults::resultCode(500, "broken"));
    Outcome outcome;
    change(contact, wan::UpdateContactTask::kCreate, outcome);
    ASSERT_TRUE(runMainUntil([&] { return outcome.successes + outcome.failures > 0; }));
    drainMain();
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.code, wan::Error::TranslateCode(500));
    EXPECT_EQ(world.value("SELECT itemID FROM Contact WHERE rid = " + std::to_string(contact->rid())), "");
    // An unknown contact is answered 404.
    auto stranger = contact->mutableCopy();
    stranger->setItemID("no-such-contact");
    Outcome missing;
    change(stranger, wan::UpdateContactTask::kUpdate, missing);
    ASSERT_TRUE(runMainUntil([&] { return missing.successes + missing.failures > 0; }));
    EXPECT_EQ(missing.failures, 1);
}

}  // namespace

namespace {

// A change run again after a restart goes under the client id it was made
// with; a change stored before changes had one draws its own.
TEST(ContactUploadPayload, AChangeKeepsItsClientIdThroughItsStoredPayload) {
    auto made = std::make_shared<wan::UpdateContactTask>(nullptr, nullptr);
    made->contact = std::make_shared<wan::MutableContact>();
    made->action = wan::UpdateContactTask::kCreate;
    EXPECT_FALSE(made->clientId.empty());
    EXPECT_NE(std::make_shared<wan::UpdateContactTask>(nullptr, nullptr)->clientId, made->clientId);
    json11::Json::object stored;
    made->payload_to_json(stored);
    auto reloaded = std::make_shared<wan::UpdateContactTask>(nullptr, nullptr);
    reloaded->payload_init_with_json(stored);
    EXPECT_EQ(reloaded->clientId, made->clientId);
    stored.erase("clientId");
    auto older = std::make_shared<wan::UpdateContactTask>(nullptr, nullptr);
    older->payload_init_with_json(stored);
    EXPECT_FALSE(older->clientId.empty());
    EXPECT_NE(older->clientId, made->clientId);
}

}  // namespace
