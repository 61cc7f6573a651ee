// The settings and device-token tasks against the local test service: what a
// download writes, what an upload sends, that a download followed by an
// upload gives the service back what it holds, and how a bound token is
// remembered and named by the next bind.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/task/am_task_center.h"
#include "src/mail_common/push/config_tasks.h"
#include "src/mail_common/push/device_token.h"
#include "src/mail_common/push/push_config.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/service/push_state.h"
#include "tests/src/mail_common/push/push_test_support.h"

namespace pushtest {
namespace {

namespace ts = quenrak::testservice;

// The one signed-in account of these tests. It keys both the user database the tasks write to and
// the service's token table, so checks on either side refer to the same user.
constexpr const char* kPushTasksEmail = "ana@example.com";
constexpr const char* kDevice = "device-ana";
constexpr const char* kUserset = "v1/system/userset";

// Parses the "data" parameter of a recorded request. A missing or malformed parameter becomes a
// null value instead of an error, and each field read from it is then null, "" or 0. An is_null()
// check would therefore pass on an unreadable payload too, so tests pair it with a check on a
// field that must be present.
json11::Json dataOf(const ts::RecordedRequest& request) {
    std::string error;
    return json11::Json::parse(request.param("data").value_or(""), error);
}

// Runs a task on "normal_queue_id" and waits for its one outcome.
struct Outcome {
    // Counters rather than flags, so that a task reporting twice, or reporting both success and
    // failure, shows up in the numbers. The code stays 0 and the message empty unless the failure
    // callback runs.
    int successes = 0;
    int failures = 0;
    int64_t code = 0;
    std::string message;
};

Outcome run(const std::shared_ptr<wan::AMBaseTask>& task) {
    // Both callbacks hold the outcome through their own shared pointer. If the wait below gives
    // up, a callback that comes late still writes to live memory and not to a local of a function
    // that has returned.
    auto outcome = std::make_shared<Outcome>();
    task->successCallback = [outcome] { outcome->successes++; };
    task->failureCallback = [outcome](const wan::ErrorPtr& error) {
        outcome->failures++;
        // A failure that brings no error object is recorded as -1, which keeps it apart from the 0
        // of a task that never failed.
        outcome->code = error ? error->error_code() : -1;
        outcome->message = error ? error->error_msg() : "";
    };
    // The callbacks must be in place before this call, since the task may run as soon as it is
    // queued.
    wan::SDKRoot::GetTaskCenter()->addTask(task, wan::kNormalQueueID);
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. After a
    // timeout the outcome comes back with both counters at 0, so the caller's own checks fail as
    // well.
    EXPECT_TRUE(runMainUntil([&] { return outcome->successes + outcome->failures > 0; }));
    // The wait ends at the first outcome. Draining the main queue before the copy is taken lets a
    // second callback that is already queued be counted, which gives checks such as "one success,
    // no failures" their meaning.
    drainMain();
    return *outcome;
}

class PushTasks : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<PushWorld>();
        account = world->signIn(kPushTasksEmail);
        // The same id is the key of the service's device table in serviceHolds() and
        // serviceSettings(). It must be stored before a settings task runs, or the request would
        // not name the device whose settings the test has prepared.
        world->world.keyChain->put("deviceId", kDevice);
    }
    // Ends the world here rather than with the fixture's members: its destructor unregisters the
    // sync services and clears the injected platform objects before the next test builds a world
    // of its own.
    void TearDown() override { world.reset(); }

    ts::ServiceState& service() { return world->world.service.state(); }
    std::shared_ptr<gem::Context> db() { return world->database(kPushTasksEmail); }

    void serviceHolds(const ts::PushDeviceSettings& settings) {
        // Stores a copy and replaces the device's whole entry. Changing the caller's struct
        // afterwards has no effect on the service until this is called again.
        service().with([&](ts::StateData& data) { data.push.devices[kDevice] = settings; });
    }
    ts::PushDeviceSettings serviceSettings() {
        return service().with([](ts::StateData& data) { return data.push.devices[kDevice]; });
    }

