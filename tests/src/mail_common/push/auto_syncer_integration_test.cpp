// The auto syncer with a recording connection and folder sync: what a
// start subscribes to, how each type of notification is handled, how folder
// pushes wait while a module's sync runs, the 300-second monitor on the
// main loop's hand-moved clock, and the log upload instruction.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <set>

#include "driver/event/notification_center.h"
#include "driver/rpc/json_serializer.h"
#include "platform/linux/main_loop.h"
#include "tests/service/push_state.h"
#include "tests/src/mail_common/push/push_fakes.h"
#include "tests/src/mail_common/push/push_test_support.h"
#include "tests/support/capture_logger.h"

namespace pushtest {
namespace {

namespace ts = quenrak::testservice;
using namespace std::chrono_literals;

// Drives one wan::AutoSyncer directly, through Start and OnReceiveNotification, with recording
// fakes on either side of it. The push fake notes the connection calls in order. The sync fake
// keeps each sync it is asked for open until the test ends it with report and the index of that
// call, so a test decides how long a module stays busy. Notifications are plain JSON built by
// folderPush and typed, and clock time passes only through runFor, which lets the monitor be
// checked to the second.
constexpr const char* kSyncerEmail = "ana@example.com";

// The error text is dropped: json11 gives a null value for text it can't parse, and looking up a
// field in that yields an empty string, so bad input shows up as a failed comparison.
json11::Json parse(const std::string& text) {
    std::string error;
    return json11::Json::parse(text, error);
}

// Type and folder type are strings in a pushed line, while the subscription records carry the
// folder type as a number. Each folder gets type "1", so only the ids tell the folders of one push
// apart.
json11::Json folderPush(const std::vector<std::string>& ids, const std::string& master = kSyncerEmail) {
    json11::Json::array folders;
    for (const auto& id : ids) folders.push_back(json11::Json::object{{"folderId", id}, {"folderType", "1"}});
    return json11::Json::object{{"type", "800"}, {"email", master}, {"data", json11::Json::object{{"folders", folders}}}};
}

// Has no "data" field, so it suits the types that are handled by type and address alone.
json11::Json typed(const std::string& type, const std::string& master = kSyncerEmail) {
    return json11::Json::object{{"type", type}, {"email", master}};
}

class Instruction : public zorvel_gen::SystemInstruction {
public:
    int32_t type() override { return 1; }
    void ExecuteInstruction(const std::string& address, const std::string& params) override {
        calls.push_back({address, params});
    }
    std::vector<std::pair<std::string, std::string>> calls;
};

// The fixture holds the fakes itself, so what they recorded can still be read after the syncer has
// been destroyed.
class AutoSyncerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<PushWorld>();
        world->signIn(kSyncerEmail);
        // The manual clock goes in before the syncer is made, so that its timers run on hand-moved
        // time from the first one on.
        zorvel::platform::MainLoop::instance()->setTimeSource(clock);
        // Each pair is a folder id and its sync key. The empty key makes "sent" a folder that has
        // not been synced yet, which the completion flag reports later.
        mail->ownFolders = {{"inbox", "k1"}, {"sent", ""}};
        syncer = std::make_shared<wan::AutoSyncer>(kSyncerEmail, push, sync);
        // Registers a module once for each of its push types: mail under 800 and 700, calendar
        // under 800 only. The number of registrations matters, because Start collects folders per
        // registration.
        for (const auto& biz : {std::static_pointer_cast<wan::IAutoSyncBiz>(mail), std::static_pointer_cast<wan::IAutoSyncBiz>(calendar)}) {
            for (const int32_t type : biz->GetPushTypes()) syncer->RegisterBiz(biz, type);
        }
    }
    // The syncer goes first and the main loop is drained while the world still exists, so tasks it
    // left behind find what they use. The time source and the folder refresher belong to the whole
    // process and would otherwise carry over into the next test.
    void TearDown() override {
        syncer.reset();
        drainMain();
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
        wan::AutoSyncer::SetFolderRefresher(nullptr);
        world.reset();
    }
    void runFor(std::chrono::milliseconds span) { zorvel::platform::MainLoop::instance()->runFor(span); }

