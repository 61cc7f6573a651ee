// The calendar module's changes with recording tasks in place of the
// service: what each task is given and when it is queued, the local writes
// before it, the notifications of a send, the three deletes, ICS uploads
// refused at once, cancelled downloads, and the comparisons of an edit.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account.h"
#include "account_config.h"
#include "attachment.h"
#include "calendar/module/calendar_module.h"
#include "calendar/module/calendar_tasks.h"
#include "driver/event/notification_center.h"
#include "folder.h"
#include "local_time.h"
#include "platform/linux/main_loop.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/zone/calendar_time_zone_info_provider.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/calendar/calendar_core_test_support.h"

namespace {

using RWC = std::shared_ptr<gem::ReadWriteConnection>;

// Returns false when ten seconds pass without the condition, so callers assert it; a missing
// callback then fails the test instead of hanging it.
bool RunMainUntilDone(const std::function<bool()>& done) {
    return zorvel::platform::MainLoop::instance()->runUntil(done, std::chrono::seconds(10));
}

// One task the module made: its kind, what it was given, and the journal
// entries of the test it writes to.
struct RecordedTask : wan::CalendarTask {
    std::string kind;
    // Empty when the task was made without a folder.
    std::string folderId;
    std::shared_ptr<wan::Calendar> calendar;
    // Sends and modifications fill this list, a send with exactly one event; deletes use the
    // single pointer below.
    std::vector<std::shared_ptr<wan::MutableCalendarEvent>> events;
    // Set by deletes. It is the exception being removed, or null when the whole item goes.
    std::shared_ptr<wan::CalendarEvent> event;
    wan::CalendarAttachments attachments;
    // Depends on the kind: the item id for an ICS download, the ICS text itself for an upload.
    std::string text;
};

// Shared record of what the module did. Making a task and queueing it are kept apart, so a test
// can show that a refused call never even made one. The lock is there because the module may make
// and queue tasks off the main thread.
struct Recorder {
    std::mutex mutex;
    std::vector<std::shared_ptr<RecordedTask>> made;
    std::vector<std::shared_ptr<RecordedTask>> queued;
    std::vector<std::string> journal;