    // Reads the whole settings table, so that tests can check how many rows there are as well as
    // what they hold. Pending writes are flushed first, and the read is waited for, which is why
    // the lambda may fill a local by reference.
    std::vector<std::shared_ptr<wan::AccountConfig>> settingsRows() {
        std::vector<std::shared_ptr<wan::AccountConfig>> rows;
        flushWrites(db());
        db()->executeReadAndWait(
            [&](const std::shared_ptr<gem::ReadConnection>& c) { rows = wan::AccountConfig::allObjects(c); });
        return rows;
    }
    // Looks the folder up by id and local type together. A missing folder also yields false, so
    // the expectation inside is what tells "no such folder" from "push is off".
    bool folderPushes(const std::string& id, int32_t type) {
        bool push = false;
        flushWrites(db());
        db()->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto folder = wan::GetFolderWithFolderIdAndType(c, id, type);
            EXPECT_TRUE(folder) << id;
            push = folder && folder->shouldPush();
        });
        return push;
    }

    std::unique_ptr<PushWorld> world;
    std::shared_ptr<wan::Account> account;
};

TEST_F(PushTasks, ADownloadOfTextValuesInsertsTheSettingsRowAndSetsTheNamedFoldersFlags) {
    // The service names folder types by its own numbers, while the rows below are stored with
    // local ones. The answer has to be written in server types for the download to find its
    // folders.
    const int32_t inboxType = wan::ServerFolderTypeFromLocalType(wan::kLocalFolderInbox);
    const int32_t sentType = wan::ServerFolderTypeFromLocalType(wan::kLocalFolderSent);
    // The flags start as the opposite of what the service will say: inbox goes from false to true
    // and sent from true to false. A download that left the folders alone could not pass.
    world->addFolder(kPushTasksEmail, "inbox", wan::kLocalFolderInbox, false);
    world->addFolder(kPushTasksEmail, "sent", wan::kLocalFolderSent, true);
    world->addFolder(kPushTasksEmail, "other", wan::kLocalFolderUserMail, true);
    ts::PushDeviceSettings held;
    held.enablePush = true;
    held.enablePushDnd = true;
    held.showBadge = false;
    held.hasDnd = true;
    held.dndStartTime = 22;
    held.dndDuration = 480;
    held.timeZone = 8;
    held.folders = {{"inbox", inboxType, true},
                    {"sent", sentType, false},
                    // Not here, and a type without a local one: both change nothing.
                    {"gone", inboxType, true},
                    {"other", 9999, false}};
    serviceHolds(held);
    ASSERT_TRUE(settingsRows().empty());

    auto outcome = run(std::make_shared<wan::DownloadConfigTask>(wan::SDKContext::sharedInstance(), kPushTasksEmail));
    EXPECT_EQ(outcome.successes, 1) << outcome.message;
    EXPECT_EQ(outcome.failures, 0);

    // The answer carried texts only ("1", "true", "22").
    const auto answers = world->world.service.requestsTo("api", kUserset);
    // The count is asserted before the first element is read, since indexing an empty list would
    // be undefined behaviour.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].replyBody.find(R"("enablePush":"1")"), std::string::npos) << answers[0].replyBody;
    EXPECT_EQ(dataOf(answers[0])["deviceid"].string_value(), kDevice);

    const auto rows = settingsRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]->enablePush());
    EXPECT_TRUE(rows[0]->enablePushDnd());
    EXPECT_FALSE(rows[0]->showBadge());
    EXPECT_EQ(rows[0]->dndStartTime(), 22);
    EXPECT_EQ(rows[0]->dndDuration(), 480);
    EXPECT_EQ(rows[0]->timeZone(), 8);
    EXPECT_TRUE(folderPushes("inbox", wan::kLocalFolderInbox));
    EXPECT_FALSE(folderPushes("sent", wan::kLocalFolderSent));
    // The answer named this folder's id with push off, but under type 9999. The stored flag is
    // still true, so an id alone is not enough to change a folder.
    EXPECT_TRUE(folderPushes("other", wan::kLocalFolderUserMail));

    // A second download updates the one row rather than adding another.
    held.enablePush = false;
    serviceHolds(held);
    outcome = run(std::make_shared<wan::DownloadConfigTask>(wan::SDKContext::sharedInstance(), kPushTasksEmail));
    EXPECT_EQ(outcome.successes, 1) << outcome.message;
    ASSERT_EQ(settingsRows().size(), 1u);
    EXPECT_FALSE(settingsRows()[0]->enablePush());
}