    quenrak::test::ScopedCaptureLogger log;
    std::unique_ptr<PushWorld> world;
    std::shared_ptr<zorvel::platform::ManualClock> clock = std::make_shared<zorvel::platform::ManualClock>();
    std::shared_ptr<RecordingPushService> push = std::make_shared<RecordingPushService>();
    std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>();
    std::shared_ptr<FakeBiz> mail = std::make_shared<FakeBiz>(
        "mail", std::vector<int32_t>{800, 700}, std::vector<std::pair<std::string, int32_t>>{{"inbox", 1}, {"sent", 3}});
    std::shared_ptr<FakeBiz> calendar =
        std::make_shared<FakeBiz>("calendar", std::vector<int32_t>{800}, std::vector<std::pair<std::string, int32_t>>{{"0", 8}});
    std::shared_ptr<wan::AutoSyncer> syncer;
};

TEST_F(AutoSyncerTest, StartResubscribesWithEveryModulesFoldersOncePerPushType) {
    syncer->Start();
    // The order is part of the check: the old connection is dropped first, and the receiver and
    // folders are set before Connect, which subscribes with them.
    EXPECT_EQ(push->calls, (std::vector<std::string>{"Disconnect", "SetProcessor", "SetSubscribeFolders", "Connect"}));
    EXPECT_EQ(push->processor.lock(), syncer);
    // A multiset ignores the order of the records but keeps repeats: two mail folders for two
    // types plus one calendar folder make five.
    std::multiset<std::string> records;
    for (const auto& folder : push->folders) records.insert(wan::JSONSerializer::ToJson(folder).dump());
    // The mail module is registered for 800 and 700: its folders come twice.
    EXPECT_EQ(records, (std::multiset<std::string>{
                           R"({"folderId": "inbox", "folderType": 1})", R"({"folderId": "inbox", "folderType": 1})",
                           R"({"folderId": "sent", "folderType": 3})", R"({"folderId": "sent", "folderType": 3})",
                           R"({"folderId": "0", "folderType": 8})"}));
    EXPECT_TRUE(log->contains("<Push> Connect Push Service~~~"));
    EXPECT_GT(syncer->monitorTimerId(), 0);
}

TEST_F(AutoSyncerTest, AFolderPushSyncsTheNamedFoldersOfEachModuleThatOwnsThem) {
    syncer->Start();
    // "elsewhere" belongs to neither module, so it has to drop out of the sync without holding
    // back the other two.
    syncer->OnReceiveNotification(folderPush({"inbox", "sent", "elsewhere"}));
    // The calendar owns none of them and starts nothing.
    ASSERT_EQ(sync->calls.size(), 1u);
    EXPECT_EQ(sync->calls[0].folderIds, (std::vector<std::string>{"inbox", "sent"}));
    EXPECT_EQ(sync->calls[0].typeName, "mail");
    EXPECT_EQ(sync->calls[0].filterType, 0);
    EXPECT_EQ(sync->calls[0].windowSize, 20);
    EXPECT_TRUE(syncer->isBusy("mail"));
    EXPECT_FALSE(syncer->isBusy("calendar"));
    EXPECT_EQ(mail->askedFor, (std::vector<std::string>{kSyncerEmail}));

    // Ends the sync with index 0. The module is free again and gets its completion within this
    // call, without the main loop having to run.
    sync->report(0);
    EXPECT_FALSE(syncer->isBusy("mail"));
    ASSERT_EQ(mail->completions.size(), 1u);
    // "sent" had no sync key yet.
    EXPECT_TRUE(mail->completions[0].second);
}