    // Takes the lock itself, and the mutex is not recursive, so it must not be called while the
    // lock is held.
    void note(const std::string& entry) {
        std::lock_guard lock(mutex);
        journal.push_back(entry);
    }
    std::shared_ptr<RecordedTask> make(const std::string& kind) {
        auto task = std::make_shared<RecordedTask>();
        task->kind = kind;
        std::lock_guard lock(mutex);
        made.push_back(task);
        return task;
    }
    // Meant for the conditions of the main loop wait, which are evaluated while another thread may
    // be adding a task.
    size_t queuedCount() {
        std::lock_guard lock(mutex);
        return queued.size();
    }
};

// The factories share ownership of the recorder, so it lives for as long as they are installed.
// Those that make a task note what they were given and return it unfinished; a test completes it
// by hand.
wan::CalendarTasks RecordingTasks(const std::shared_ptr<Recorder>& r) {
    wan::CalendarTasks tasks;
    tasks.sendCalendar = [r](const auto& folder, const auto& calendar, const auto& event, const auto& attachments,
                             const auto&, const auto&, bool) {
        auto task = r->make("sendCalendar");
        task->folderId = folder ? folder->folderID() : "";
        task->calendar = calendar;
        // Wrapped in a list so that a send and a modification can be read through the same field.
        task->events = {event};
        task->attachments = attachments;
        return std::static_pointer_cast<wan::CalendarTask>(task);
    };
    tasks.modifyCalendar = [r](const std::string& folderId, const auto& calendar, const auto& events,
                               const auto& attachments, const auto&, const auto&) {
        auto task = r->make("modifyCalendar");
        task->folderId = folderId;
        task->calendar = calendar;
        task->events = events;
        task->attachments = attachments;
        return std::static_pointer_cast<wan::CalendarTask>(task);
    };
    tasks.deleteCalendar = [r](const std::string& folderId, const auto& calendar, const auto& event, const auto&,
                               const auto&) {
        auto task = r->make("deleteCalendar");
        task->folderId = folderId;
        task->calendar = calendar;
        task->event = event;
        return std::static_pointer_cast<wan::CalendarTask>(task);
    };
    tasks.queryFolderCanModify = [r](const std::string& folderId, const auto&, const auto&) {
        auto task = r->make("queryFolderCanModify");
        task->folderId = folderId;
        return std::static_pointer_cast<wan::CalendarTask>(task);
    };
    tasks.loadCalendarICS = [r](const std::string& itemId, const std::string&, const std::string& folderId,
                                const auto&, const auto&) {
        auto task = r->make("loadCalendarICS");
        task->text = itemId;
        task->folderId = folderId;
        return std::static_pointer_cast<wan::CalendarTask>(task);
    };
    tasks.updateCalendarICS = [r](const std::string& ics, const std::string& folderId, const auto&, const auto&) {
        auto task = r->make("updateCalendarICS");
        task->text = ics;
        task->folderId = folderId;
        return std::static_pointer_cast<wan::CalendarTask>(task);
    };
    tasks.enqueue = [r](const wan::CalendarTaskPtr& task, const std::string& queue) {
        // Written before the lock below is taken, since note locks the same mutex. The entry names
        // the queue and the thread, which lets the order of queueing, notification and answer be
        // compared as plain text.
        r->note(std::string("queued on ") + queue + (wan::onMainThread() ? " from main" : " elsewhere"));
        std::lock_guard lock(r->mutex);
        // The cast is unchecked: it holds because tasks queued during these tests come from the
        // factories above. A task left over from another fixture would break it, which is one more
        // reason for the fixture to drain the main loop before installing them.
        r->queued.push_back(std::static_pointer_cast<RecordedTask>(task));
    };
    return tasks;
}

// Fixture with its own SDK context, a pinned system zone and a fresh notification center. The task
// factories and the default center belong to the process, so both are put back at the end.
struct ChangesTest : ::testing::Test {
    // Declared first, so it is in force before the other members are made and until they are gone.
    // The expected hours and offsets then do not depend on the machine.
    calendarcore::ScopedSystemZone pinned{"Europe/Berlin"};
    calendarcore::CoreDatabase db;
    std::shared_ptr<wan::SDKContext> sdk = std::make_shared<wan::SDKContext>();
    std::shared_ptr<wan::CalendarModule> module = std::make_shared<wan::CalendarModule>(sdk);
    std::shared_ptr<wan::MutableAccount> account = std::make_shared<wan::MutableAccount>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Initialised before the constructor's body replaces the default center, so this is the one to
    // restore.
    std::shared_ptr<wan::NotificationCenter> savedCenter = wan::NotificationCenter::defaultCenter();
    // Never stored in the database; these tests need no more than its id.
    std::shared_ptr<wan::MutableFolder> folder = std::make_shared<wan::MutableFolder>();

    ChangesTest() {
        account->setEmail("me@example.com");
        sdk->SetDataContext("me@example.com", db.context);
        // Work an earlier test of the process left on "main" (a posted
        // enqueue) runs before the recording starts, so that only this
        // test's tasks are recorded.
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        wan::CalendarTasks::Set(RecordingTasks(recorder));
        wan::NotificationCenter::setDefaultCenter(std::make_shared<wan::NotificationCenter>());
        folder->setFolderID("cal-folder");
    }
    ~ChangesTest() override {
        // Work still posted to the main loop runs while the recording factories are in place, and
        // before the recorder and the database are destroyed.
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        wan::CalendarTasks::Set({});
        wan::NotificationCenter::setDefaultCenter(savedCenter);
    }

    // Seconds since 1970 of a full hour on a Berlin clock. In June that is two hours ahead of UTC,
    // so 9 o'clock on the 16th is 07:00 UTC.
    static int64_t Berlin(int y, int mo, int d, int h) {
        return zorvel::DateTime(y, mo, d, h, 0, 0, "Europe/Berlin").secSince1970();
    }

    // An event of one hour, neither stored nor given a zone. Callers that need it in the database
    // add it to a context first.
    std::shared_ptr<wan::MutableCalendarEvent> event(const std::string& subject, int64_t start) {
        auto e = std::make_shared<wan::MutableCalendarEvent>();
        e->setSubject(subject);
        e->setStartTime(start);
        e->setEndTime(start + 3600);
        return e;
    }

