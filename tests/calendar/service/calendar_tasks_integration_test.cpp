// The calendar module's changes reaching the local test service through
// the kit's tasks: a send stored under the service's id (and not twice when
// its answer is lost and it runs again), a change sent again after a
// dropped connection, a refused delete reported and its folder's next sync
// made full, the folder right, and the reading of the per-item answer.
#include <cstdio>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calendar/sync/calendar_pending_changes.h"
#include "calendar/task/calendar_item_tasks.h"
#include "driver/task/am_base_task.h"
#include "presenters/search/search_module.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "calendar_attendee.h"
#include "driver/rpc/rpc_client_factory.h"
#include "tests/service/fault_script.h"
#include "tests/service/mailbox_seed.h"
#include "tests/support/temp_dir.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace {

using namespace calservicetest;
namespace ts = quenrak::testservice;

// Drives sends, changes, deletes, answers to invitations, folder rights and .ics transfers through
// the calendar module, and compares three places: what the caller is told, what the test service
// received, and what the local database holds. Faults are scripted on the service for a single
// path before the call that is to meet them. Callbacks and database writes are asynchronous, so a
// test waits for the outcome on the main loop and flushes the writes where it reads stored rows
// directly. A following sync then shows whether both sides agree. Some tests work on the task
// objects alone, storing and rebuilding them without a request.
constexpr const char* kUpdate = "v1/items/update";
constexpr int64_t kStart = 1741000000;

// Feeds answers straight to the function that reads them, without a service. A null result is
// success and is compared as code 0.
TEST(CalendarItemResult, TheFirstItemResultDecides) {
    struct Case {
        const char* name;
        json data;
        int64_t code;  // 0: success
        std::string itemId;
    };
    // In the first case the 500 of the second item is ignored. Code 1201 reads as 226. Code 1202
    // reads as 227 plus its reason, so reason 5 gives 232, and a reason that cannot be read leaves
    // 227. Other codes pass through unchanged, as 500 does, and a code that cannot be read becomes
    // 300. An answer without any item result counts as success.
    const Case cases[] = {
        {"accepted", {{"calendars", {{{"resultCode", 200}, {"itemId", "x"}}, {{"resultCode", 500}}}}}, 0, "x"},
        {"busy", {{"calendars", {{{"resultCode", 1201}}}}}, 226, ""},
        {"refused with a reason", {{"calendars", {{{"resultCode", 1202}, {"errorCode", 5}}}}}, 232, ""},
        {"another code", {{"calendars", {{{"resultCode", 500}}}}}, 500, ""},
        // Numbers past 64 bits are no codes: a failure whose reason cannot
        // be read, not a cast out of range.
        {"a code past 64 bits", {{"calendars", {{{"resultCode", 1e30}}}}}, 300, ""},
        {"a reason past 64 bits", {{"calendars", {{{"resultCode", 1202}, {"errorCode", -1e30}}}}}, 227, ""},
        {"an empty list", {{"calendars", json::array()}}, 0, ""},
        {"no object", json("text"), 0, ""},
    };
    for (const auto& c : cases) {
        // Starts with a value no case expects, so the check also proves that the id is written for
        // failures and empty answers, where it must come back empty.
        std::string itemId = "unset";
        std::string error;
        // The cases are built with one JSON library and the function takes the type of another, so
        // each case travels as text, as a real answer would.
        auto parsed = json11::Json::parse(c.data.dump(), error);
        auto result = wan::CalendarItemResultError(parsed, &itemId);
        EXPECT_EQ(result ? result->error_code() : 0, c.code) << c.name;
        EXPECT_EQ(itemId, c.itemId) << c.name;
    }
}

using Outcome = CalendarOutcome;