TEST_F(PushTasks, DownloadThenUploadSendsBackWhatTheServiceHolds) {
    world->addFolder(kPushTasksEmail, "inbox", wan::kLocalFolderInbox, false);
    // The service's hour stays at 3 while the zone runs through negative, zero and positive
    // offsets. If the hour were converted for display and not converted back in the same way, the
    // upload would carry something other than 3 in a zone where the conversion changes it.
    for (const int32_t zone : {-5, 0, 8, 14}) {
        SCOPED_TRACE(zone);
        // A fresh facade per zone: after an upload the settings stay marked
        // changed, and the next Sync would upload again.
        auto config = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
        ts::PushDeviceSettings held;
        held.enablePush = true;
        held.enablePushDnd = true;
        held.showBadge = true;
        held.hasDnd = true;
        held.dndStartTime = 3;
        held.dndDuration = 120;
        held.timeZone = zone;
        held.folders = {{"inbox", wan::ServerFolderTypeFromLocalType(wan::kLocalFolderInbox), true}};
        serviceHolds(held);
        // Drops the requests of the previous zone, so that the count of two below means one
        // download and one upload of this round.
        world->world.service.clearRequests();

        auto down = std::make_shared<Answer>();
        // Nothing has been set on this facade yet, so this Sync takes the download path. The
        // second Sync, after a setter has run, uploads.
        config->Sync(down);
        ASSERT_TRUE(runMainUntil([&] { return down->calls.load() > 0; }));
        // Answer starts with the code -12345, so a 0 here was really delivered by the callback and
        // is not a value left from construction.
        ASSERT_EQ(down->code.load(), 0) << down->message;
        EXPECT_FALSE(config->changed());
        // The user sees the hour of their own zone.
        EXPECT_EQ(config->dndStart(), wan::ServiceDndHourToLocal(3, zone));
        EXPECT_EQ(config->timeZone(), zone);

        // Sets the value the service already holds. The setter still marks the settings changed,
        // which forces an upload without altering any content, so what is sent can be compared
        // directly with what was downloaded.
        config->setEnablePush(true);
        ASSERT_TRUE(config->changed());
        auto up = std::make_shared<Answer>();
        config->Sync(up);
        ASSERT_TRUE(runMainUntil([&] { return up->calls.load() > 0; }));
        ASSERT_EQ(up->code.load(), 0) << up->message;

        const auto sent = world->world.service.requestsTo("api", kUserset);
        // Both directions use the same path, so the order tells them apart: sent[0] is the
        // download and sent[1] the upload.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].method, "POST");
        const auto data = dataOf(sent[1]);
        EXPECT_EQ(data["deviceid"].string_value(), kDevice);
        EXPECT_EQ(data["deviceSet"]["dndStartTime"].int_value(), 3);
        EXPECT_EQ(data["deviceSet"]["dndDuration"].int_value(), 120);
        EXPECT_EQ(data["deviceSet"]["timeZone"].int_value(), zone);
        EXPECT_TRUE(data["userFolderSet"][0]["folderSet"]["shouldPush"].bool_value());
        const auto after = serviceSettings();
        EXPECT_EQ(after.dndStartTime, 3);
        EXPECT_EQ(after.timeZone, zone);
    }
}

TEST_F(PushTasks, AnAnswerWhoseDataIsNoObjectFailsAndWritesNothing) {
    world->addFolder(kPushTasksEmail, "inbox", wan::kLocalFolderInbox, false);
    // A string, an empty array and null. The result code is 200 each time, so the request itself
    // counts as answered and the failure has to come from the check on "data".
    for (const auto& data : {json11::Json("not an object"), json11::Json(json11::Json::array{}), json11::Json()}) {
        SCOPED_TRACE(data.dump());
        world->world.service.script(
            "api", kUserset,
            ts::faults::answer(ts::Reply::json({{"resultCode", 200}, {"resultMsg", ""}, {"data", nlohmann::json::parse(data.dump())}})));
        const auto outcome = run(std::make_shared<wan::DownloadConfigTask>(wan::SDKContext::sharedInstance(), kPushTasksEmail));
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_TRUE(settingsRows().empty());
        EXPECT_FALSE(folderPushes("inbox", wan::kLocalFolderInbox));
    }
    // A failed request writes nothing either.
    world->world.service.script("api", kUserset, ts::faults::resultCode(1001, "busy"));
    const auto outcome = run(std::make_shared<wan::DownloadConfigTask>(wan::SDKContext::sharedInstance(), kPushTasksEmail));
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message, "busy");
    EXPECT_TRUE(settingsRows().empty());
}