    // A stored item: a weekly series and, optionally, exceptions of it.
    struct Item {
        std::shared_ptr<wan::MutableCalendar> calendar;
        std::shared_ptr<wan::MutableCalendarEvent> series;
        std::vector<std::shared_ptr<wan::MutableCalendarEvent>> exceptions;
    };
    // Stores a series starting Monday 2 June 2025 at 9, so June has occurrences on the 2nd, 9th,
    // 16th, 23rd and 30th. An empty item id stands for an item that was never sent.
    Item storeSeries(const std::string& itemId, int exceptions) {
        Item item;
        db.write([&](const RWC& c) {
            auto config = std::make_shared<wan::MutableAccountConfig>(c->getContext());
            // June 2025 is entered as a cached month before the series is written; the tests look
            // for occurrence rows within that month.
            config->setCachedMonths({Berlin(2025, 6, 1, 0)});
            config->insertObject(c);
            item.calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
            item.calendar->setItemID(itemId);
            // Inserted ahead of the events because they need its row id.
            item.calendar->insertObject(c);
            item.series = event("Series", Berlin(2025, 6, 2, 9));
            item.series->addToContext(c->getContext());
            item.series->setStartTZID("Europe/Berlin");
            item.series->setCalendarRID(item.calendar->rid());
            auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
            rule->setFreq(1);
            rule->setDurationInSecond(3600);
            item.series->setRecurrenceRule(rule);
            std::vector<std::shared_ptr<wan::MutableCalendarEvent>> all{item.series};
            for (int i = 0; i < exceptions; ++i) {
                // Exception 0 moves the occurrence of 9 June at 9 to 10 June at 15, exception 1
                // that of 16 June to 17 June. The occurrence of the 23rd is never moved, so a test
                // can still delete it.
                auto moved = event("Moved", Berlin(2025, 6, 10 + 7 * i, 15));
                moved->addToContext(c->getContext());
                moved->setCalendarRID(item.calendar->rid());
                auto id = std::make_shared<wan::MutableCalendarRecurrence>();
                // An exception is tied to its series by the start it replaces, not by the start it
                // now has.
                id->setRecurIDForException(Berlin(2025, 6, 9 + 7 * i, 9));
                moved->setRecurrenceRule(id);
                all.push_back(moved);
                item.exceptions.push_back(moved);
            }
            // Goes through the module's own local write instead of plain inserts, so the
            // occurrence rows come from the code that later changes them.
            wan::CalendarModule::localModifyCalendars({item.calendar}, all, {}, 0, c);
        });
        return item;
    }