// Adds to the module's world the steps these tests share: an online send that is waited for, a
// look at the last request, and counts of stored tasks and of changes the service has seen.
class TaskWorld : public CalendarModuleWorld {
public:
    // Sends a one-hour event of type 7 and returns after the module has called back. The writes
    // are flushed before returning, so the caller can read the stored rows straight away.
    Outcome send(const std::string& subject) {
        auto calendar = std::make_shared<wan::MutableCalendar>();
        calendar->setType(7);
        auto event = std::make_shared<wan::MutableCalendarEvent>();
        event->setSubject(subject);
        event->setStartTime(kStart);
        event->setEndTime(kStart + 3600);
        event->setOrganizerEmail(kEmail);
        Outcome out;
        module->sendCalendar(calendar, event, {}, folder, account, true, out.success(), out.failure());
        EXPECT_TRUE(runMainUntil([&] { return out.done(); }, std::chrono::seconds(60)));
        flushWrites(database);
        return out;
    }
    // Reads the JSON carried in the "data" parameter of the newest update request. With no request
    // so far it gives a null value, and with no such parameter an empty object.
    json lastUpdate() {
        auto sent = world.service.requestsTo("api", kUpdate);
        if (sent.empty()) return json();
        return json::parse(sent.back().param("data").value_or("{}"));
    }
    int64_t storedOfflineTasks() {
        int64_t count = -1;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            // Counts the offline tasks in the database, not those in memory. The count starts at
            // -1, so a query that fails is not mistaken for an empty table.
            auto q = gem::SQLQuery::prepare(c, "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'", false);
            if (q && q->next()) count = q->int64ValueAtIndex(0);
        });
        return count;
    }
    template <class F>
    decltype(auto) changes(F&& f) {
        // Runs the function on the service's record of calendar changes inside the state's own
        // accessor, so results should be returned by value and no reference to the record kept.
        return world.service.state().with([&](testservice::StateData& d) { return f(d.calendarChanges); });
    }
};

// The first send checks the request and the row that results from it. The second makes the service
// apply a request and lose the answer, which leaves the client unable to tell it from a request
// that never arrived.
TEST(CalendarTasks, ASendIsStoredUnderTheServiceIdAndALostAnswerMakesNoSecondItem) {
    TaskWorld w;
    auto sent = w.send("Team sync");
    EXPECT_EQ(sent.successes, 1);
    const json body = w.lastUpdate()["calendars"][0];
    EXPECT_EQ(body.value("action", 0), 1);
    EXPECT_EQ(body.value("method", ""), "REQUEST") << "type 7 is sent as a request";
    EXPECT_EQ(body.value("myFolderId", ""), "cal");
    // The client id is what lets the service recognise a repeated send, so a send without one
    // could not be told from a new item.
    EXPECT_FALSE(body.value("clientId", "").empty());
    EXPECT_EQ(body["eventList"][0].value("eventClass", ""), "PUBLIC");
    EXPECT_EQ(body["eventList"][0].value("organizerEmail", ""), kEmail);
    EXPECT_FALSE(body["eventList"][0].contains("attachList"));
    // No sync has run yet: the row comes from the answer to the send and already carries the id
    // the service gave.
    EXPECT_EQ(w.storedCalendars(w.folder->rid()), (std::map<std::string, std::string>{{"cal-1", "Team sync"}}));

    // The service applies the second send, but its answer never arrives:
    // the task runs again with the same client id, and one item results.
    w.world.service.script("api", kUpdate, ts::faults::applyThenLoseAnswer());
    auto lost = w.send("Review");
    EXPECT_EQ(lost.successes, 1);
    // Three sends for two items: one for "Team sync" and two for "Review", whose first answer was
    // lost.
    EXPECT_EQ(w.changes([](ts::CalendarChanges& c) { return c.sends(kEmail); }), 3);
    // The sync brings the service's own list, so a second "Review" held there would show up now as
    // a further item.
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(w.folder->rid()),
              (std::map<std::string, std::string>{{"cal-1", "Team sync"}, {"cal-2", "Review"}}));
}

// The service holds a sent item even when it cannot be written here: the
// send is told done (sending it again would make a second item), nothing of
// it is kept half-written, and the folder's next sync brings it whole.
TEST(CalendarTasks, ASentItemThatCannotBeStoredIsRolledBackAndTheNextSyncBringsIt) {
    TaskWorld w;
    // Syncs the empty folder once beforehand, so the item must come through a later sync and not
    // through the folder's first load.
    ASSERT_EQ(w.sync({w.folder})->code, 0);
    // In SQLite, ABORT undoes the failing statement but keeps what the transaction did before it.
    // A Calendar row written ahead of its event would therefore stay unless the whole write is
    // rolled back, and the counts below check exactly that.
    w.exec("CREATE TRIGGER refuse BEFORE INSERT ON CalendarEvent BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto sent = w.send("Team sync");
    EXPECT_EQ(sent.successes, 1);
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM Calendar"), 0) << "no item without its events";
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM CalendarInstance"), 0);
    // The trigger would refuse the insert made by the sync as well, so it has to go first.
    w.exec("DROP TRIGGER refuse");
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(w.folder->rid()), (std::map<std::string, std::string>{{"cal-1", "Team sync"}}));
}