TEST_F(PushTasks, AnUploadSendsItsOwnCopyOfTheRowAndOnlyNonLocalMailFolders) {
    world->addFolder(kPushTasksEmail, "inbox", wan::kLocalFolderInbox, true);
    // Only the inbox may remain in the upload. This folder is left out as a local one, and the
    // contacts folder because it holds no mail; contacts has its push flag on, so the flag is not
    // what decides.
    world->addFolder(kPushTasksEmail, "outbox", wan::kLocalFolderOutbox, false, /*local=*/true);
    world->addFolder(kPushTasksEmail, "contacts", wan::kLocalFolderContacts, true);
    // Made without a database, so it stands for settings that were first set while the table had
    // no row.
    auto row = std::make_shared<wan::MutableAccountConfig>();
    row->setEnablePush(true);
    row->setEnablePushDnd(false);
    row->setDndStartTime(6);
    auto task = std::make_shared<wan::UploadConfigTask>(wan::SDKContext::sharedInstance(), kPushTasksEmail, row);
    // The caller goes on editing its row while the upload is queued.
    row->setEnablePush(false);
    row->setEnablePushDnd(true);
    const auto outcome = run(task);
    EXPECT_EQ(outcome.successes, 1) << outcome.message;

    const auto sent = world->world.service.requestsTo("api", kUserset);
    ASSERT_EQ(sent.size(), 1u);
    const auto data = dataOf(sent[0]);
    EXPECT_TRUE(data["deviceSet"]["enablePush"].bool_value());
    EXPECT_FALSE(data["deviceSet"]["enablePushDnd"].bool_value());
    // The row holds 6 as its start hour, but quiet hours are off in the copy that was sent, and
    // the hour is then left out. The check is for null because int_value() would read a missing
    // field as 0.
    EXPECT_TRUE(data["deviceSet"]["dndStartTime"].is_null());
    ASSERT_EQ(data["userFolderSet"].array_items().size(), 1u);
    EXPECT_EQ(data["userFolderSet"][0]["folderId"].string_value(), "inbox");
    // A row made for an empty table is stored as the table's row, with the
    // values the service took.
    ASSERT_EQ(settingsRows().size(), 1u);
    EXPECT_TRUE(settingsRows()[0]->enablePush());
    EXPECT_FALSE(settingsRows()[0]->enablePushDnd());
}

TEST_F(PushTasks, AnUploadStoresAStoredRowOnlyWhenTheServiceTookIt) {
    auto seeded = std::make_shared<wan::MutableAccountConfig>(db());
    db()->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        seeded->setShowBadge(true);
        // A failing ASSERT leaves only the lambda and not the test, so the row count checked
        // further down matters as well.
        ASSERT_TRUE(seeded->insertObject(c));
    });
    // The edit is made on a copy, so the stored row keeps showBadge at true until an upload writes
    // the new value.
    auto edited = seeded->mutableCopy();
    edited->setShowBadge(false);

    world->world.service.script("api", kUserset, ts::faults::resultCode(1001, "busy"));
    auto outcome = run(std::make_shared<wan::UploadConfigTask>(wan::SDKContext::sharedInstance(), kPushTasksEmail, edited));
    EXPECT_EQ(outcome.failures, 1);
    ASSERT_EQ(settingsRows().size(), 1u);
    EXPECT_TRUE(settingsRows()[0]->showBadge());

    // Sends the same edited row again after the refusal. The scripted reply served the first
    // request only, so this one gets the service's normal answer and the edit is stored.
    outcome = run(std::make_shared<wan::UploadConfigTask>(wan::SDKContext::sharedInstance(), kPushTasksEmail, edited));
    EXPECT_EQ(outcome.successes, 1) << outcome.message;
    EXPECT_FALSE(settingsRows()[0]->showBadge());
    // With an empty folder list "userFolderSet" is still an array.
    EXPECT_TRUE(dataOf(world->world.service.requestsTo("api", kUserset).back())["userFolderSet"].is_array());
}