    // Reads the row anew, so a check sees what the database has and not what an object in hand
    // says; null when the row is gone.
    std::shared_ptr<wan::CalendarEvent> stored(uint64_t rid) {
        std::shared_ptr<wan::CalendarEvent> row;
        db.read([&](const std::shared_ptr<gem::ReadConnection>& c) { row = wan::CalendarEvent::objectWithRID(rid, c); });
        return row;
    }
};

TEST_F(ChangesTest, ASendFillsZonesAndLocalTimesAndPostsItsNotificationBeforeTheAnswer) {
    auto center = wan::NotificationCenter::defaultCenter();
    // Notes into the same journal as the queue and the success callback, which is what makes their
    // order comparable.
    auto registration = center->addObserver("calendarSendSuccess", [&](const auto&) { recorder->note("posted"); });
    auto calendar = std::make_shared<wan::MutableCalendar>();
    auto e = event("Launch", Berlin(2025, 7, 1, 10));
    module->sendCalendar(calendar, e, {}, folder, account, false, [&] { recorder->note("success"); }, nullptr);
    // Read directly after the call, without turning the main loop: zones, local times and row ids
    // have to be filled in by the time a send returns.
    EXPECT_EQ(e->startTZID(), "Europe/Berlin");
    EXPECT_EQ(e->endTZID(), "Europe/Berlin");
    ASSERT_TRUE(e->dtStart());
    // The hour on the Berlin clock the event was made with, not the UTC hour, which would be 8.
    EXPECT_EQ(e->dtStart()->hour(), 10);
    EXPECT_NE(calendar->rid(), 0u);
    EXPECT_NE(e->rid(), 0u);
    std::string error;
    const auto zones = wan::ParseJsonText(calendar->timeZoneListDump(), error);
    ASSERT_TRUE(zones.is_array()) << calendar->timeZoneListDump();
    EXPECT_EQ(zones[0]["tzId"].string_value(), "Europe/Berlin");
    // Offsets are in milliseconds: 3600000 is one hour for standard time, 7200000 two hours for
    // daylight time.
    EXPECT_EQ(zones[0]["standardcList"][0]["tzoffsetTo"].int_value(), 3600000);
    EXPECT_EQ(zones[0]["daylightcList"][0]["tzoffsetTo"].int_value(), 7200000);
    // Readable by the zone provider as a rule of the date library.
    const std::string row = wan::TimeZoneSpecFromJson(zones[0].dump());
    EXPECT_NE(row.find("\"+01:00:00\""), std::string::npos) << row;
    EXPECT_NE(row.find("\"+02:00:00\""), std::string::npos) << row;
    ASSERT_EQ(recorder->queuedCount(), 1u);
    EXPECT_EQ(recorder->queued[0]->kind, "sendCalendar");
    EXPECT_EQ(recorder->queued[0]->folderId, "cal-folder");
    recorder->queued[0]->Succeed();
    // A second success of the same task must add nothing; the journal below has one "posted" and
    // one "success".
    recorder->queued[0]->Succeed();
    EXPECT_EQ(recorder->journal, (std::vector<std::string>{"queued on calendar_task_queue from main", "posted", "success"}));
    // The observer refers to this test's recorder, so it is taken off before the second send.
    center->removeObserver(registration);

    // An item that has its zone list keeps it.
    auto kept = std::make_shared<wan::MutableCalendar>();
    // A zone other than the system's, so a list filled in anew would show.
    kept->setTimeZoneListDump("[{\"tzId\":\"Asia/Shanghai\"}]");
    module->sendCalendar(kept, event("Again", Berlin(2025, 7, 2, 10)), {}, folder, account, true, nullptr, nullptr);
    EXPECT_EQ(kept->timeZoneListDump(), "[{\"tzId\":\"Asia/Shanghai\"}]");
}

TEST_F(ChangesTest, AnUpdateWritesLocallyThenQueuesAndOneOccurrenceBecomesANewExceptionRow) {
    Item item = storeSeries("item-1", 0);
    // The copy still has the series' row id. The append mode below has to give it a new one, or
    // the series itself would be overwritten.
    auto occurrence = item.series->mutableCopy();
    const uint64_t seriesRid = item.series->rid();
    auto id = std::make_shared<wan::MutableCalendarRecurrence>();
    // Names the occurrence being replaced, 16 June at 9; the new times put it at 11 for half an
    // hour.
    id->setRecurIDForException(Berlin(2025, 6, 16, 9));
    occurrence->setRecurrenceRule(id);
    occurrence->setStartTime(Berlin(2025, 6, 16, 11));
    occurrence->setEndTime(occurrence->startTime() + 1800);
    auto attachment = std::make_shared<wan::MutableAttachment>();
    attachment->setAttachmentID("a1");
    module->updateCalendar(item.calendar, occurrence, {attachment}, folder, account, false,
                           wan::CalendarUpdateModeAppendEvent, nullptr, nullptr);
    ASSERT_TRUE(RunMainUntilDone([&] { return recorder->queuedCount() == 1; }));
    const auto& task = recorder->queued[0];
    EXPECT_EQ(task->kind, "modifyCalendar");
    ASSERT_EQ(task->events.size(), 1u);
    const auto added = task->events[0];
    // The task gets the event as it was stored, with a row id of its own but the same calendar.
    EXPECT_NE(added->rid(), seriesRid);
    EXPECT_EQ(added->calendarRID(), item.calendar->rid());
    EXPECT_EQ(added->recurrenceRule()->recurIDForException(), Berlin(2025, 6, 16, 9));
    ASSERT_EQ(task->attachments.size(), 1u);
    // The attachment came without a parent. The id it needs exists only once the exception has
    // been inserted.
    EXPECT_EQ(task->attachments[0]->parentRID(), static_cast<int64_t>(added->rid()));
    // Written before the task was queued: the exception row and its one
    // occurrence, the series' occurrence at that start gone.
    EXPECT_TRUE(stored(added->rid()));
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarInstance WHERE eventRID = " + std::to_string(added->rid())), "1");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarInstance WHERE eventRID = " + std::to_string(seriesRid) +
                       " AND startTime = " + std::to_string(Berlin(2025, 6, 16, 9))),
              "0");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Attachment"), "1");

    // The alarm change of an occurrence: mode 2, the folder and attachments
    // in their places.
    auto alarmed = item.series->mutableCopy();
    alarmed->setAlarm(900);
    module->OnCalendarUpdate(item.calendar, alarmed, folder, {}, account);
    ASSERT_TRUE(RunMainUntilDone([&] { return recorder->queuedCount() == 2; }));
    EXPECT_EQ(recorder->queued[1]->folderId, "cal-folder");
    // This time the row id is the series' own: the alarm is a change of the stored event, not a
    // new exception.
    EXPECT_EQ(recorder->queued[1]->events[0]->rid(), seriesRid);
    EXPECT_EQ(stored(seriesRid)->alarm(), std::optional<int64_t>(900));
}