// Takes three faults in turn: a refused send, a change whose connection drops, and a refused
// delete. The last two work on the same item, so the text edited in the second step is what must
// come back after the third.
TEST(CalendarTasks, ARefusedSendOrDeleteIsReportedAndADroppedChangeIsSentAgain) {
    TaskWorld w;
    // This fault answers one request. The reason 5 with code 1202 reaches the caller as 232, as in
    // the table of the first test.
    w.world.service.script("api", kUpdate,
                           ts::faults::answer(ts::Reply::success(
                               {{"calendars", json::array({{{"resultCode", 1202}, {"errorCode", 5}}})}})));
    auto refused = w.send("Nope");
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.code, 232);
    EXPECT_TRUE(w.storedCalendars(w.folder->rid()).empty());

    w.putItem("cal", CalendarItem("kept", "Kept", kStart));
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    // The item above was put where the folder's sync finds it. It is put into the service's
    // calendars as well, before a change and a delete are sent for the same id.
    w.world.service.state().with([](testservice::StateData& d) {
        d.calendars.put(kEmail, CalendarItem("kept", "Kept", kStart));
        return 0;
    });
    auto calendar = w.module->calendarForItemID("kept", w.account);
    ASSERT_TRUE(calendar);

    // A change whose connection drops is retried, not failed for good.
    auto events = w.module->eventsForCalendarItemID("kept", w.account);
    ASSERT_EQ(events.size(), 1u);
    auto edited = events[0]->mutableCopy();
    edited->setSubject("Kept, edited");
    // One connection is dropped and the next request goes through, so the caller hears a single
    // success and nothing of the first attempt.
    w.world.service.script("api", kUpdate, ts::faults::drop());
    Outcome modify;
    w.module->updateCalendar(calendar->mutableCopy(), edited, {}, w.folder, w.account, true,
                             wan::CalendarUpdateModeUpdateEvent, modify.success(), modify.failure());
    ASSERT_TRUE(runMainUntil([&] { return modify.done(); }, std::chrono::seconds(60)));
    EXPECT_EQ(modify.successes, 1) << modify.code;
    // A change is sent with action 2, where a send has action 1.
    EXPECT_EQ(w.lastUpdate()["calendars"][0].value("action", 0), 2);
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    // Read after a sync, so the new subject is also what the service holds and not just a local
    // edit.
    EXPECT_EQ(w.storedCalendars(w.folder->rid())["kept"], "Kept, edited");

    // A delete the service refuses is reported, and the folder's next sync
    // is a full one that brings the item back.
    w.world.service.script("api", kUpdate,
                           ts::faults::answer(ts::Reply::success({{"calendars", json::array({{{"resultCode", 500}}})}})));
    Outcome removal;
    w.module->deleteCalendar(w.module->calendarForItemID("kept", w.account), w.folder, w.account, true,
                             removal.success(), removal.failure());
    ASSERT_TRUE(runMainUntil([&] { return removal.done(); }, std::chrono::seconds(60)));
    EXPECT_EQ(removal.failures, 1);
    EXPECT_EQ(removal.code, 500);
    // The folder's key is cleared by a database write, so pending writes are flushed before the
    // key is read.
    flushWrites(w.database);
    // An empty key makes the next sync start from the beginning. With the old key the service
    // would have no reason to send an item that, on its side, never changed.
    EXPECT_EQ(w.storedKey("cal"), "");
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(w.folder->rid())["kept"], "Kept, edited");
}