TEST_F(PushTasks, AnUploadOfChangedFolderFlagsAloneSucceedsAndLeavesTheStoredRowAsItWas) {
    // Only a folder's push flag changed: the settings row has nothing new to
    // store once the service took the upload, which is no failure.
    world->addFolder(kPushTasksEmail, "inbox", wan::kLocalFolderInbox, true);
    auto seeded = std::make_shared<wan::MutableAccountConfig>(db());
    db()->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        seeded->setShowBadge(true);
        ASSERT_TRUE(seeded->insertObject(c));
    });
    auto config = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
    EXPECT_TRUE(config->showBadge());
    // Marks the settings changed without touching a column of the settings row. That is enough for
    // Sync to upload, and it leaves the row with nothing to write.
    config->setPushFoldersChanged(true);
    auto up = std::make_shared<Answer>();
    config->Sync(up);
    ASSERT_TRUE(runMainUntil([&] { return up->calls.load() > 0; }));
    EXPECT_EQ(up->code.load(), 0) << up->message;
    EXPECT_EQ(up->calls.load(), 1);

    const auto sent = world->world.service.requestsTo("api", kUserset);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(dataOf(sent[0])["userFolderSet"][0]["folderSet"]["shouldPush"].bool_value());
    ASSERT_EQ(settingsRows().size(), 1u);
    EXPECT_TRUE(settingsRows()[0]->showBadge());
}

TEST_F(PushTasks, WithoutAUserDatabaseTheSettingsReadDefaultsAndTheTasksFailAtOnce) {
    const std::string stranger = "nobody@example.com";
    auto outcome = run(std::make_shared<wan::DownloadConfigTask>(wan::SDKContext::sharedInstance(), stranger));
    EXPECT_EQ(outcome.failures, 1);
    outcome = run(std::make_shared<wan::UploadConfigTask>(wan::SDKContext::sharedInstance(), stranger,
                                                          std::make_shared<wan::MutableAccountConfig>()));
    EXPECT_EQ(outcome.failures, 1);
    // Both tasks gave up before sending anything, so the failures above come from the missing
    // database and not from an answer of the service.
    EXPECT_TRUE(world->world.service.requestsTo("api", kUserset).empty());

    auto config = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(),
                                                    quenrak::test::makeAccount(stranger));
    EXPECT_FALSE(config->enablePush());
    EXPECT_FALSE(config->enablePushDnd());
    EXPECT_FALSE(config->showBadge());
    EXPECT_EQ(config->dndStart(), 0);
    EXPECT_EQ(config->dndDuration(), 0);
    EXPECT_EQ(config->timeZone(), 0);
}

TEST_F(PushTasks, ASettingSetBeforeAnyReadIsUploadedAndKeptAcrossARestart) {
    ASSERT_TRUE(settingsRows().empty());
    auto config = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
    config->setEnablePush(true);
    config->setTimeZone(8);
    EXPECT_TRUE(config->changed());
    // Reads the value back before any Sync, from the row the facade holds in memory, since the
    // table is still empty.
    EXPECT_TRUE(config->enablePush());
    auto answer = std::make_shared<Answer>();
    config->Sync(answer);
    ASSERT_TRUE(runMainUntil([&] { return answer->calls.load() > 0; }));
    EXPECT_EQ(answer->code.load(), 0) << answer->message;
    const auto sent = world->world.service.requestsTo("api", kUserset);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_TRUE(serviceSettings().enablePush);
    // What a new start of the program reads: the stored row.
    ASSERT_EQ(settingsRows().size(), 1u);
    // A new facade shares nothing in memory with the first, so its values can come only from the
    // database.
    auto restarted = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
    EXPECT_TRUE(restarted->enablePush());
    EXPECT_EQ(restarted->timeZone(), 8);

    // The folders' flag, too, marks the settings changed before any read.
    auto folders = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
    folders->setPushFoldersChanged(false);
    EXPECT_FALSE(folders->changed());
    folders->setPushFoldersChanged(true);
    EXPECT_TRUE(folders->changed());
}