TEST_F(AutoSyncerTest, FoldersPushedDuringASyncWaitOncePerFolderAndAreSyncedTogetherWhenItReports) {
    syncer->Start();
    syncer->OnReceiveNotification(folderPush({"inbox"}));
    ASSERT_EQ(sync->calls.size(), 1u);
    // The running sync already covers "inbox", yet the folder has to wait for another turn, since
    // the change may be newer than what that sync fetched. The three pushes name inbox, inbox,
    // sent and sent, which leaves two waiting folders in order of first mention.
    syncer->OnReceiveNotification(folderPush({"inbox"}));
    syncer->OnReceiveNotification(folderPush({"inbox", "sent"}));
    syncer->OnReceiveNotification(folderPush({"sent"}));
    EXPECT_EQ(sync->calls.size(), 1u);
    const auto waiting = syncer->accumulatedFolders("mail");
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0]["folderId"].string_value(), "inbox");
    EXPECT_EQ(waiting[1]["folderId"].string_value(), "sent");
    EXPECT_TRUE(log->contains("<Push> skip this push, accumulate need refresh folders"));

    // The report both ends the first sync and starts the one for the waiting folders, so the
    // module is busy again at once and its waiting list is empty.
    sync->report(0);
    ASSERT_EQ(sync->calls.size(), 2u);
    EXPECT_EQ(sync->calls[1].folderIds, (std::vector<std::string>{"inbox", "sent"}));
    EXPECT_TRUE(syncer->isBusy("mail"));
    EXPECT_TRUE(syncer->accumulatedFolders("mail").empty());
    EXPECT_TRUE(log->contains("<Push> comsume accumulate push data (mail)"));

    // A failed report ends the sync all the same.
    sync->report(1, false);
    // Nothing was waiting this time, so the module becomes free and no third sync starts. It is
    // told about the failed sync as well.
    EXPECT_FALSE(syncer->isBusy("mail"));
    EXPECT_EQ(sync->calls.size(), 2u);
    EXPECT_EQ(mail->completions.size(), 2u);
    EXPECT_EQ(mail->completions[1].first, 0u);
}

TEST_F(AutoSyncerTest, AFolderPushWithoutFoldersSyncsThePushableParentsEvenOfABusyModule) {
    // "archive" is listed only here, so finding it in the second sync shows that the parents came
    // from the pushable list and not from the folders named before.
    mail->pushable = {{"inbox", "k1"}, {"archive", "k2"}};
    syncer->Start();
    syncer->OnReceiveNotification(folderPush({"inbox"}));
    ASSERT_TRUE(syncer->isBusy("mail"));
    syncer->OnReceiveNotification(json11::Json::object{{"type", "800"}, {"email", kSyncerEmail}, {"data", json11::Json::object{}}});
    ASSERT_EQ(sync->calls.size(), 2u);
    EXPECT_EQ(sync->calls[1].folderIds, (std::vector<std::string>{"archive", "inbox"}));
    EXPECT_TRUE(log->contains("<Push> receive push, but no folders"));
}