// The page refreshes as soon as a refusal is told: by then the folder must
// already be set for a full sync. The account's writes are held up while
// the refusal comes in, as a busy write queue would.
TEST(CalendarTasks, ARefusedDeleteIsToldOnlyOnceTheFoldersNextSyncIsAFullOne) {
    TaskWorld w;
    const json board = CalendarItem("board", "Board", kStart);
    w.putItem("cal", board);
    w.world.service.state().with([&](ts::StateData& d) {
        d.calendars.put(kEmail, board);
        return 0;
    });
    ASSERT_EQ(w.sync({w.folder})->code, 0);
    ASSERT_EQ(w.storedCalendars(w.folder->rid())["board"], "Board");
    // The key must be set before the delete. Otherwise finding it empty later would prove nothing.
    ASSERT_NE(w.storedKey("cal"), "");
    w.changes([](ts::CalendarChanges& c) {
        // Refuses deletes with 1201, the busy code, until it is set back to 0 further down.
        c.refuseDeletes(kEmail, 1201);
        return 0;
    });
    // Holds the answer back until releaseStalled, which gives the test time to block the write
    // queue in between.
    w.world.service.script("api", kUpdate, ts::faults::stall());

    Outcome removal;
    // Three readings are possible: this text if the failure was never told, the old key if it was
    // told too early, and empty if the order was right.
    std::string keyWhenTold = "<not told>";
    auto failed = removal.failure();
    w.module->deleteCalendar(w.module->calendarForItemID("board", w.account), w.folder, w.account, true,
                             removal.success(), [&](const wan::ErrorPtr& e) {
                                 // The key is read inside the callback, at the moment a page would
                                 // start to refresh. The failure is then passed on to the
                                 // recorder, so that removal.done() still turns true.
                                 keyWhenTold = w.storedKey("cal");
                                 failed(e);
                             });
    ASSERT_TRUE(runMainUntil([&] { return !w.world.service.requestsTo("api", kUpdate).empty(); },
                             std::chrono::seconds(30)));
    // The local removal is written before the request goes out; from here
    // on the account's write queue waits.
    auto held = std::make_shared<std::promise<void>>();
    // Occupies the account's write queue with a block that does nothing but wait. The wait ends
    // after 30 seconds at the latest, so a test that stops early does not block the queue for
    // good.
    w.database->executeReadWrite2(
        [released = held->get_future().share()](const std::shared_ptr<gem::ReadWriteConnection>&,
                                                gem::TransactionCompletion&) {
            released.wait_for(std::chrono::seconds(30));
        });
    // The answer is let go only now that the queue is blocked, so the write that clears the key
    // cannot have run before the refusal comes in.
    w.world.service.releaseStalled();
    // With zero requests allowed in flight and no waiting time, this is a plain poll for the
    // moment when the service has finished its answer.
    ASSERT_TRUE(runMainUntil([&] { return w.world.service.waitForInFlight("api", kUpdate, 0, std::chrono::milliseconds(0)); },
                             std::chrono::seconds(30)));
    // Time for the answer to be handled, had it been told at once.
    runMainUntil([&] { return removal.done(); }, std::chrono::milliseconds(1500));
    // Lets the queue go on, so that the waiting write can clear the key and the refusal can then
    // be told.
    held->set_value();
    ASSERT_TRUE(runMainUntil([&] { return removal.done(); }, std::chrono::seconds(30)));
    EXPECT_EQ(removal.failures, 1);
    EXPECT_EQ(removal.code, wan::CalendarItemTask::kBusyItemCode);
    EXPECT_EQ(keyWhenTold, "") << "the refusal was told before the folder was set for a full sync";
    w.changes([](ts::CalendarChanges& c) {
        c.refuseDeletes(kEmail, 0);
        return 0;
    });
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    EXPECT_EQ(w.storedCalendars(w.folder->rid())["board"], "Board");
}

// Follows one change from its first failed request through the parked state to its late success.
// The caller is told nothing in between, neither success nor failure.
TEST(CalendarTasks, AChangeMadeWhileTheServiceStaysUnreachableIsKeptUntilItIsBack) {
    TaskWorld w;
    // Sticky means that the fault stays for each following request until it is cleared, so
    // retrying alone cannot get through.
    w.world.service.script("api", kUpdate, ts::faults::sticky(ts::faults::drop()));
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setType(1);
    auto event = std::make_shared<wan::MutableCalendarEvent>();
    event->setSubject("Offline for long");
    event->setStartTime(kStart);
    event->setEndTime(kStart + 3600);
    Outcome out;
    w.module->sendCalendar(calendar, event, {}, w.folder, w.account, false, out.success(), out.failure());
    // Every retry is spent on the dropped connection; the change waits.
    ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                             std::chrono::seconds(60)));
    // More than one request shows that the task was retried before it was parked.
    EXPECT_GT(w.world.service.requestsTo("api", kUpdate).size(), 1u);
    flushWrites(w.database);
    // The parked change also has its row in the database, not just a place in memory.
    EXPECT_EQ(w.storedOfflineTasks(), 1);
    EXPECT_FALSE(out.done()) << "the caller hears once the service has answered";

    // The fault is cleared before the parked tasks run, as they would meet the dropped connection
    // again otherwise.
    w.world.service.clearScripts("api", kUpdate);
    wan::OfflineTaskManager::RunParkedTasks(kEmail);
    ASSERT_TRUE(runMainUntil([&] { return out.done(); }, std::chrono::seconds(60)));
    flushWrites(w.database);
    EXPECT_EQ(out.successes, 1) << out.code;
    // The dropped requests never counted as sends on the service, so the change was applied once.
    EXPECT_EQ(w.changes([](ts::CalendarChanges& c) { return c.sends(kEmail); }), 1);
    // The stored copy is gone after the answer. If it stayed, the same change could be sent again
    // later.
    EXPECT_EQ(w.storedOfflineTasks(), 0);
}

