// The calendar module through the bridge, from Qt types, against the local
// test service: every operation of `WANCalendarModule` has a case, in the
// core interface's order; asynchronous answers (done, failure, search
// results, the folder right, an upload's id) arrive once and on the GUI
// thread only; a null row argument is refused with 300 without reaching
// the core; the live lists under Qt's model checker show the table's rows
// as their record wrappers, which the class map also gives a parsed
// invitation's rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QThread>
#include <functional>
#include <map>
#include <type_traits>

#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/start.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/calendar/calendar_module_world.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/support/temp_dir.h"

namespace bridge_calendar {

using calservicetest::CalendarItem;
using calservicetest::kEmail;
using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

using calmoduletest::kMarch;
using calmoduletest::kStart;

// The closures of one operation: how often each answered, on which thread.
struct Answers {
    int done = 0;
    int failed = 0;
    bool offGui = false;
    // Keeps this value until onFail writes it, so a message or comparison that still shows it
    // means no failure arrived.
    qint64 code = -12345;
    QString text;
    // Once set, offGui stays set: a single answer on another thread spoils the whole record, even
    // if later ones come on the GUI thread.
    void noteThread() { offGui = offGui || QThread::currentThread() != qtApp().thread(); }
    // The closures from here on hold a plain pointer to this object, so it must live until the
    // last answer has run. The cases keep it on the stack and wait in one of the expect methods.
    WANCalendarModule::DoneBlock onDone() {
        return [this] {
            ++done;
            noteThread();
        };
    }
    WANCalendarModule::ErrorBlock onFail() {
        return [this](const WANError& error) {
            ++failed;
            code = error.code();
            text = error.message();
            noteThread();
        };
    }
    // Counts as done, so expectDone also serves operations that answer with a text. The text lands
    // in the same field as a failure's message, so check done before reading it as a result.
    WANCalendarModule::TextBlock onText() {
        return [this](const QString& value) {
            ++done;
            text = value;
            noteThread();
        };
    }
    // Waits for the final answer; it came once, on the GUI thread.
    void expectOnce(const char* operation) {
        ASSERT_TRUE(runQtUntil([&] { return done + failed > 0; }, std::chrono::seconds(30)))
            << operation << " did not answer";
        // Runs what is still queued after the first answer, so that a second answer already posted
        // is counted and fails the check for exactly one.
        drainQt();
        EXPECT_EQ(done + failed, 1) << operation;
        EXPECT_FALSE(offGui) << operation;
    }
    void expectDone(const char* operation) {
        expectOnce(operation);
        EXPECT_EQ(done, 1) << operation << " failed with " << code << " " << text.toStdString();
    }
    // A refusal is still an answer: it has to arrive once, on the GUI thread, through the failure
    // closure, with the code 300.
    void expectRefused(const char* operation) {
        expectOnce(operation);
        EXPECT_EQ(failed, 1) << operation;
        EXPECT_EQ(code, 300) << operation;
    }
};

// Each test gets a started module whose folder has been synced once. The module, folder, account
// and database come from the world it inherits, which is why startModule has to run before
// anything else.
class BridgeCalendarModule : public ::testing::Test, protected calmoduletest::CalendarModuleWorld {
protected:
    void SetUp() override {
        startModule();
        ASSERT_TRUE(module);
        Answers synced;
        module->refreshCalendarsWithFolder(folder, account, &receiver, synced.onDone(), synced.onFail());
        synced.expectDone("refreshCalendarsWithFolder");
        // The sync's answer alone is not taken as proof that its rows can be read: the writes are
        // flushed first, and then the event is polled for through the module.
        quenrak::test::flushWrites(w.database);
        ASSERT_TRUE(runQtUntil([&] { return module->eventsForCalendarItemID("single", account).size() == 1; }));
        // A series gets its occurrences as its months are asked for.
        module->expandInstancesForMonths({kMarch, kMarch}, account);
        // March is named twice in the call above and the count is still exactly 6, so a repeated
        // month adds no second set of occurrences. Later tests start from these 6 occurrences, 2
        // calendars and 2 events.
        ASSERT_TRUE(runQtUntil(
            [&] { return module->calendarInstancesInRange(kStart, kStart + 7 * 86400, true, account).size() == 6; }));
    }
    void TearDown() override { stopModule(); }
    // Gives a null event when the item has none, so front is not reached on an empty list. Callers
    // test isNull before they rely on the row.
    WANCalendarEvent eventOf(const QString& itemId) {
        auto events = module->eventsForCalendarItemID(itemId, account);
        return events.isEmpty() ? WANCalendarEvent() : events.front();
    }
};

TEST_F(BridgeCalendarModule, EveryOperationConvertsItsQtValuesAndAnswersOnceOnTheGuiThread) {
    auto& m = *module;
    // A null account. Across the cases it gives a null model, an empty list or 0, and not a
    // failure answer.
    const WANAccount none;
    // Default-made writable rows are new rows; these are null.
    const WANMutableCalendar noCalendar{std::shared_ptr<wan::MutableCalendar>()};
    const WANMutableCalendarEvent noEvent{std::shared_ptr<wan::MutableCalendarEvent>()};
    // These rows are read once, before any case changes the tables. Cases that need the stored
    // state after an edit read it again with eventOf.
    const WANCalendar single = m.calendarForItemID("single", account);
    ASSERT_FALSE(single.isNull());
    const WANCalendarEvent board = eventOf("single");
    const WANCalendarEvent standup = eventOf("series");
    ASSERT_FALSE(board.isNull());
    ASSERT_FALSE(standup.isNull());
    // Taken before sendNew adds anything, so this list keeps its 6 occurrences whatever the cases
    // do to the tables.
    const auto week = m.calendarInstancesInRange(kStart, kStart + 7 * 86400, true, account);

    // Sends a one hour meeting on the first day, from three to four hours after kStart, organised
    // by the account itself. It waits for the answer, so a caller can look for the event right
    // after it returns.
    const auto sendNew = [&](const QString& subject) {
        WANMutableCalendar calendar;
        calendar.setType(7);
        WANMutableCalendarEvent event;
        event.setSubject(subject);
        event.setStartTime(kStart + 3 * 3600);
        event.setEndTime(kStart + 4 * 3600);
        event.setOrganizerEmail(kEmail);
        Answers sent;
        m.sendCalendar(calendar, event, {}, folder, account, true, &receiver, sent.onDone(), sent.onFail());
        sent.expectDone("sendCalendar");
    };

    // The map is only a lookup by name: the order of running is that of operationNames, given to
    // runTable at the end. Cases that change rows therefore must not depend on the order in which
    // they are written here.
    std::map<QString, std::function<void()>> cases;
    cases["refreshCalendarsWithFolder"] = [&] {
        Answers refused;
        // A default-made folder is null, which is enough for the refusal.
        m.refreshCalendarsWithFolder(WANFolder(), account, &receiver, refused.onDone(), refused.onFail());
        refused.expectRefused("refreshCalendarsWithFolder");
        // A missing closure is allowed.
        m.refreshCalendarsWithFolder(folder, account, &receiver, {}, {});
    };
    cases["allCalendarModel"] = [&] {
        auto model = m.allCalendarModel(account);
        ASSERT_TRUE(model);
        // The model fills from the database in the background, so its rows are waited for and not
        // read straight after it is made. The two rows are the items "single" and "series".
        EXPECT_TRUE(runQtUntil([&] { return model->rowCount() == 2; })) << model->rowCount();
        const QVariant row = model->data(model->index(0, 0), bridge::ACDItemModel::ObjectRole);
        EXPECT_TRUE(row.canConvert<WANCalendar>());
        EXPECT_FALSE(m.allCalendarModel(none));
    };
    cases["allCalendarEventModel"] = [&] {
        auto model = m.allCalendarEventModel(account);
        ASSERT_TRUE(model);
        EXPECT_TRUE(runQtUntil([&] { return model->rowCount() == 2; })) << model->rowCount();
        EXPECT_EQ(model->data(model->index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANCalendarEvent>().subject(),
                  "Standup") << "sorted by start";
    };
    cases["allCalendarInstanceModel"] = [&] {
        auto model = m.allCalendarInstanceModel(account);
        ASSERT_TRUE(model);
        // Fatal mode stops the run at the first broken model rule. The tester is declared after
        // the model, so it is destroyed first and does not outlast what it watches.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_TRUE(runQtUntil([&] { return model->rowCount() == 6; })) << model->rowCount();
        const auto first = model->data(model->index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANCalendarInstance>();
        EXPECT_EQ(first.startTime(), kStart);
    };
    cases["calendarInstancesInRange"] = [&] {
        ASSERT_EQ(week.size(), 6);
        // Equal starts are allowed, since two events may begin at the same moment.
        for (qsizetype i = 1; i < week.size(); ++i) EXPECT_LE(week[i - 1].startTime(), week[i].startTime());
        EXPECT_TRUE(m.calendarInstancesInRange(kStart, kStart + 86400, true, none).isEmpty());
    };
    cases["allDayCalendarInstancesInRange"] = [&] {
        EXPECT_TRUE(m.allDayCalendarInstancesInRange(kStart, kStart + 7 * 86400, false, account).isEmpty())
            << "no occurrence lasts a day";
    };
    cases["eventCacheForInstances"] = [&] {
        const auto cache = m.eventCacheForInstances(week, account);
        // The 6 occurrences of the week belong to two events, Board and Standup, so they shrink to
        // 2 entries, each under its event's row id.
        ASSERT_EQ(cache.size(), 2) << "one entry per distinct event";
        EXPECT_EQ(cache.value(static_cast<qint64>(board.rid())).subject(), "Board");
        // A default-made occurrence is null and adds no entry.
        EXPECT_TRUE(m.eventCacheForInstances({WANCalendarInstance()}, account).isEmpty());
    };
    cases["sendCalendar"] = [&] {
        sendNew("Lunch");
        Answers refused;
        m.sendCalendar(noCalendar, noEvent, {}, folder, account, true, &receiver,
                       refused.onDone(), refused.onFail());
        refused.expectRefused("sendCalendar");
    };
    cases["updateCalendar"] = [&] {
        // The edits go to a writable copy, so board keeps its old subject for the other cases. The
        // dash and the Chinese text show that more than ASCII survives the way to the core and
        // back.
        auto edited = board.mutableCopy();
        edited.setSubject(QString::fromUtf8("Board — 董事会"));
        Answers updated;
        // The mode crosses as a 64-bit number, its low 32 bits the core's.
        using Update = void (WANCalendarModule::*)(const WANMutableCalendar&, const WANMutableCalendarEvent&,
                                                   const QList<WANAttachment>&, const WANFolder&, const WANAccount&,
                                                   bool, qint64, QObject*, WANCalendarModule::DoneBlock,
                                                   WANCalendarModule::ErrorBlock);
        static_assert(std::is_same_v<decltype(&WANCalendarModule::updateCalendar), Update>);
        // The number passed is 4294967298, which is 2 once cut to its low 32 bits. A bridge that
        // refused or clamped large values instead of cutting them would show up here.
        m.updateCalendar(single.mutableCopy(), edited, {}, folder, account, true, (qint64(1) << 32) + 2, &receiver,
                         updated.onDone(), updated.onFail());
        updated.expectDone("updateCalendar");
        // Read from the database again, so the check covers the stored row and not the copy that
        // was edited.
        EXPECT_EQ(eventOf("single").subject(), QString::fromUtf8("Board — 董事会"));
    };
    cases["deleteCalendar"] = [&] {
        // The case deletes an event it made itself, because other cases still need the rows
        // "single" and "series".
        sendNew("Doomed");
        WANCalendar doomed;
        // The new event starts 10800 seconds after kStart, inside this range of 86400 seconds. Its
        // calendar row is then reached through the event's calendarRID.
        const auto day = m.calendarInstancesInRange(kStart, kStart + 86400, false, account);
        for (const auto& event : m.eventCacheForInstances(day, account)) {
            if (event.subject() == "Doomed") doomed = WANCalendar::objectWithRID(event.calendarRID(), GemContext(w.database));
        }
        // Stops the case if the event was not found, as the delete below would otherwise be given
        // a null row.
        ASSERT_FALSE(doomed.isNull());
        Answers deleted;
        m.deleteCalendar(doomed, folder, account, true, &receiver, deleted.onDone(), deleted.onFail());
        deleted.expectDone("deleteCalendar");
        EXPECT_TRUE(m.eventsForCalendarRID(static_cast<qint64>(doomed.rid()), account).isEmpty());
    };
    cases["deleteEvent"] = [&] {
        Answers refused;
        // The calendar is good and the event alone is null, so one null row is enough for a
        // refusal.
        m.deleteEvent(single, WANCalendarEvent(), folder, account, true, &receiver, refused.onDone(),
                      refused.onFail());
        refused.expectRefused("deleteEvent");
    };
    cases["deleteInstance"] = [&] {
        const WANCalendar series = m.calendarForItemID("series", account);
        // The list is sorted by start and Board may take one of these two places. If week[1]
        // belongs to Board, week[2] is taken, so that the occurrence matches the series passed
        // with it.
        const WANCalendarInstance second = week[1].eventRID() == standup.rid() ? week[1] : week[2];
        // Counted now instead of assuming 6, because cases that ran earlier may have added events
        // to this week: a sent "Lunch" alone makes it 7, and the delete must then leave 6.
        const auto before = m.calendarInstancesInRange(kStart, kStart + 7 * 86400, true, account).size();
        Answers deleted;
        m.deleteInstance(series, standup, second, folder, account, true, &receiver, deleted.onDone(),
                         deleted.onFail());
        deleted.expectDone("deleteInstance");
        EXPECT_EQ(m.calendarInstancesInRange(kStart, kStart + 7 * 86400, true, account).size(), before - 1);
    };
    cases["expandInstancesForMonths"] = [&] {
        // SetUp asked for March; a null account is not passed on.
        m.expandInstancesForMonths({kMarch}, none);
    };
    cases["responseCalendar"] = [&] {
        Answers answered;
        // The event is read afresh, since the update case may have changed its row. What is
        // checked is one answer on the GUI thread, and either a success or a failure will do.
        m.responseCalendar(single.mutableCopy(), eventOf("single").mutableCopy(), 1, folder, account, true,
                           &receiver, answered.onDone(), answered.onFail());
        answered.expectOnce("responseCalendar");
        Answers refused;
        m.responseCalendar(noCalendar, eventOf("single").mutableCopy(), 1, folder, account, true,
                           &receiver, refused.onDone(), refused.onFail());
        refused.expectRefused("responseCalendar");
    };
    cases["attendeeStatusForCalendarEvent"] = [&] {
        EXPECT_EQ(m.attendeeStatusForCalendarEvent(board, account), 0) << "not invited";
        auto mine = board.mutableCopy();
        mine.setOrganizerEmail(kEmail);
        // With the account as its own organizer the status is -1, which differs from the 0 given
        // to an event the account is not invited to.
        EXPECT_EQ(m.attendeeStatusForCalendarEvent(mine, account), -1);
        EXPECT_EQ(m.attendeeStatusForCalendarEvent(board, none), 0);
    };
    cases["isEqual"] = [&] {
        // Calendar and folder are null on both sides, so the result rests on the events: a row
        // equals its own unedited writable copy, although the types differ.
        EXPECT_TRUE(m.isEqual({}, board, {}, {}, board.mutableCopy(), {}));
        // Calendar and folder are the same on both sides here, so the different event alone makes
        // the result false.
        EXPECT_FALSE(m.isEqual(single, board, folder, single, standup, folder));
    };
    cases["calculateChanges"] = [&] {
        const auto occurrence = m.getInstanceFromEvent(board, account);
        // The same event and folder before and after gives 0, the result for no change.
        EXPECT_EQ(m.calculateChanges(board, folder, occurrence, board, folder), 0);
        auto moved = board.mutableCopy();
        // Moves the start by one hour on a copy. The case asks for some change to be reported and
        // leaves open which value stands for it.
        moved.setStartTime(board.startTime() + 3600);
        EXPECT_NE(m.calculateChanges(moved, folder, occurrence, board, folder), 0);
    };
    cases["search"] = [&] {
        int heard = 0;
        bool offGui = false;
        QString keyword;
        QList<WANCalendarEvent> found;
        auto callback = WANSearchCalendarSuccessCallbackImp::create(
            [&](const QString& searched, const QList<WANCalendarEvent>& events) {
                ++heard;
                offGui = offGui || QThread::currentThread() != qtApp().thread();
                keyword = searched;
                found = events;
            });
        Answers failed;
        auto cancel = m.search("Stand", account, 10, &receiver, callback, failed.onFail());
        EXPECT_TRUE(cancel);
        // Waits for either answer, so a failed search ends the wait at once and is then reported
        // by the check on heard.
        ASSERT_TRUE(runQtUntil([&] { return heard + failed.failed > 0; }));
        drainQt();
        EXPECT_EQ(heard, 1);
        EXPECT_FALSE(offGui);
        EXPECT_EQ(keyword, "Stand");
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].subject(), "Standup");
        // A callback without a closure does nothing.
        WANSearchCalendarSuccessCallbackImp::create({})->call("x", {});
    };
    cases["getInstanceFromEvent"] = [&] {
        const auto first = m.getInstanceFromEvent(standup, account);
        ASSERT_FALSE(first.isNull());
        // The occurrence found for a series points back to the event it was asked for.
        EXPECT_EQ(first.eventRID(), standup.rid());
        EXPECT_TRUE(m.getInstanceFromEvent(WANCalendarEvent(), account).isNull());
    };
    cases["eventsForCalendarRID"] = [&] {
        const auto events = m.eventsForCalendarRID(static_cast<qint64>(single.rid()), account);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].rid(), board.rid());
    };
    cases["eventsForCalendarItemID"] = [&] {
        // An unknown item and a null account both give an empty list, so a caller can't tell them
        // apart by the result.
        EXPECT_TRUE(m.eventsForCalendarItemID("nothing", account).isEmpty());
        EXPECT_TRUE(m.eventsForCalendarItemID("single", none).isEmpty());
    };
    cases["unsentChangeCount"] = [&] {
        // This operation is last in the list of names, so it runs after the cases that send, edit
        // and delete. A count of 0 therefore also says that none of them left a change waiting.
        EXPECT_EQ(m.unsentChangeCount(account), 0);
        EXPECT_EQ(m.unsentChangeCount(none), 0);
    };
    cases["queryFolderCanModify"] = [&] {
        int heard = 0;
        bool offGui = false, canModify = false;
        auto callback = WANFolderCanModifySuccessCallbackImp::create([&](bool value) {
            ++heard;
            offGui = offGui || QThread::currentThread() != qtApp().thread();
            canModify = value;
        });
        Answers failed;
        m.queryFolderCanModify(folder, account, &receiver, callback, failed.onFail());
        ASSERT_TRUE(runQtUntil([&] { return heard + failed.failed > 0; }));
        drainQt();
        // Success and failure are counted together: the folder right may be answered either way,
        // but just once.
        EXPECT_EQ(heard + failed.failed, 1);
        EXPECT_FALSE(offGui);
        Answers refused;
        // The same callback is passed again, but the refusal has to come through the failure
        // closure.
        m.queryFolderCanModify(WANFolder(), account, &receiver, callback, refused.onFail());
        refused.expectRefused("queryFolderCanModify");
    };
    cases["calendarForItemID"] = [&] {
        EXPECT_EQ(single.itemID(), "single");
        EXPECT_TRUE(m.calendarForItemID("nothing", account).isNull());
    };
    // Declared outside the cases because the download and one upload both use it. It lives until
    // the end of the test, after runTable has run them.
    quenrak::test::TempDir dir;
    cases["downloadICSForItemID"] = [&] {
        // The item is put straight into the test service's state, and the download names it by its
        // id without first waiting for a sync to bring it into the local tables.
        w.world.service.state().with([](quenrak::testservice::StateData& d) {
            d.calendars.put(kEmail, CalendarItem("ics-1", "Board", kStart));
            return 0;
        });
        const QString target = QString::fromStdString(dir.path() + "/item.ics");
        Answers loaded;
        auto cancel = m.downloadICSForItemID("ics-1", target, folder, account, &receiver, loaded.onDone(),
                                             loaded.onFail());
        EXPECT_TRUE(cancel);
        loaded.expectDone("downloadICSForItemID");
        EXPECT_TRUE(QFile::exists(target));
    };
    // Shared by both upload cases, one sending it from a file and one as text. Lines end in CR LF,
    // as the iCalendar format asks.
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:up-1\r\nSUMMARY:Up\r\nDTSTART:20250310T090000Z\r\n"
        "DTEND:20250310T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    cases["uploadICSForLocalPath"] = [&] {
        const QString path = QString::fromStdString(dir.path() + "/up.ics");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ics);
        // Closing writes out what QFile still buffers, so the upload reads the whole text from the
        // path.
        file.close();
        Answers uploaded;
        m.uploadICSForLocalPath(path, folder, account, &receiver, uploaded.onText(), uploaded.onFail());
        uploaded.expectDone("uploadICSForLocalPath");
        // After a success this is the id the upload answered with, and it must not be empty.
        EXPECT_FALSE(uploaded.text.isEmpty());
    };
    cases["uploadICS"] = [&] {
        Answers uploaded;
        m.uploadICS(QString::fromUtf8(ics), folder, account, &receiver, uploaded.onText(), uploaded.onFail());
        uploaded.expectDone("uploadICS");
        EXPECT_FALSE(uploaded.text.isEmpty());
        Answers refused;
        m.uploadICS(QString::fromUtf8(ics), WANFolder(), account, &receiver, refused.onText(), refused.onFail());
        refused.expectRefused("uploadICS");
    };
    // Fails on a name without a case and on a case without a name, so an operation added to the
    // interface needs a case above.
    quenrak::test::runTable(WANCalendarModule::operationNames(), std::move(cases));
    // Pins the number of operations, so adding or removing one is noticed here even when its case
    // is changed along with it.
    EXPECT_EQ(WANCalendarModule::operationNames().size(), 27);
    EXPECT_EQ(WANCalendarModule::operationNames().last(), "unsentChangeCount") << "after the interface's own";
    EXPECT_EQ(WANCalendarModule::GetInstance(), module) << "one proxy per core module";
}