// The facade keeps its unbound row after the first upload stored a copy of
// it: a later upload of the same facade is stored too, into that row, and
// leaves the columns other kits wrote there.
TEST_F(PushTasks, ALaterUploadOfSettingsFirstSetBeforeAnyRowIsStoredIntoTheRowTheFirstMade) {
    ASSERT_TRUE(settingsRows().empty());
    auto config = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
    auto sync = [&] {
        auto answer = std::make_shared<Answer>();
        config->Sync(answer);
        ASSERT_TRUE(runMainUntil([&] { return answer->calls.load() > 0; }));
        EXPECT_EQ(answer->code.load(), 0) << answer->message;
    };
    config->setEnablePush(true);
    config->setTimeZone(8);
    sync();
    ASSERT_EQ(settingsRows().size(), 1u);
    // Another kit's column of the same row, written meanwhile.
    db()->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Changes the row through an object of its own, so the facade's copy in memory knows
        // nothing of the cached months.
        auto row = wan::AccountConfig::allObjects(c).front()->mutableCopy();
        row->setCachedMonths({202501});
        ASSERT_TRUE(row->updateObject(c));
    });

    config->setEnablePush(false);
    config->setShowBadge(true);
    sync();
    EXPECT_FALSE(serviceSettings().enablePush);
    const auto rows = settingsRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->enablePush());
    EXPECT_TRUE(rows[0]->showBadge());
    EXPECT_EQ(rows[0]->timeZone(), 8);
    // The facade never saw this column. Had the second upload written its whole row, the set would
    // now be empty; only the columns that were set may reach the table.
    EXPECT_EQ(rows[0]->cachedMonths(), (std::set<int64_t>{202501}));

    // What a new start of the program reads, and uploads with its next change.
    auto restarted = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
    EXPECT_FALSE(restarted->enablePush());
    EXPECT_TRUE(restarted->showBadge());
}

// Reads the token remembered in the account row, which lives in the root database and not in the
// user's. The result is "" both without a row and without a bound token, and "fresh" is written
// only when a row was found.
std::string boundToken(const std::string& email, std::string* fresh = nullptr) {
    std::string token;
    auto accounts = wan::SDKContext::sharedInstance()->rootContext();
    flushWrites(accounts);
    accounts->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = wan::Account::queryWithCondition("email = ?", c);
        query->bind(email);
        auto rows = wan::Account::objectsFromQuery(query);
        if (rows.empty()) return;
        token = rows.front()->oldDeviceToken();
        if (fresh) *fresh = rows.front()->theNewDeviceToken();
    });
    return token;
}

TEST_F(PushTasks, ASecondBindNamesTheFirstTokenAsThePreviousOne) {
    const char* kPath = "v1/system/devicetoken";
    // Overrides the id stored by SetUp, so that the first bind runs without one and must leave
    // "deviceID" out.
    world->world.keyChain->put("deviceId", "");
    auto first = run(std::make_shared<wan::BindDeviceTokenTask>(kPushTasksEmail, "token-one", "", ""));
    EXPECT_EQ(first.successes, 1) << first.message;
    // Starts as a value the row would not hold, so the empty string expected below must have been
    // read from the row.
    std::string fresh = "x";
    EXPECT_EQ(boundToken(kPushTasksEmail, &fresh), "token-one");
    EXPECT_EQ(fresh, "");

    world->world.keyChain->put("deviceId", kDevice);
    auto second = run(std::make_shared<wan::BindDeviceTokenTask>(kPushTasksEmail, "token-two", "pel-1", "rq-1"));
    EXPECT_EQ(second.successes, 1) << second.message;
    EXPECT_EQ(boundToken(kPushTasksEmail), "token-two");

    const auto sent = world->world.service.requestsTo("api", kPath);
    ASSERT_EQ(sent.size(), 2u);
    const auto one = dataOf(sent[0]);
    EXPECT_EQ(one["deviceCode"].string_value(), "token-one");
    EXPECT_EQ(one["os"].string_value(), "Debian 12");
    EXPECT_TRUE(one["preDeviceCode"].is_null());
    EXPECT_TRUE(one["pelgrid"].is_null());
    EXPECT_TRUE(one["rqDeviceID"].is_null());
    EXPECT_TRUE(one["deviceID"].is_null());
    const auto two = dataOf(sent[1]);
    EXPECT_EQ(two["deviceCode"].string_value(), "token-two");
    // The first bind left "token-one" in the account row, and this bind reads it from there: the
    // caller passed only "token-two".
    EXPECT_EQ(two["preDeviceCode"].string_value(), "token-one");
    EXPECT_EQ(two["pelgrid"].string_value(), "pel-1");
    EXPECT_EQ(two["rqDeviceID"].string_value(), "rq-1");
    EXPECT_EQ(two["deviceID"].string_value(), kDevice);
    EXPECT_TRUE(sent[1].param("fp").has_value());
    const auto binding = service().with([](ts::StateData& data) { return data.push.tokens[kPushTasksEmail]; });
    EXPECT_EQ(binding.bound, "token-two");
    EXPECT_EQ(binding.previous, "token-one");
}