// A change stored with the offline tasks and rebuilt after a restart is
// still about the same calendar row: it holds that row against the item
// sync until it is answered.
TEST(CalendarTasks, ARestoredChangeKeepsItsCalendarsRowAndHoldsIt) {
    TaskWorld w;
    // Given a database, the calendar receives its row id on creation, without being inserted. The
    // assertion below makes sure of it, as two ids of 0 would compare equal and prove nothing.
    auto calendar = std::make_shared<wan::MutableCalendar>(w.database);
    calendar->setItemID("cal-7");
    calendar->setFolderRID(w.folder->rid());
    calendar->setSequence(3);
    ASSERT_NE(calendar->rid(), 0u);
    auto sdk = wan::SDKContext::sharedInstance();
    // A change and a delete are built by different calls but stored and rebuilt by the same two
    // payload methods, so both go through the same checks.
    for (const bool modify : {true, false}) {
        const auto made = modify ? wan::CalendarTasks::Get().modifyCalendar("cal", calendar, {}, {}, sdk, w.account)
                                 : wan::CalendarTasks::Get().deleteCalendar("cal", calendar, nullptr, sdk, w.account);
        auto task = std::dynamic_pointer_cast<wan::CalendarItemTask>(made);
        ASSERT_TRUE(task);
        json11::Json::object stored;
        task->payload_to_json(stored);
        std::string error;
        // The payload goes through text and back, as it does when kept in the database, so a value
        // that does not survive writing and parsing would show here.
        const auto reread = json11::Json::parse(json11::Json(stored).dump(), error);

        // The new task is given nothing but the context and the account. Row id, item id and
        // sequence can therefore come from the payload alone.
        auto restored = std::make_shared<wan::CalendarItemTask>(sdk, w.account);
        restored->payload_init_with_json(reread);
        ASSERT_TRUE(restored->calendar);
        EXPECT_EQ(restored->calendar->rid(), calendar->rid()) << modify;
        EXPECT_EQ(restored->calendar->itemID(), "cal-7");
        EXPECT_EQ(restored->calendar->sequence(), 3);
        EXPECT_TRUE(wan::CalendarPendingChanges::Instance().IsHeld(kEmail, static_cast<int64_t>(calendar->rid())));
        // These tasks are never run, so no answer would release the row. It is let go by hand
        // before the next round and the next test.
        wan::CalendarPendingChanges::Instance().Release(kEmail, static_cast<int64_t>(calendar->rid()));
    }
}