// The stored events cannot be read back inside the write (their table is
// gone): the change is rolled back and fails, nothing goes to the service,
// and the write queue keeps working.
TEST_F(ChangesTest, AWriteThatCannotReadTheStoredEventsFailsTheChange) {
    Item item = storeSeries("item-1", 0);
    auto single = event("Single", Berlin(2025, 6, 3, 9));
    single->addToContext(db.context);
    single->setCalendarRID(item.calendar->rid());
    // Renaming keeps the rows but makes statements on the old name fail, so the table can be put
    // back unharmed afterwards.
    db.exec("ALTER TABLE CalendarEvent RENAME TO CalendarEventAside");
    int failures = 0;
    int64_t code = 0;
    module->updateCalendar(item.calendar, single, {}, folder, account, false, wan::CalendarUpdateModeUpdateEvent,
                           nullptr, [&](const wan::ErrorPtr& error) {
                               ++failures;
                               // Falls back to 0 for a missing error, which the check for 300
                               // would then reject.
                               code = error ? error->error_code() : 0;
                           });
    ASSERT_TRUE(RunMainUntilDone([&] { return failures > 0; }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(code, 300);
    EXPECT_EQ(recorder->queuedCount(), 0u);
    db.exec("ALTER TABLE CalendarEventAside RENAME TO CalendarEvent");
    // The test has a single calendar, so both counts agree; the point is that the database answers
    // at all after the failed write.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarInstance WHERE calendarRID = " +
                       std::to_string(item.calendar->rid())),
              db.value("SELECT COUNT(*) FROM CalendarInstance")) << "the write queue still answers";
}

// One of the delete's statements refused (a full disk, say): the others are
// rolled back with it, the call fails and the service is asked to delete
// nothing, for an item never sent as for one on the service.
TEST_F(ChangesTest, ADeleteNotStoredWholeIsRolledBackAndFailsWithNothingSent) {
    for (const std::string itemId : {"", "item-9"}) {
        // Names the round in failure messages, as the checks are the same for both ids.
        SCOPED_TRACE(itemId.empty() ? "never sent" : "sent");
        Item item = storeSeries(itemId, 1);
        const std::string rid = std::to_string(item.calendar->rid());
        // Taken before the delete and compared afterwards. The item of the first round is still
        // stored in the second, so the counts are limited to this calendar.
        const std::string events = db.value("SELECT COUNT(*) FROM CalendarEvent WHERE calendarRID = " + rid);
        // ABORT undoes the refused statement alone and leaves SQLite's transaction open, so
        // bringing back the calendar row and the others takes a rollback of the whole delete.
        db.exec("CREATE TRIGGER refuse BEFORE DELETE ON CalendarEvent BEGIN SELECT RAISE(ABORT, 'refused'); END");
        int successes = 0;
        int failures = 0;
        int64_t code = 0;
        module->deleteCalendar(
            item.calendar, folder, account, true, [&] { ++successes; },
            [&](const wan::ErrorPtr& error) {
                ++failures;
                code = error ? error->error_code() : 0;
            });
        // Waits for either answer, so a wrong success shows up at once in the checks below and not
        // as a wait that ran out.
        ASSERT_TRUE(RunMainUntilDone([&] { return successes + failures > 0; }));
        // Dropped before the next round, which creates a trigger of the same name.
        db.exec("DROP TRIGGER refuse");
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(code, 300);
        EXPECT_EQ(recorder->queuedCount(), 0u);
        EXPECT_EQ(db.value("SELECT COUNT(*) FROM Calendar WHERE rid = " + rid), "1");
        EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarEvent WHERE calendarRID = " + rid), events);
    }
}