TEST_F(PushTasks, ABindWithoutAnAccountRowFailsAtOnceAndAFailedBindChangesNothing) {
    auto missing = run(std::make_shared<wan::BindDeviceTokenTask>("nobody@example.com", "token-x", "", ""));
    EXPECT_EQ(missing.failures, 1);
    // The code is the task's own constant, and no request goes out, so the caller can tell this
    // case from a refusal by the service.
    EXPECT_EQ(missing.code, wan::BindDeviceTokenTask::kNoAccountCode);
    EXPECT_TRUE(world->world.service.requestsTo("api", "v1/system/devicetoken").empty());

    ASSERT_EQ(run(std::make_shared<wan::BindDeviceTokenTask>(kPushTasksEmail, "token-one", "", "")).successes, 1);
    world->world.service.script("api", "v1/system/devicetoken", ts::faults::resultCode(1001, "busy"));
    auto failed = run(std::make_shared<wan::BindDeviceTokenTask>(kPushTasksEmail, "token-two", "", ""));
    EXPECT_EQ(failed.failures, 1);
    EXPECT_EQ(failed.message, "busy");
    // The refused token is not remembered. The next bind therefore still names "token-one", the
    // token the service really holds, as the previous one.
    EXPECT_EQ(boundToken(kPushTasksEmail), "token-one");
}

TEST_F(PushTasks, TheFacadeBindsAndUnbindsThroughItsCallback) {
    auto facade = wan::PushService::Create(world->world.root());
    auto user = wan::SDKRoot::GetUserCache()->GetUser(kPushTasksEmail, false);
    ASSERT_TRUE(user);
    auto bound = std::make_shared<Answer>();
    facade->BindAPNSDeviceToken(user, "token-one", "", "", bound);
    ASSERT_TRUE(runMainUntil([&] { return bound->calls.load() > 0; }));
    EXPECT_EQ(bound->code.load(), 0) << bound->message;

    world->world.keyChain->put("deviceId", "");
    auto unbound = std::make_shared<Answer>();
    // Unbinding is given no user, and it goes to the "auth" host instead of "api". The service
    // finds the binding by the token alone, as the account's entry checked below shows.
    facade->UnBindAPNSDeviceToken(nullptr, "token-one", "", "", unbound);
    ASSERT_TRUE(runMainUntil([&] { return unbound->calls.load() > 0; }));
    EXPECT_EQ(unbound->code.load(), 0) << unbound->message;
    const auto sent = world->world.service.requestsTo("auth", "v1/system/unbind");
    ASSERT_EQ(sent.size(), 1u);
    // The application fields travel as parameters; the signer writes them
    // in its own spelling.
    EXPECT_EQ(sent[0].param("appName").value_or(""), "QuenrakTest");
    EXPECT_EQ(sent[0].param("appVer").value_or(""), "1.2.3");
    const auto data = dataOf(sent[0]);
    EXPECT_EQ(data["deviceToken"].string_value(), "token-one");
    EXPECT_TRUE(data["pelgrid"].is_null());
    EXPECT_TRUE(data["rqDeviceID"].is_null());
    EXPECT_TRUE(data["appname"].is_null());
    const auto binding = service().with([](ts::StateData& d) { return d.push.tokens[kPushTasksEmail]; });
    EXPECT_EQ(binding.bound, "");
    EXPECT_EQ(binding.previous, "token-one");

    world->world.service.script("auth", "v1/system/unbind", ts::faults::resultCode(1001, "busy"));
    auto failed = std::make_shared<Answer>();
    facade->UnBindAPNSDeviceToken(nullptr, "token-one", "", "", failed);
    ASSERT_TRUE(runMainUntil([&] { return failed->calls.load() > 0; }));
    drainMain();
    // The wait above ends at the first call, so the queue is drained before counting; a failure
    // must reach the callback exactly once.
    EXPECT_EQ(failed->calls.load(), 1);
    EXPECT_NE(failed->code.load(), 0);
    EXPECT_EQ(failed->domain, "ZorvelSDKCommon");
}

}  // namespace
}  // namespace pushtest