// Compares the time limits of four kinds of task, once as built and once after being stored and
// rebuilt. Losing the limit on the way would give a large send the shorter default after a
// restart.
TEST(CalendarTasks, ASendOrChangeMayTakeTenMinutesADeleteOrFolderRightKeepsTheEnginesLimit) {
    TaskWorld w;
    auto calendar = std::make_shared<wan::MutableCalendar>(w.database);
    calendar->setItemID("cal-8");
    auto sdk = wan::SDKContext::sharedInstance();
    const auto tasks = wan::CalendarTasks::Get();
    struct Case {
        const char* what;
        wan::CalendarTaskPtr task;
        int64_t seconds;
        bool overdueChecked;
    };
    // A plain base task supplies the expected defaults, so the test keeps holding when the
    // engine's limit is changed.
    const wan::AMBaseTask engine;
    const std::vector<Case> cases = {
        {"send", tasks.sendCalendar(w.folder, calendar, nullptr, {}, sdk, w.account, true), 600, false},
        {"change", tasks.modifyCalendar("cal", calendar, {}, {}, sdk, w.account), 600, false},
        {"delete", tasks.deleteCalendar("cal", calendar, nullptr, sdk, w.account), engine.timeoutSeconds,
         engine.timeoutEnabled},
        {"folder right", tasks.queryFolderCanModify("cal", sdk, w.account), engine.timeoutSeconds,
         engine.timeoutEnabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory returns a general task type, while the payload methods used below are called
        // on the concrete class.
        auto task = std::dynamic_pointer_cast<wan::CalendarItemTask>(c.task);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->timeoutSeconds, c.seconds);
        EXPECT_EQ(task->timeoutEnabled, c.overdueChecked);
        // A task rebuilt from its stored form keeps its kind's limit.
        json11::Json::object stored;
        task->payload_to_json(stored);
        auto restored = std::make_shared<wan::CalendarItemTask>(sdk, w.account);
        restored->payload_init_with_json(json11::Json(stored));
        EXPECT_EQ(restored->timeoutSeconds, c.seconds);
        EXPECT_EQ(restored->timeoutEnabled, c.overdueChecked);
        // Answered: the restored change lets its item go.
        if (restored->successCallback) restored->successCallback();
    }
    EXPECT_FALSE(wan::CalendarPendingChanges::Instance().IsHeld(kEmail, static_cast<int64_t>(calendar->rid())));
}

// Asks three times: with the folder writable, with it read-only, and with a scripted answer of two
// values.
TEST(CalendarTasks, TheFolderRightFollowsTheServiceAndTheFirstAnswer) {
    TaskWorld w;
    // Both callbacks count as an answer, but only success sets the value, so a failed query reads
    // as "cannot modify" and does not wait for the timeout.
    const auto ask = [&] {
        int answers = 0;
        bool can = false;
        w.module->queryFolderCanModify(
            w.folder, w.account,
            [&](bool value) {
                can = value;
                ++answers;
            },
            [&](const wan::ErrorPtr&) { ++answers; });
        EXPECT_TRUE(runMainUntil([&] { return answers > 0; }, std::chrono::seconds(60)));
        return can;
    };
    EXPECT_TRUE(ask());
    w.changes([](ts::CalendarChanges& c) {
        c.setReadOnly(kEmail, "cal");
        return 0;
    });
    EXPECT_FALSE(ask());
    // The folder is still read-only on the service, so the true expected here can come from
    // nothing but the first entry of the scripted list, not from its last.
    w.world.service.script("api", "v1/calendar/foldercanmodify",
                           ts::faults::answer(ts::Reply::success({{"canModify", json::array({true, false})}})));
    EXPECT_TRUE(ask());
}

}  // namespace

namespace {

// Downloads one event twice, over an existing file and into a directory that does not exist, and
// then uploads another. The event is known to the service alone: no sync has run, so the download
// does not depend on a local row.
TEST(CalendarTasks, AnIcsDownloadReplacesTheFileWholeAndAnUploadKeepsTheNewId) {
    TaskWorld w;
    quenrak::test::TempDir dir;
    w.world.service.state().with([](testservice::StateData& d) {
        d.calendars.put(kEmail, CalendarItem("ics-1", "Board", kStart));
        return 0;
    });
    const std::string target = dir.path() + "/item.ics";
    {
        // The target already has content and is closed again before the download starts. If the
        // old text were kept or appended to, the file would not begin with BEGIN:VCALENDAR.
        FILE* old = std::fopen(target.c_str(), "w");
        std::fputs("old text that is longer than nothing", old);
        std::fclose(old);
    }
    const auto download = [&](const std::string& path) {
        Outcome out;
        w.module->downloadICSForItemID("ics-1", path, w.folder, w.account, out.success(), out.failure());
        EXPECT_TRUE(runMainUntil([&] { return out.done(); }, std::chrono::seconds(60)));
        return out;
    };
    EXPECT_EQ(download(target).successes, 1);
    std::string text;
    {
        FILE* in = std::fopen(target.c_str(), "r");
        ASSERT_TRUE(in);
        char buffer[4096];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, in));
        std::fclose(in);
    }
    // Searching backwards from position 0 can match at the very start only, so this asks whether
    // the text begins with the header.
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR", 0), 0u) << text;
    EXPECT_NE(text.find("SUMMARY:Board"), std::string::npos);

    // The parent directory does not exist, so the file cannot be written. The caller gets a
    // failure with a code of its own, -3.
    auto unwritable = download(dir.path() + "/missing/item.ics");
    EXPECT_EQ(unwritable.failures, 1);
    EXPECT_EQ(unwritable.code, -3);

    std::string uid = "unset";
    int answers = 0;
    w.module->uploadICS(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:up-1\r\nSUMMARY:Up\r\nDTSTART:20250310T090000Z\r\n"
        "DTEND:20250310T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        w.folder, w.account,
        [&](const std::string& id) {
            uid = id;
            ++answers;
        },
        [&](const wan::ErrorPtr&) { ++answers; });
    ASSERT_TRUE(runMainUntil([&] { return answers > 0; }, std::chrono::seconds(60)));
    // The id handed back equals the UID inside the uploaded text.
    EXPECT_EQ(uid, "up-1");
}

}  // namespace