TEST_F(ChangesTest, TheThreeDeletesChangeTheDatabaseFirstAndTellTheServiceWhatTheyShould) {
    // Never sent: local only, success on main, no task.
    Item unsent = storeSeries("", 0);
    bool done = false;
    // The flag becomes true only if the callback runs on the main thread; anywhere else the wait
    // would run out.
    module->deleteCalendar(unsent.calendar, folder, account, true, [&] { done = wan::onMainThread(); }, nullptr);
    ASSERT_TRUE(RunMainUntilDone([&] { return done; }));
    EXPECT_TRUE(recorder->made.empty());
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Calendar"), "0");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarInstance"), "0");

    // An exception: only the series gets its start, the row stays cancelled.
    Item item = storeSeries("item-2", 2);
    module->deleteEvent(item.calendar, item.exceptions[0], folder, account, false, nullptr, nullptr);
    ASSERT_TRUE(RunMainUntilDone([&] { return recorder->queuedCount() == 1; }));
    EXPECT_EQ(recorder->queued[0]->kind, "deleteCalendar");
    ASSERT_TRUE(recorder->queued[0]->event);
    // The service gets the exception marked as cancelled, the same status its stored row keeps.
    EXPECT_EQ(recorder->queued[0]->event->eventStatus(), 2);
    const int64_t recurId = Berlin(2025, 6, 9, 9);
    // The date excluded from the series is the start that was replaced, 9 June at 9, not the moved
    // start on the 10th at 15.
    EXPECT_EQ(stored(item.series->rid())->exceptionDateList(), (std::vector<int64_t>{recurId}));
    EXPECT_TRUE(stored(item.exceptions[1]->rid())->exceptionDateList().empty());
    EXPECT_EQ(stored(item.exceptions[0]->rid())->eventStatus(), 2);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarInstance WHERE eventRID = " +
                       std::to_string(item.exceptions[0]->rid())),
              "0");

    // One occurrence: a new exception date of the series, sent once even
    // when asked twice.
    std::shared_ptr<wan::CalendarInstance> occurrence;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::CalendarInstance::queryWithCondition("eventRID = ? AND startTime = ?", c);
        q->bind(item.series->rid());
        // 23 June was not moved by either exception, so the series still has its own occurrence
        // there.
        q->bind(Berlin(2025, 6, 23, 9));
        if (q->next()) occurrence = wan::CalendarInstance::objectFromQuery(q, 0, false);
    });
    ASSERT_TRUE(occurrence);
    for (int i = 0; i < 2; ++i) {
        // The series is read again in each round, so in the second it already has the date. The
        // change is still queued, giving counts of 2 and then 3, but the date is not entered
        // twice.
        module->deleteInstance(item.calendar, stored(item.series->rid()), occurrence, folder, account, false, nullptr,
                               nullptr);
        ASSERT_TRUE(RunMainUntilDone([&] { return recorder->queuedCount() == 2u + i; }));
        EXPECT_EQ(recorder->queued.back()->kind, "modifyCalendar");
    }
    EXPECT_EQ(stored(item.series->rid())->exceptionDateList(),
              (std::vector<int64_t>{recurId, Berlin(2025, 6, 23, 9)}));
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM CalendarInstance WHERE startTime = " + std::to_string(Berlin(2025, 6, 23, 9))),
              "0");
}