TEST_F(AutoSyncerTest, NotificationsOfNoKnownAccountOrTypeOnlyReArmTheMonitor) {
    // An account without a master account must not answer a line that
    // names no address.
    world->world.module->SignIn("bo@example.com");
    syncer->Start();
    struct Case {
        const char* what;
        json11::Json notification;
    };
    // The last case does not fit in an int32_t, whose largest value is 2147483647. Such a type
    // must count as unknown and not wrap round to some registered one.
    const Case cases[] = {
        {"keep-alive", typed("100")},
        {"no account has that master", folderPush({"inbox"}, "someone@else.example")},
        {"no address", typed("700", "")},
        {"no address, a folder push", folderPush({"inbox"}, "")},
        {"no address field at all", json11::Json::object{{"type", "700"}}},
        {"no type", json11::Json::object{{"email", kSyncerEmail}}},
        {"a type that is no number", typed("eight hundred")},
        {"a type out of range", typed("99999999999")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A re-armed monitor gets a new timer with a higher id, so comparing ids shows the
        // re-arming without moving the clock.
        const int32_t before = syncer->monitorTimerId();
        syncer->OnReceiveNotification(c.notification);
        EXPECT_GT(syncer->monitorTimerId(), before);
        EXPECT_TRUE(sync->calls.empty());
        EXPECT_TRUE(mail->otherTypes.empty());
    }
    const int32_t before = syncer->monitorTimerId();
    // A null value is no line from the service at all, so unlike the cases above it must not
    // extend the life of the connection.
    syncer->OnReceiveNotification(json11::Json());
    EXPECT_EQ(syncer->monitorTimerId(), before);
}

TEST_F(AutoSyncerTest, OtherTypesGoToTheModulesRegisteredForThem) {
    syncer->Start();
    syncer->OnReceiveNotification(typed("700"));
    // No module is registered for 701, so it must reach nobody; mail has 700 and calendar has
    // neither.
    syncer->OnReceiveNotification(typed("701"));
    EXPECT_EQ(mail->otherTypes, (std::vector<std::pair<int32_t, bool>>{{700, true}}));
    EXPECT_TRUE(calendar->otherTypes.empty());
}

TEST_F(AutoSyncerTest, AFolderListPushRefreshesTheFoldersAndThenTellsTheUnreadCountsChanged) {
    int refreshes = 0;
    bool succeed = false;
    // Calls exactly one of the two callbacks before it returns. The first push takes the failure
    // path and the second, after succeed is set, the success path.
    wan::AutoSyncer::SetFolderRefresher(
        [&](const std::shared_ptr<wan::Account>& account, std::function<void()> ok, std::function<void()> bad) {
            EXPECT_EQ(account->email(), kSyncerEmail);
            refreshes++;
            succeed ? ok() : bad();
        });
    int told = 0;
    auto registration = wan::NotificationCenter::defaultCenter()->addObserver(
        "FolderUnreadCountChanged", [&](const std::shared_ptr<wan::Notification>&) { told++; });
    syncer->Start();
    syncer->OnReceiveNotification(typed("802"));
    drainMain();
    EXPECT_EQ(refreshes, 1);
    // A failed refresh leaves the stored folders as they were, so no change of unread counts is
    // announced.
    EXPECT_EQ(told, 0);
    succeed = true;
    syncer->OnReceiveNotification(typed("802"));
    drainMain();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(told, 1);
    // The notification center outlives the test, while the observer refers to a local counter, so
    // it has to be removed before the function returns.
    wan::NotificationCenter::defaultCenter()->removeObserver(registration);
}

TEST_F(AutoSyncerTest, ALogUploadPushHandsTheArchiveToTheFirstInstructionOnly) {
    syncer->Start();
    // Without an instruction the archive is made and nothing more happens.
    log->archive_ = "/tmp/logs.zip";
    syncer->OnReceiveNotification(typed("910"));
    // The condition is never true, so this simply lets the main loop work for 100 ms.
    runMainUntil([] { return false; }, 100ms);

    auto first = std::make_shared<Instruction>();
    auto second = std::make_shared<Instruction>();
    syncer->AddSystemInstruction(first);
    syncer->AddSystemInstruction(second);
    syncer->OnReceiveNotification(typed("910"));
    ASSERT_TRUE(runMainUntil([&] { return !first->calls.empty(); }));
    EXPECT_EQ(first->calls[0].first, kSyncerEmail);
    EXPECT_EQ(parse(first->calls[0].second)["logFile"].string_value(), "/tmp/logs.zip");
    EXPECT_TRUE(second->calls.empty());

    // With no archive path there is nothing to hand over, so the instruction must not be called
    // again and its count stays at 1.
    log->archive_.clear();
    syncer->OnReceiveNotification(typed("910"));
    runMainUntil([] { return false; }, 100ms);
    EXPECT_EQ(first->calls.size(), 1u);
}

TEST_F(AutoSyncerTest, ThreeHundredSecondsWithoutALineRemakeTheConnection) {
    syncer->Start();
    ASSERT_EQ(push->count("Connect"), 1);
    // The line at 200 s moves the deadline from 300 s to 500 s. At 200 + 299 = 499 s the
    // connection still stands, and one second later it is remade.
    runFor(200s);
    syncer->OnReceiveNotification(typed("100"));
    runFor(299s);
    EXPECT_EQ(push->count("Connect"), 1);
    runFor(1s);
    EXPECT_EQ(push->count("Connect"), 2);
    EXPECT_TRUE(log->contains("<Push> restart auto syncer by monitor"));
    EXPECT_TRUE(log->contains("<Push> Service on disconnect~~~~"));
    // The remade connection arms the monitor again.
    runFor(300s);
    EXPECT_EQ(push->count("Connect"), 3);
}

TEST_F(AutoSyncerTest, CallbacksAfterTheAutoSyncerIsGoneDoNothing) {
    syncer->Start();
    syncer->OnReceiveNotification(folderPush({"inbox"}));
    ASSERT_EQ(sync->calls.size(), 1u);
    // The fakes live on and the sync fake still holds its callback, so the next call really runs
    // it against a destroyed syncer. The callback must neither keep the syncer alive nor reach
    // into it.
    syncer.reset();
    sync->report(0);
    // Two full monitor periods: a timer that survived the syncer would show up as a second
    // Connect.
    runFor(600s);
    EXPECT_EQ(push->count("Connect"), 1);
    EXPECT_TRUE(mail->completions.empty());
}

}  // namespace
}  // namespace pushtest