namespace {

// Two accounts share one process and one test service, each with its own database. The invitation
// and the reply are checked along two paths, as calendar items brought by a sync and as mails in
// an inbox.
TEST(CalendarTasks, AnInvitationReachesTheAttendeeAndTheAnswerReachesTheOrganiser) {
    TaskWorld w;
    const std::string bob = "bob@quenrak.test";
    auto bobAccount = w.world.module->SignIn(bob);
    // The token registered with the service and the one set on bob's client must be the same, or
    // the service could not match his requests to his account.
    w.world.service.addAccount(bob, "token-bob");
    wan::RPCClientFactory::sharedInstance()->get_client(bob)->setToken("token-bob");
    auto bobDatabase = wan::SDKContext::sharedInstance()->GetContext(bob);
    ASSERT_TRUE(bobDatabase);
    w.items([&](testservice::ItemStore& s) {
        s.addFolder(bob, "bobcal");
        return 0;
    });
    w.changes([&](ts::CalendarChanges& c) {
        // Names the folder on the service that belongs to bob's calendar. It is the same folder
        // that gets a local row below and that his sync asks for.
        c.setCalendarFolder(bob, "bobcal");
        return 0;
    });
    std::shared_ptr<wan::Folder> bobFolder;
    // Waits for the write to finish, so bobFolder is set and its row stored before the sync uses
    // them.
    bobDatabase->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto folder = std::make_shared<wan::MutableFolder>(bobDatabase);
        folder->setType(200);
        folder->setFolderID("bobcal");
        folder->setName("bobcal");
        EXPECT_TRUE(folder->insertObject(c));
        bobFolder = folder;
    });

    // The organiser invites bob.
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setType(1);
    auto event = std::make_shared<wan::MutableCalendarEvent>();
    event->setSubject("Planning");
    event->setStartTime(kStart);
    event->setEndTime(kStart + 3600);
    event->setOrganizerEmail(kEmail);
    auto attendee = std::make_shared<wan::MutableCalendarAttendee>();
    attendee->setEmail(bob);
    event->setAttendeeList({attendee});
    Outcome sent;
    w.module->sendCalendar(calendar, event, {}, w.folder, w.account, true, sent.success(), sent.failure());
    ASSERT_TRUE(runMainUntil([&] { return sent.done(); }, std::chrono::seconds(60)));
    ASSERT_EQ(sent.successes, 1);

    // Bob's inbox holds the invitation as a mail from the organiser.
    const auto calendarMails = [&](const std::string& account, const std::string& method) {
        return w.items([&](testservice::ItemStore& s) {
            std::vector<nlohmann::json> found;
            for (const auto& mail : s.items(account, testservice::MailboxSeed::kInboxId)) {
                if (mail.contains("calendar") && mail["calendar"].value("method", "") == method) found.push_back(mail);
            }
            return found;
        });
    };
    // Both inboxes are added before either is read: bob's for the invitation, the organiser's for
    // the reply at the end.
    w.items([&](testservice::ItemStore& s) {
        s.addFolder(kEmail, testservice::MailboxSeed::kInboxId);
        s.addFolder(bob, testservice::MailboxSeed::kInboxId);
        return 0;
    });
    const auto invitations = calendarMails(bob, "REQUEST");
    ASSERT_EQ(invitations.size(), 1u);
    EXPECT_EQ(invitations[0].value("subject", ""), "Planning");
    EXPECT_EQ(invitations[0]["from"].value("address", ""), kEmail);
    // The mail names the same item id the organiser's item has, which ties the invitation to the
    // calendar entry that bob's sync brings.
    EXPECT_EQ(invitations[0]["calendar"].value("itemId", ""), "cal-1");

    // Bob's sync brings the invitation, waiting for his answer.
    auto bobService = wan::CalendarService::GetInstance(w.world.root()->userCache()->GetUser(bob, false));
    ASSERT_TRUE(bobService);
    auto heard = std::make_shared<Heard>();
    bobService->DoSync({bobFolder}, heard);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(heard->code, 0);
    flushWrites(bobDatabase);
    // The module is the organiser's, but the account passed in decides whose calendars are read,
    // so this finds bob's own copy of cal-1.
    auto invitation = w.module->calendarForItemID("cal-1", bobAccount);
    ASSERT_TRUE(invitation);
    auto invited = w.module->eventsForCalendarItemID("cal-1", bobAccount);
    ASSERT_EQ(invited.size(), 1u);
    EXPECT_EQ(w.module->attendeeStatusForCalendarEvent(invited[0], bobAccount), 0) << "needs action";

    // Bob accepts; the organiser's next sync shows it.
    Outcome answered;
    // Works on copies of the stored invitation and its event. The 1 is the answer, and it comes
    // back below both as bob's status and in the reply.
    w.module->responseCalendar(invitation->mutableCopy(), invited[0]->mutableCopy(), 1, bobFolder, bobAccount, true,
                               answered.success(), answered.failure());
    ASSERT_TRUE(runMainUntil([&] { return answered.done(); }, std::chrono::seconds(60)));
    EXPECT_EQ(answered.successes, 1) << answered.code;
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    auto mine = w.module->eventsForCalendarItemID("cal-1", w.account);
    ASSERT_EQ(mine.size(), 1u);
    // Starts at a value that stands for neither "no answer" nor "accepted", so if bob is missing
    // from the list the check fails with a number that shows it.
    int32_t bobStatus = -5;
    for (const auto& a : mine[0]->attendeeList()) {
        if (a && a->email() == bob) bobStatus = a->status();
    }
    EXPECT_EQ(bobStatus, 1);
    const auto replies = calendarMails(kEmail, "REPLY");
    ASSERT_EQ(replies.size(), 1u) << "the answer comes to the organiser as a mail";
    EXPECT_EQ(replies[0]["from"].value("address", ""), bob);
    EXPECT_EQ(replies[0]["calendar"].value("response_status", 0), 1);
}

}  // namespace