TEST_F(ChangesTest, AnEmptyIcsFailsBeforeReturningAndACancelledDownloadStaysSilent) {
    std::vector<int64_t> codes;
    // Follows the error without a check, so a failure in this test must come with one.
    auto failure = [&](const wan::ErrorPtr& error) { codes.push_back(error->error_code()); };
    // The code is checked on the next line with no main loop in between: an empty text has to be
    // refused inside the call. A handle still comes back, and it does not count as cancelled.
    auto handle = module->uploadICS("", folder, account, nullptr, failure);
    EXPECT_EQ(codes, (std::vector<int64_t>{1312}));
    EXPECT_FALSE(handle->isCancel());
    // A file that cannot be read ends like an empty text, with the same code and also before the
    // call returns.
    module->uploadICSForLocalPath("/nonexistent/file.ics", folder, account, nullptr, failure);
    EXPECT_EQ(codes, (std::vector<int64_t>{1312, 1312}));
    EXPECT_TRUE(recorder->made.empty());

    std::string uid;
    module->uploadICS("BEGIN:VCALENDAR", folder, account, [&](const std::string& text) { uid = text; }, failure);
    ASSERT_TRUE(RunMainUntilDone([&] { return recorder->queuedCount() == 1; }));
    // Set before the task succeeds, since the success callback is given this text.
    recorder->queued[0]->resultText = "uid-7";
    recorder->queued[0]->Succeed();
    EXPECT_EQ(uid, "uid-7");

    int calls = 0;
    // Both callbacks raise the same counter, so after the cancel neither a success nor an error
    // may get through.
    auto download = module->downloadICSForItemID("item-9", "/tmp/x.ics", folder, account, [&] { ++calls; },
                                                 [&](const wan::ErrorPtr&) { ++calls; });
    ASSERT_TRUE(RunMainUntilDone([&] { return recorder->queuedCount() == 2; }));
    download->cancel();
    recorder->queued[1]->Succeed();
    EXPECT_EQ(calls, 0);

    // Starts out true, so the false at the end can only come from the callback. The task succeeds
    // without a result being set, which means the folder may not be modified.
    bool right = true;
    module->queryFolderCanModify(folder, account, [&](bool can) { right = can; }, nullptr);
    ASSERT_TRUE(RunMainUntilDone([&] { return recorder->queuedCount() == 3; }));
    recorder->queued[2]->Succeed();
    EXPECT_FALSE(right);
}

TEST_F(ChangesTest, ComparisonsOfAnEditAndTheUsersPlace) {
    auto attendee = [](const std::string& email, int32_t status = 1) {
        auto a = std::make_shared<wan::MutableCalendarAttendee>();
        a->setEmail(email);
        a->setStatus(status);
        return std::static_pointer_cast<wan::CalendarAttendee>(a);
    };
    auto original = event("Plan", 1000);
    original->setAttendeeList({attendee("a@x"), attendee("b@x")});
    // Has the same times as the original, 1000 to 4600, so a difference found below comes from the
    // edited field and not from the occurrence.
    auto occurrence = std::make_shared<wan::MutableCalendarInstance>();
    occurrence->setStartTime(1000);
    occurrence->setEndTime(4600);

    auto bodyOnly = original->mutableCopy();
    bodyOnly->setBody("new text");
    // Through the generated interface, as the bridge calls them.
    zorvel_gen::CalendarModule& api = *module;
    EXPECT_EQ(api.calculateChanges(bodyOnly, occurrence, original), 0x10);
    auto replaced = original->mutableCopy();
    replaced->setAttendeeList({attendee("a@x"), attendee("c@x")});
    // One guest left and another joined, so two bits are set at once.
    EXPECT_EQ(api.calculateChanges(replaced, occurrence, original), 0x03);
    auto reordered = original->mutableCopy();
    reordered->setAttendeeList({attendee("b@x"), attendee("a@x")});
    // The change calculation ignores the order of the guests, while the equality below does not:
    // the same two people in another order are no change to report, yet not an equal event.
    EXPECT_EQ(api.calculateChanges(reordered, occurrence, original), 0);
    EXPECT_FALSE(api.isEqual(reordered, original));
    EXPECT_TRUE(api.isEqual(original->mutableCopy(), original));

    auto invited = original->mutableCopy();
    // The service may list the account in other letter case; the editor
    // reads the same answer as the invitation card.
    invited->setAttendeeList({attendee("Me@Example.com", 3), attendee("me@example.com")});
    // Both entries match the account once letter case is ignored; the first one's status, 3, is
    // the answer, not the second's 1.
    EXPECT_EQ(module->attendeeStatusForCalendarEvent(invited, account), 3);
    invited->setOrganizerEmail("ME@example.com");
    // An organizer gets -1 even when also listed as a guest, and this comparison ignores letter
    // case as well.
    EXPECT_EQ(module->attendeeStatusForCalendarEvent(invited, account), -1);
}

}  // namespace