TEST_F(BridgeCalendarModule, TheLiveListsStayConsistentWhileASyncBrings200Events) {
    auto calendars = module->allCalendarModel(account);
    auto events = module->allCalendarEventModel(account);
    auto instances = module->allCalendarInstanceModel(account);
    ASSERT_TRUE(calendars && events && instances);
    using Tester = QAbstractItemModelTester;
    // The testers are attached before the new items exist, so they watch each row change the sync
    // causes. Like the models they are locals, declared later and destroyed first.
    Tester calendarCheck(calendars.get(), Tester::FailureReportingMode::Fatal);
    Tester eventCheck(events.get(), Tester::FailureReportingMode::Fatal);
    Tester instanceCheck(instances.get(), Tester::FailureReportingMode::Fatal);
    // Waits for the starting rows, so the growth checked below is known to come from the sync.
    ASSERT_TRUE(runQtUntil([&] { return calendars->rowCount() == 2 && instances->rowCount() == 6; }));
    for (int i = 0; i < 200; ++i) {
        // Starts are one minute apart, so the last item begins 199 * 60 = 11940 seconds after
        // kStart. The items exist on the service alone until the sync below fetches them.
        w.putItem("cal", CalendarItem("bulk-" + std::to_string(i), "Bulk " + std::to_string(i), kStart + 60 * i));
    }
    // The calendar service's sync, as the calendar screens start it.
    auto service = WANCalendarService::GetInstance(WANUser(w.user));
    ASSERT_TRUE(service);
    quenrak::test::Heard synced;
    service->SyncAllCalendarFolders(&receiver, synced.status());
    synced.expectOnce("SyncAllCalendarFolders");
    EXPECT_EQ(synced.code, 0) << synced.text.toStdString();
    // The sync's rows are flushed to the database before the models are polled for them.
    quenrak::test::flushWrites(w.database);
    // The 200 new items add one calendar, one event and one occurrence each: 2 + 200 = 202 for the
    // first two lists and 6 + 200 = 206 for the third.
    EXPECT_TRUE(runQtUntil([&] {
        return calendars->rowCount() == 202 && events->rowCount() == 202 && instances->rowCount() == 206;
    })) << calendars->rowCount() << " " << events->rowCount() << " " << instances->rowCount();
    // Compares the model with the table itself, so a row the list dropped or showed twice would be
    // seen.
    EXPECT_EQ(w.count("SELECT count(*) FROM CalendarEvent"), events->rowCount());
    // Every row crosses as its wrapper, sorted by start.
    qint64 last = 0;
    for (int row = 0; row < events->rowCount(); ++row) {
        const auto event = events->data(events->index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANCalendarEvent>();
        ASSERT_FALSE(event.isNull()) << row;
        // Equal starts pass: "bulk-0" starts at kStart, where the first occurrence of the set-up
        // also begins.
        EXPECT_LE(last, event.startTime()) << row;
        last = event.startTime();
    }
}

// The screens' own list of occurrences as instance items: set up idle,
// started on the account's database, each row the user's item with its
// event; without a user the rows stay occurrence rows.
TEST_F(BridgeCalendarModule, TheInstanceItemListHandsOutTheUsersItemsSortedByStart) {
    WANCalendarInstanceItem::registerListClass();
    WANCalendarInstanceItemSQLModel items(w.user, w.database);
    // The list is sorted by the startTime named here, and the check in the loop below depends on
    // it.
    items.setup(GemContext(w.database), QString(), QStringLiteral("startTime"), QString());
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(runQtUntil([&] { return items.rowCount() == 6; })) << items.rowCount();
    qint64 last = 0;
    for (int row = 0; row < items.rowCount(); ++row) {
        const auto item =
            items.data(items.index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANCalendarInstanceItem>();
        ASSERT_FALSE(item.isNull()) << row;
        // An item has to bring its event and its user along, not just the occurrence's own
        // columns.
        EXPECT_FALSE(item.event().isNull()) << row;
        EXPECT_EQ(item.user().email(), kEmail) << row;
        EXPECT_LE(last, item.startTime()) << row;
        last = item.startTime();
    }
    items.pause();
    items.resume();
    // After a pause and a resume the list must show the same 6 rows, neither lost nor doubled.
    EXPECT_TRUE(runQtUntil([&] { return items.rowCount() == 6; }));

    WANCalendarInstanceItemSQLModel rows(nullptr, w.database);
    rows.setup(GemContext(w.database), QString(), QStringLiteral("startTime"), QString());
    ASSERT_TRUE(runQtUntil([&] { return rows.rowCount() == 6; })) << rows.rowCount();
    // QVariant gives a default-made value when it holds some unrelated type, and a default-made
    // occurrence is null. A row that is not null therefore shows that the list handed out a plain
    // occurrence.
    EXPECT_FALSE(rows.data(rows.index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANCalendarInstance>().isNull());
}

TEST_F(BridgeCalendarModule, AnOccurrenceFindsItsFolderCalendarAndEventOnItsDatabase) {
    // A window of one minute, a day after kStart. It may hold occurrences of both events, so the
    // loop picks Board's by the subject of its event.
    const auto instances = module->calendarInstancesInRange(kStart + 86400, kStart + 86400 + 60, false, account);
    WANCalendarInstance board;
    for (const auto& instance : instances) {
        if (bridge::calendar::event(instance).subject() == "Board") board = instance;
    }
    ASSERT_FALSE(board.isNull());
    EXPECT_EQ(bridge::calendar::folder(board).rid(), folderRow->rid());
    const WANCalendar calendar = bridge::calendar::calendar(board);
    EXPECT_EQ(calendar.itemID(), "single");
    // The folder is reached from the occurrence and from its calendar, and both ways must end at
    // the same row. The same goes for the calendar, reached from the occurrence and from its
    // event.
    EXPECT_EQ(bridge::calendar::folder(calendar).rid(), folderRow->rid());
    const WANCalendarEvent event = bridge::calendar::event(board);
    EXPECT_EQ(bridge::calendar::calendar(event).rid(), calendar.rid());
    // On a connection of the caller's.
    w.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        // The read is waited for, so the lambda may use the locals by reference, and the lookups
        // give the same rows as those made without a connection.
        EXPECT_EQ(bridge::calendar::event(board, c).rid(), event.rid());
        EXPECT_EQ(bridge::calendar::folder(event, c).rid(), folderRow->rid());
    });
    // A writable copy pointed elsewhere follows the new ids; 0 reads nothing.
    auto moved = board.mutableCopy();
    bridge::calendar::setEvent(moved, eventOf("series"));
    // The event is looked up by the id the copy now holds, so an event remembered from before the
    // change would give "Board" here.
    EXPECT_EQ(bridge::calendar::event(moved).subject(), "Standup");
    bridge::calendar::setFolder(moved, WANFolder());
    // A null folder is stored as the id 0, and the lookup after it then gives a null folder.
    EXPECT_EQ(moved.folderRID(), 0u);
    EXPECT_TRUE(bridge::calendar::folder(moved).isNull());
}

TEST_F(BridgeCalendarModule, TheClassMapGivesCalendarRowsTheirWrappers) {
    const auto calendar = module->calendarForItemID("series", account);
    ASSERT_FALSE(calendar.isNull());
    // The row is passed as its base type, so the static type no longer tells that it is a
    // calendar. The class map has to find the wrapper from the row itself.
    const QVariant asCalendar =
        ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(calendar.toCore())));
    ASSERT_TRUE(asCalendar.canConvert<WANCalendar>());
    EXPECT_EQ(asCalendar.value<WANCalendar>().itemID(), "series");
    const auto event = eventOf("series");
    const QVariant asEvent =
        ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(event.toCore())));
    // The value is a null event if the row crossed as some other type, so the subject checks the
    // wrapper and its content together.
    EXPECT_EQ(asEvent.value<WANCalendarEvent>().subject(), "Standup");
    // The map is asked by the core's class names, without the prefix of the Qt wrappers. Mail and
    // Folder have to be there next to the calendar's own classes.
    for (const char* name : {"Calendar", "CalendarEvent", "CalendarInstance", "CalendarAttendee",
                             "CalendarRecurrence", "LocalTime", "CalendarInstanceItem", "Mail", "Folder"}) {
        EXPECT_TRUE(ACDVariantUiConvertor::isRegistered(name)) << name;
    }
}

}  // namespace bridge_calendar