namespace {

// Gathers the subjects of the events found and leaves the other results aside. The counter is
// raised after the list is complete, so a test that has seen it above 0 can read the subjects.
class SearchHeard final : public zorvel_gen::SearchSuccessCallback {
public:
    void call(const std::string&, const zorvel_gen::SearchMails&, const zorvel_gen::SearchEvents& found,
              const zorvel_gen::SearchContacts&) override {
        for (const auto& event : found) subjects.push_back(event->subject());
        ++calls;
    }
    std::vector<std::string> subjects;
    std::atomic<int> calls{0};
};

// Offline: the mail part searches locally and answers at once.
class SearchOffline final : public zorvel_gen::NetworkReachability {
public:
    bool isReachable() override { return false; }
    int32_t currentRadioAccessTechnology() override { return 0; }
    void startMonitoring() override {}
    void addObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>&) override {}
    void removeObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>&) override {}
};

// Two events are synced and one matches the word. The comparison is on the whole list, so it fails
// if "Lunch" is found too or if "Team sync" comes twice.
TEST(CalendarTasks, TheCombinedSearchFindsEvents) {
    TaskWorld w;
    w.putItem("cal", CalendarItem("team", "Team sync", kStart));
    w.putItem("cal", CalendarItem("other", "Lunch", kStart));
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    auto search = std::make_shared<wan::SearchModule>(std::make_shared<SearchOffline>());
    auto heard = std::make_shared<SearchHeard>();
    auto handle = search->search("Team", w.account, heard, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls.load() > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(heard->subjects, (std::vector<std::string>{"Team sync"}));
}

}  // namespace
