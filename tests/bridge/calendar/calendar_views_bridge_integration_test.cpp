// The calendar service and its view objects through the bridge, from Qt
// types, against the local test service: every operation of
// `WANCalendarService`, `WANCalendarDataView`, `WANCalendarInstanceItem`,
// `WANCalendarEventItem`, `WANCalendarEventDraft` and `WANRecurrenceRule`
// has a case, in the core interfaces' order; status answers, access codes,
// sync answers and a view's change notices arrive on the GUI thread only,
// each completion once; a null object answers empty values and refuses its
// operations with 300.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <functional>
#include <map>
#include <type_traits>

#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_notification.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/sdk/notification_relay.h"
#include "driver/event/notification_center.h"
#include "driver/platform/platform_imp_holder.h"
#include "bridge/mail/wan_mail_draft.h"
#include "bridge/start.h"
#include "acd/model.h"
#include "calendar/reminder/calendar_remind_data_source.h"
#include "calendar_instance.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace bridge_calendar_views {

using calservicetest::CalendarItem;
using calservicetest::kEmail;
using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
using quenrak::test::runTable;
using Status = quenrak::test::Heard;

// Drives the calendar service, its views, occurrences, events, drafts and rules through their Qt
// wrappers over one synced test account. The fixture seeds six occurrences, starts the bridge,
// syncs, and opens a view that the tests read and change. Most tests fill a table of closures
// keyed by operation name and hand it to runTable with the wrapper's own list of names. Cases in a
// table share the view, service, draft or rule, so some rely on what an earlier one left behind.
// Answers are awaited by running the Qt loop, then counted and checked for their thread.
constexpr qint64 kViewStart = 1741000000;  // 2025-03-03 11:06:40Z
constexpr qint64 kViewMarch = 1740787200;  // 2025-03-01 00:00Z
constexpr qint64 kDay = 86400;

// Callbacks store this result in a flag that is checked after the wait, so a call from another
// thread is reported by the test that was waiting for it.
bool onGui() { return QThread::currentThread() == qtApp().thread(); }

// Takes its list by value, so the caller's list keeps its order. It serves the recurrence lists,
// whose order is not promised.
QList<qint32> sorted(QList<qint32> values) {
    std::sort(values.begin(), values.end());
    return values;
}

class BridgeCalendarViews : public ::testing::Test {
protected:
    // The order matters: the items are in place before the sync that fetches them, the bridge runs
    // before the service wrapper is asked for, and the view opens last, over rows that are already
    // written.
    void SetUp() override {
        qtApp();
        folderRow = w.addCalendarFolder("cal");
        for (const auto& item : {CalendarItem("series", "Standup", kViewStart, 5),
                                 CalendarItem("single", "Board", kViewStart + kDay)}) {
            w.putItem("cal", item);
            // The state is changed inside the callback of with(), and the returned 0 is not used.
            w.world.service.state().with([&](quenrak::testservice::StateData& d) {
                d.calendars.put(kEmail, item);
                return 0;
            });
        }
        bridge::Start();
        bridge::calendar::loadCalendarClassMap();
        WANCalendarService::Install();
        user = WANUser(w.user);
        service = WANCalendarService::GetInstance(user);
        ASSERT_TRUE(service);
        Status synced;
        // Brings the two items down into the local tables. The wait below also keeps the local
        // `synced` alive until its callback has been called.
        service->SyncAllCalendarFolders(&receiver, synced.status());
        synced.expectOnce("SyncAllCalendarFolders");
        EXPECT_EQ(synced.code, 0) << synced.text.toStdString();
        quenrak::test::flushWrites(w.database);
        // The window opens an hour before the first occurrence and runs seven days past it, so the
        // five daily occurrences and the one-off all fall inside.
        view = service->CreateDataView(kViewStart - 3600, kViewStart + 7 * kDay);
        ASSERT_FALSE(view.isNull());
        // The view fills as the Qt loop runs, so its size is awaited: five of the series and one
        // single event make 6. The tests below count from this number.
        ASSERT_TRUE(runQtUntil([&] { return view.instances().size() == 6; })) << view.instances().size();
    }
    // Queued answers and pending writes end first, while the view and the service still exist.
    // Both are then released, and the second drain runs what their release may have posted before
    // the bridge stops.
    void TearDown() override {
        drainQt();
        quenrak::test::flushWrites(w.database);
        view = {};
        service.reset();
        drainQt();
        bridge::Stop();
    }
    // Looks through the view's current content, which is ordered by start time, so for the series
    // this is its earliest occurrence still shown. A subject that is not there gives a null item,
    // which callers test for and also use to wait for an event to appear.
    WANCalendarInstanceItem first(const QString& subject) {
        for (const auto& item : view.instances()) {
            if (item.event().subject() == subject) return item;
        }
        return {};
    }

    calservicetest::CalendarWorld w;
    std::shared_ptr<wan::Folder> folderRow;
    WANUser user;
    std::shared_ptr<WANCalendarService> service;
    WANCalendarDataView view;
    // The context object given with the callbacks. As a member it outlives the local variables of
    // a case.
    QObject receiver;
};

// The cases are not independent: the reminder id set in one is looked up in another, and the sync
// range is read as 4 before a later case changes it to 2.
TEST_F(BridgeCalendarViews, TheServiceOperationsConvertTheirValuesAndAnswerOnTheGuiThread) {
    auto& s = *service;
    std::map<QString, std::function<void()>> cases;
    cases["CreateEvent"] = [&] {
        const auto draft = s.CreateEvent();
        ASSERT_FALSE(draft.isNull());
        EXPECT_NE(draft, s.CreateEvent()) << "a new draft each time";
    };
    cases["folders"] = [&] {
        const auto folders = s.folders();
        ASSERT_EQ(folders.size(), 1);
        EXPECT_EQ(folders[0].folderId(), "cal");
    };
    cases["setRemindFutureLimit"] = [&] { s.setRemindFutureLimit(3600); };
    // Any true value: the source's first pass after a reset considers only
    // what it inserted (the core's reminder test shows what it hears).
    cases["setRemindDataSourceMode"] = [&] {
        s.setRemindDataSourceMode(true);
        s.setRemindDataSourceMode(false);
    };
    // The source's window starts at its reset: an occurrence half an hour
    // ahead with a ten-minute alarm comes into it, and leaves by its
    // reminder id when it is deleted.
    cases["setRemindDataListener"] = [&] {
        struct Listener final : WANCalendarRemindDataListener {
            // Arrivals are kept by subject and removals by reminder id, because a removed
            // occurrence is reported through its id alone.
            void OnNewRemindForInstannces(const QList<WANCalendarInstanceItem>& items) override {
                offGui = offGui || !onGui();
                for (const auto& item : items) arrived.push_back(item.event().subject());
            }
            // Counted so that the case can require none: this occurrence arrives and leaves but is
            // not reported as changed.
            void OnUpdateRemindForInstances(const QList<WANCalendarInstanceItem>&) override { ++updates; }
            void OnDeleteRemindForInstances(const QStringList& ids, const WANUser& from) override {
                offGui = offGui || !onGui();
                left += ids;
                users.push_back(from);
            }
            QStringList arrived;
            QStringList left;
            QList<WANUser> users;
            int updates = 0;
            bool offGui = false;
        };
        // Taken from the clock, since reminders concern what is still to come and the seeded items
        // lie in the past. With its alarm 600 seconds ahead of the start, the reminder is due 1200
        // seconds from now, and both that and the 1800 of the start are below the 3600 given to
        // setRemindFutureLimit.
        const qint64 start = QDateTime::currentSecsSinceEpoch() + 1800;
        auto review = CalendarItem("review", "Review", start);
        review["eventList"][0]["alarmList"] = calservicetest::json::array({{{"second", 600}}});
        // Put in the item log alone, as the case removes the occurrence locally and asks the test
        // service for no change to it.
        w.putItem("cal", review);
        Status synced;
        s.SyncAllCalendarFolders(&receiver, synced.status());
        synced.expectOnce("SyncAllCalendarFolders");
        // Makes the occurrence rows for a day on either side of the start. The writes are flushed
        // before the UPDATE below, which would otherwise find no row to give the reminder id to.
        w.service->ExpandInstancesInRange(start - kDay, start + kDay);
        quenrak::test::flushWrites(w.database);
        w.exec("UPDATE CalendarInstance SET notificationId = 'n-review' WHERE startTime = " + std::to_string(start));
        // The source's list has taken the occurrence in (told to nobody
        // yet): what the listener hears below is the first pass of the reset.
        auto source = w.service->GetRemindDataSource();
        // Waits for the row with its new reminder id and not just for any row, because the removal
        // further down must be reported under that id.
        ASSERT_TRUE(runQtUntil([&] {
            auto list = source->model();
            if (!list || list->numberOfRowsInSection(0) != 1) return false;
            auto taken = std::dynamic_pointer_cast<wan::CalendarInstance>(list->objectAtACDIP(makeACDIP(0, 0)).objectValue());
            return taken && taken->notificationId() == "n-review";
        }));
        drainQt();

        // Held by pointer so that it can be deleted in the middle of the case, while the service
        // still has it registered.
        auto listener = std::make_unique<Listener>();
        s.setRemindDataListener(listener.get());
        drainQt();
        s.ResetRemindDataSource();
        ASSERT_TRUE(runQtUntil([&] { return !listener->arrived.isEmpty(); }));
        drainQt();
        // The exact list shows that the occurrence came once and that the past ones were not
        // announced with it.
        EXPECT_EQ(listener->arrived, QStringList{"Review"});
        // The row is deleted straight in the database, so the removal has to be noticed from the
        // table and not from a call on the service.
        w.exec("DELETE FROM CalendarInstance WHERE notificationId = 'n-review'");
        ASSERT_TRUE(runQtUntil([&] { return !listener->left.isEmpty(); }));
        drainQt();
        EXPECT_EQ(listener->left, QStringList{"n-review"});
        // One entry is added per call, so a size of 1 means a single removal notice, and it names
        // the user the service was made for.
        ASSERT_EQ(listener->users.size(), 1);
        EXPECT_EQ(listener->users[0], user);
        EXPECT_EQ(listener->updates, 0);
        EXPECT_FALSE(listener->offGui);

        listener.reset();  // held weakly: nothing reaches it once deleted
        s.ResetRemindDataSource();
        drainQt();
        // Leaves the service without a listener for the cases that follow.
        s.setRemindDataListener(nullptr);
    };
    cases["ResetRemindDataSource"] = [&] { s.ResetRemindDataSource(); };
    cases["SetIntancesReminders"] = [&] {
        const auto item = first("Board");
        ASSERT_FALSE(item.isNull());
        int done = 0;
        bool offGui = false;
        // Items and ids are given as two lists, with one entry in each. The id "reminder-1" stays
        // on the occurrence and is what QueryInstanceWithReminderId looks for.
        s.SetIntancesReminders({item}, {"reminder-1"}, &receiver, [&] {
            ++done;
            offGui = offGui || !onGui();
        });
        ASSERT_TRUE(runQtUntil([&] { return done > 0; }));
        // The wait ends at the first call. Draining afterwards gives a second call the chance to
        // arrive, so the count of 1 means exactly once. The other callback cases work in the same
        // way.
        drainQt();
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(offGui);
    };
    cases["syncRange"] = [&] { EXPECT_EQ(s.syncRange(), 4); };
    cases["setSyncRange"] = [&] {
        s.setSyncRange(2);
        EXPECT_EQ(s.syncRange(), 2);
    };
    cases["GetSavedFilteredFolderIds"] = [&] { EXPECT_TRUE(s.GetSavedFilteredFolderIds().isEmpty()); };
    cases["CreateDataView"] = [&] {
        // The range begins 30 days after the first occurrence, long past the fifth and last one on
        // day 4. The drain lets a late load show itself before the view is called empty.
        const auto empty = s.CreateDataView(kViewStart + 30 * kDay, kViewStart + 31 * kDay);
        ASSERT_FALSE(empty.isNull());
        drainQt();
        EXPECT_TRUE(empty.instances().isEmpty());
    };
    cases["SyncAllCalendarFolders"] = [&] {
        Status synced;
        s.SyncAllCalendarFolders(&receiver, synced.status());
        synced.expectOnce("SyncAllCalendarFolders");
        EXPECT_EQ(synced.code, 0);
        // An empty completion must be accepted too. Nothing is told when this sync ends, so
        // nothing is awaited.
        s.SyncAllCalendarFolders(&receiver, {});
    };
    cases["CalendarFolderModel"] = [&] {
        auto model = s.CalendarFolderModel();
        ASSERT_TRUE(model);
        EXPECT_TRUE(runQtUntil([&] { return model->rowCount() == 1; })) << model->rowCount();
    };
    cases["QueryInstanceWithReminderId"] = [&] {
        // Asks for one id and returns the item answered. The callback writes to locals by
        // reference, so the lambda waits for it before returning.
        const auto ask = [&](const QString& id) {
            int heard = 0;
            bool offGui = false;
            WANCalendarInstanceItem got;
            s.QueryInstanceWithReminderId(id, &receiver, WANCalendarInstanceItemCallbackImp::create([&](const WANCalendarInstanceItem& item) {
                ++heard;
                offGui = offGui || !onGui();
                got = item;
            }));
            // EXPECT is used here because the lambda returns an item, and a fatal ASSERT can only
            // leave a function that returns nothing.
            EXPECT_TRUE(runQtUntil([&] { return heard > 0; }));
            drainQt();
            EXPECT_EQ(heard, 1);
            EXPECT_FALSE(offGui);
            return got;
        };
        const auto found = ask("reminder-1");
        ASSERT_FALSE(found.isNull());
        EXPECT_EQ(found.event().subject(), "Board");
        // An unknown id is still answered, once and with a null item, so a caller is never left
        // waiting.
        EXPECT_TRUE(ask("nothing").isNull());
    };
    // Without a system calendar source: nothing to refresh, no occurrence.
    cases["RefreshSystemCalendars"] = [&] { s.RefreshSystemCalendars(); };
    cases["GetSystemInstanceInRange"] = [&] {
        int heard = 0;
        bool offGui = false;
        s.GetSystemInstanceInRange(kViewStart, kViewStart + 7 * kDay, {}, &receiver,
                                   [&](const QList<WANSystemCalendarOccurrence>& found) {
                                       ++heard;
                                       offGui = offGui || !onGui();
                                       EXPECT_TRUE(found.isEmpty());
                                   });
        // The answer has to come even when there is nothing to report, so the case waits for the
        // call and not for content.
        EXPECT_TRUE(runQtUntil([&] { return heard > 0; }));
        drainQt();
        EXPECT_EQ(heard, 1);
        EXPECT_FALSE(offGui);
    };
    runTable(WANCalendarService::operationNames(), std::move(cases));
    // Asking again for the same user gives the same shared object, even after all the cases have
    // used it, while a null user gives none.
    EXPECT_EQ(WANCalendarService::GetInstance(user), service) << "one proxy per core service";
    EXPECT_FALSE(WANCalendarService::GetInstance(WANUser()));
}

// What the calendar kit posts on the core's notification centre reaches the
// screens under the names the bridge gives them.
TEST_F(BridgeCalendarViews, TheKitsNoticesReachTheScreensUnderTheirNotificationNames) {
    EXPECT_EQ(WANCalendarNotificationCalendarShouldSync, QLatin1String("calendarShouldSync"));
    EXPECT_EQ(WANCalendarNotificationCalendarSendSuccess, QLatin1String("calendarSendSuccess"));
    EXPECT_EQ(WANCalendarNotificationCalendarSendFailure, QLatin1String("calendarSendFailure"));
    const auto notification = WANCalendarNotification::CalendarNotification();
    EXPECT_TRUE(notification.description().startsWith("<WANCalendarNotification 0x"))
        << notification.description().toStdString();

    // The observer sits on an instance shared by the whole process, so it is set for this test
    // alone and put back to null once the notices have been heard.
    wan::PlatformImpHolder::sharedInstance()->notification_observer = bridge::NotificationRelay::observer();
    QStringList heard;
    bool offGui = false;
    QObject::connect(bridge::NotificationRelay::instance(), &bridge::NotificationRelay::notified, &receiver,
                     [&](const QString& name, const QVariantMap&) {
                         offGui = offGui || !onGui();
                         // Filters on the prefix and not on the three known names, so that a
                         // further calendar notice passed on by mistake would be recorded as well.
                         if (name.startsWith("calendar")) heard.push_back(name);
                     });
    // The fourth name also begins with "calendar" and is posted last. It would pass the filter
    // above if it were relayed, so its absence from the list means something.
    for (const char* name : {"calendarShouldSync", "calendarSendSuccess", "calendarSendFailure", "calendarOther"}) {
        wan::NotificationCenter::defaultCenter()->postNotification(name, {});
    }
    // Three notices end the wait, and the drain below lets a fourth arrive before the list is
    // compared. The comparison also fixes their order, which is the order of posting.
    EXPECT_TRUE(runQtUntil([&] { return heard.size() >= 3; })) << heard.join(",").toStdString();
    drainQt();
    wan::PlatformImpHolder::sharedInstance()->notification_observer = nullptr;
    EXPECT_EQ(heard, (QStringList{WANCalendarNotificationCalendarShouldSync, WANCalendarNotificationCalendarSendSuccess,
                                  WANCalendarNotificationCalendarSendFailure}))
        << "the kit passes its own three on, and nothing else";
    EXPECT_FALSE(offGui);
}

TEST_F(BridgeCalendarViews, TheDataViewFiltersResetsAndTellsItsListenerOnTheGuiThread) {
    // Held outside the cases: the listener outlives the case that sets it.
    struct Heard {
        int changes = 0;
        bool offGui = false;
    };
    // The listener captures this pointer by value, so the counters stay valid for as long as the
    // view keeps the closure. The two references below are shorthand for the cases.
    const auto heard = std::make_shared<Heard>();
    int& changes = heard->changes;
    bool& offGui = heard->offGui;
    std::map<QString, std::function<void()>> cases;
    cases["instances"] = [&] {
        const auto items = view.instances();
        ASSERT_EQ(items.size(), 6);
        for (qsizetype i = 1; i < items.size(); ++i) EXPECT_LE(items[i - 1].startTime(), items[i].startTime());
        EXPECT_TRUE(WANCalendarDataView().instances().isEmpty());
    };
    cases["instancesForDay"] = [&] {
        // In UTC the first moment is 00:06:40 on 4 March, 11 hours before the board meeting, and
        // the second is 12:06:40 on the same day. Any moment of a day therefore selects the whole
        // of it.
        const auto morning = view.instancesForDay(kViewStart + kDay - 11 * 3600);
        EXPECT_EQ(morning, view.instancesForDay(kViewStart + kDay + 3600)) << "two moments of one day";
        EXPECT_EQ(morning.size(), 2) << "the series and the board meeting";
    };
    cases["GetFilteredFolderId"] = [&] { EXPECT_TRUE(view.GetFilteredFolderId().isEmpty()); };
    cases["SetFilteredFolderId"] = [&] {
        // The filter takes the folder's row id in decimal, not its folder id "cal", and it names
        // the folders to hide. The set reads back at once, but the occurrences vanish only as the
        // loop runs.
        const QString rid = QString::number(folderRow->rid());
        view.SetFilteredFolderId({rid});
        EXPECT_EQ(view.GetFilteredFolderId(), QSet<QString>{rid});
        EXPECT_TRUE(runQtUntil([&] { return view.instances().isEmpty(); })) << "the folder's occurrences hidden";
        // Emptying the filter brings all six back, which the cases that follow start from.
        view.SetFilteredFolderId({});
        EXPECT_TRUE(view.GetFilteredFolderId().isEmpty());
        EXPECT_TRUE(runQtUntil([&] { return view.instances().size() == 6; }));
    };
    cases["SetDataChangeListener"] = [&] {
        view.SetDataChangeListener(&receiver, [heard] {
            ++heard->changes;
            heard->offGui = heard->offGui || !onGui();
        });
        // Hiding the folder is used as a change that is sure to alter the view's content. The
        // filter is then cleared and the full list awaited, so the next case starts with
        // everything shown.
        view.SetFilteredFolderId({QString::number(folderRow->rid())});
        EXPECT_TRUE(runQtUntil([&] { return changes > 0; })) << "the listener hears the change";
        view.SetFilteredFolderId({});
        EXPECT_TRUE(runQtUntil([&] { return view.instances().size() == 6; }));
        EXPECT_FALSE(offGui);
    };
    cases["ResetRange"] = [&] {
        // The count goes on from the case that set the listener, which must still be in place
        // here, so the test is for growth and not for a fixed number.
        const int before = changes;
        // The new range ends half a day after the first occurrence, at 23:06:40 UTC on 3 March.
        // The second occurrence and the board meeting both start a full day after the first, so
        // one item remains.
        view.ResetRange(kViewMarch, kViewStart + kDay / 2);
        EXPECT_TRUE(runQtUntil([&] { return view.instances().size() == 1; })) << view.instances().size();
        EXPECT_GT(changes, before);
        EXPECT_FALSE(offGui);
        // An empty closure takes the listener off again.
        view.SetDataChangeListener(&receiver, {});
    };
    runTable(WANCalendarDataView::operationNames(), std::move(cases));
}

TEST_F(BridgeCalendarViews, AnOccurrenceAndItsEventReadThroughAndAnswerOnce) {
    // The handle is kept for all the cases and goes on answering after Delete has taken its
    // occurrence out of the view.
    const auto item = first("Standup");
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(item, first("Standup")) << "the view hands out the same core item";
    const auto event = item.event();
    ASSERT_FALSE(event.isNull());
    std::map<QString, std::function<void()>> itemCases;
    itemCases["user"] = [&] { EXPECT_EQ(item.user().email(), kEmail); };
    itemCases["startTime"] = [&] { EXPECT_EQ(item.startTime(), kViewStart); };
    itemCases["endTime"] = [&] { EXPECT_EQ(item.endTime(), kViewStart + 3600); };
    itemCases["isSystem"] = [&] { EXPECT_FALSE(item.isSystem()); };
    // Compared with the clock at the moment of the call, so the case holds whatever the date of
    // the run.
    itemCases["isExpired"] = [&] { EXPECT_EQ(item.isExpired(), item.endTime() < QDateTime::currentSecsSinceEpoch()); };
    itemCases["entryId"] = [&] {
        bool decimal = false;
        // The entry id is text that must parse as an unsigned decimal number. Which number it is
        // depends on the database and is left open.
        item.entryId().toULongLong(&decimal);
        EXPECT_TRUE(decimal) << item.entryId().toStdString();
    };
    itemCases["reminderId"] = [&] { EXPECT_EQ(item.reminderId(), ""); };
    itemCases["setReminderId"] = [&] {
        // The call is made on a temporary copy, yet the id is read through `item`: copies of the
        // wrapper share one core item.
        WANCalendarInstanceItem(item).setReminderId("first");
        WANCalendarInstanceItem(item).setReminderId("second");
        EXPECT_EQ(item.reminderId(), "first") << "kept once set";
    };
    itemCases["event"] = [&] { EXPECT_EQ(event.subject(), "Standup"); };
    itemCases["recurrenceState"] = [&] {
        static_assert(std::is_same_v<decltype(item.recurrenceState()), qint64>);
        EXPECT_EQ(item.recurrenceState(), 2);
    };
    itemCases["RefreshAccessAuthority"] = [&] {
        int heard = 0;
        bool offGui = false;
        WANCalendarInstanceItem(item).RefreshAccessAuthority(
            &receiver, WANCalendarAccessCallbackImp::create([&](qint64) {
                ++heard;
                offGui = offGui || !onGui();
            }));
        ASSERT_TRUE(runQtUntil([&] { return heard > 0; }));
        drainQt();
        EXPECT_EQ(heard, 1);
        EXPECT_FALSE(offGui);
        WANCalendarAccessCallbackImp::create({})->call(1);  // does nothing
        static_assert(std::is_same_v<WANCalendarAccessCallbackImp::Block, std::function<void(qint64)>>);
    };
    itemCases["Delete"] = [&] {
        Status deleted;
        // With false, the series loses this one occurrence and the view goes from 6 to 5. Had the
        // whole series gone, only the board meeting would be left.
        WANCalendarInstanceItem(item).Delete(false, &receiver, deleted.status());
        deleted.expectOnce("Delete");
        EXPECT_EQ(deleted.code, 0) << deleted.text.toStdString();
        EXPECT_TRUE(runQtUntil([&] { return view.instances().size() == 5; })) << "that occurrence alone";
        Status refused;
        // A null item still calls its completion, with 300, so a caller need not test for null
        // before counting on an answer.
        WANCalendarInstanceItem().Delete(true, &receiver, refused.status());
        refused.expectOnce("Delete of nothing");
        EXPECT_EQ(refused.code, 300);
    };
    itemCases["Copy"] = [&] {
        const auto copy = item.Copy();
        ASSERT_FALSE(copy.isNull());
        EXPECT_EQ(copy.subject(), "Standup");
        EXPECT_TRUE(WANCalendarInstanceItem().Copy().isNull());
    };
    itemCases["ForwardAsMail"] = [&] {
        const auto mail = item.ForwardAsMail();
        ASSERT_FALSE(mail.isNull());
        EXPECT_TRUE(mail.subject().contains("Standup")) << mail.subject().toStdString();
        EXPECT_TRUE(WANCalendarInstanceItem().ForwardAsMail().isNull());
    };
    runTable(WANCalendarInstanceItem::operationNames(), std::move(itemCases));

    // A copy that is not const, so that the setters can be called. Its cases run after the table
    // above, when the occurrence has already been deleted, and the event still answers with its
    // own times and rule.
    auto shown = event;
    // The kind and the response codes cross as 64-bit numbers.
    static_assert(std::is_same_v<decltype(shown.type()), qint64> &&
                  std::is_same_v<decltype(shown.currentResponse()), qint64> &&
                  std::is_same_v<decltype(shown.responseForEmail({})), qint64> &&
                  std::is_same_v<decltype(&WANCalendarEventItem::Respond),
                                 void (WANCalendarEventItem::*)(qint64, QObject*, WANCalendarEventItem::StatusBlock)>);
    std::map<QString, std::function<void()>> eventCases;
    eventCases["folder"] = [&] { EXPECT_EQ(shown.folder().folderId(), "cal"); };
    eventCases["startTime"] = [&] { EXPECT_EQ(shown.startTime(), kViewStart); };
    eventCases["endTime"] = [&] { EXPECT_EQ(shown.endTime(), kViewStart + 3600); };
    // For this and the other accessors cast to void the call is made so that the operation is
    // covered, and its value is left open.
    eventCases["type"] = [&] { (void)shown.type(); };
    eventCases["alarm"] = [&] { EXPECT_EQ(shown.alarm(), -1) << "no alarm"; };
    eventCases["setAlarm"] = [&] {
        shown.setAlarm(900);
        EXPECT_EQ(shown.alarm(), 900);
        // Puts back -1, the value that reads as no alarm.
        shown.setAlarm(-1);
    };
    eventCases["isAllDay"] = [&] { EXPECT_FALSE(shown.isAllDay()); };
    eventCases["body"] = [&] { (void)shown.body(); };
    eventCases["location"] = [&] { EXPECT_EQ(shown.location(), ""); };
    eventCases["subject"] = [&] { EXPECT_EQ(shown.subject(), "Standup"); };
    eventCases["organizer"] = [&] { (void)shown.organizer(); };
    eventCases["requiredAttendees"] = [&] { (void)shown.requiredAttendees(); };
    eventCases["optionalAttendess"] = [&] { (void)shown.optionalAttendess(); };
    eventCases["attachments"] = [&] { (void)shown.attachments(); };
    eventCases["resources"] = [&] { (void)shown.resources(); };
    eventCases["recurrenceRule"] = [&] {
        auto rule = shown.recurrenceRule();
        ASSERT_FALSE(rule.isNull());
        EXPECT_EQ(rule.freqType(), 4) << "daily";
        EXPECT_EQ(rule.repeatCount(), 5);
        // The setter can be called on the rule of a shown event but changes nothing: the count
        // stays 5 after 3 is given. Rules are changed through a draft.
        rule.setRepeatCount(3);
        EXPECT_EQ(rule.repeatCount(), 5) << "a shown event's rule is read-only";
        // A one-off event has no rule object at all, whereas a draft has one from the start with a
        // frequency of 0.
        EXPECT_TRUE(first("Board").event().recurrenceRule().isNull());
    };
    eventCases["canRespond"] = [&] { EXPECT_FALSE(shown.canRespond()) << "not an invitation"; };
    eventCases["isExpired"] = [&] { EXPECT_EQ(shown.isExpired(), item.isExpired()); };
    eventCases["currentResponse"] = [&] {
        // The code depends on the event's data, so only its range is pinned, 0 to 5.
        const qint64 response = shown.currentResponse();
        EXPECT_TRUE(response >= 0 && response <= 5) << response;
    };
    // An address that is not among the attendees answers 0 and is not an error.
    eventCases["responseForEmail"] = [&] { EXPECT_EQ(shown.responseForEmail("bob@quenrak.test"), 0); };
    eventCases["Respond"] = [&] {
        Status answered;
        // Only the low 32 bits of the code reach the core.
        shown.Respond((qint64(1) << 32) + 2, &receiver, answered.status());
        EXPECT_EQ(shown.currentResponse(), 2);
        answered.expectOnce("Respond");
        Status refused;
        WANCalendarEventItem().Respond(2, &receiver, refused.status());
        refused.expectOnce("Respond of nothing");
        EXPECT_EQ(refused.code, 300);
    };
    runTable(WANCalendarEventItem::operationNames(), std::move(eventCases));
}

TEST_F(BridgeCalendarViews, ADraftAndItsRuleSetWhatTheyReadAndTheDraftSendsOnce) {
    // One draft and its one rule serve both tables. The getter cases expect the values of a new
    // event, so they hold only while the matching setters have not run yet.
    auto draft = service->CreateEvent();
    ASSERT_FALSE(draft.isNull());
    auto rule = draft.recurrenceRule();
    ASSERT_FALSE(rule.isNull());
    EXPECT_EQ(rule, draft.recurrenceRule()) << "one rule per draft";
    std::map<QString, std::function<void()>> ruleCases;
    ruleCases["freqType"] = [&] { EXPECT_EQ(rule.freqType(), 0) << "a new event does not recur"; };
    ruleCases["setFreqType"] = [&] {
        // The order leaves 4, a daily rule, as the last value, which is why the frequency is set
        // back to 0 after the table.
        for (qint64 type : {5, 7, 6, 4}) {
            rule.setFreqType(type);
            EXPECT_EQ(rule.freqType(), type);
        }
    };
    ruleCases["repeatCount"] = [&] { EXPECT_EQ(rule.repeatCount(), 0); };
    ruleCases["setRepeatCount"] = [&] {
        rule.setRepeatCount(3);
        EXPECT_EQ(rule.repeatCount(), 3);
    };
    ruleCases["repeatEndDate"] = [&] { EXPECT_EQ(rule.repeatEndDate(), 0); };
    ruleCases["setRepeatEndDate"] = [&] {
        rule.setRepeatEndDate(kViewStart + 30 * kDay);
        EXPECT_EQ(rule.repeatEndDate(), kViewStart + 30 * kDay);
    };
    ruleCases["duration"] = [&] { (void)rule.duration(); };
    ruleCases["setDuration"] = [&] {
        rule.setDuration(1800);
        EXPECT_EQ(rule.duration(), 1800);
    };
    ruleCases["interval"] = [&] { EXPECT_EQ(rule.interval(), 1); };
    ruleCases["setInterval"] = [&] {
        // Neither 0 nor a negative interval is taken: the starting value of 1 survives both calls,
        // and 2 is then accepted.
        rule.setInterval(0);
        rule.setInterval(-2);
        EXPECT_EQ(rule.interval(), 1) << "below 1 ignored";
        rule.setInterval(2);
        EXPECT_EQ(rule.interval(), 2);
    };
    ruleCases["weekStart"] = [&] { (void)rule.weekStart(); };
    ruleCases["setWeekStart"] = [&] {
        rule.setWeekStart(1);
        EXPECT_EQ(rule.weekStart(), 1);
    };
    ruleCases["daysOfWeek"] = [&] { EXPECT_TRUE(rule.daysOfWeek().isEmpty()); };
    ruleCases["setDaysOfWeek"] = [&] {
        rule.setDaysOfWeek({2, 2, 6});
        EXPECT_EQ(sorted(rule.daysOfWeek()), (QList<qint32>{2, 6})) << "repeats dropped";
    };
    // Builds the case for one list from its getter and setter. The pointers are captured by value
    // because the closure runs after this call has returned, and the rule by reference so that the
    // shared one is changed. {3, 1, 3} must come back as 1 and 3, and the empty list leaves the
    // column clear.
    const auto listCase = [&](auto get, auto set) {
        return [&rule, get, set] {
            (rule.*set)({3, 1, 3});
            EXPECT_EQ(sorted((rule.*get)()), (QList<qint32>{1, 3}));
            (rule.*set)({});
            EXPECT_TRUE((rule.*get)().isEmpty()) << "an empty list clears";
        };
    };
    ruleCases["daysOfTheMonth"] = [&] { EXPECT_TRUE(rule.daysOfTheMonth().isEmpty()); };
    ruleCases["setDaysOfTheMonth"] = listCase(&WANRecurrenceRule::daysOfTheMonth, &WANRecurrenceRule::setDaysOfTheMonth);
    ruleCases["monthsOfTheYear"] = [&] { EXPECT_TRUE(rule.monthsOfTheYear().isEmpty()); };
    ruleCases["setMonthsOfTheYear"] =
        listCase(&WANRecurrenceRule::monthsOfTheYear, &WANRecurrenceRule::setMonthsOfTheYear);
    ruleCases["weeksOfTheYear"] = [&] { EXPECT_TRUE(rule.weeksOfTheYear().isEmpty()); };
    ruleCases["setWeeksOfTheYear"] = listCase(&WANRecurrenceRule::weeksOfTheYear, &WANRecurrenceRule::setWeeksOfTheYear);
    ruleCases["daysOfTheYear"] = [&] { EXPECT_TRUE(rule.daysOfTheYear().isEmpty()); };
    ruleCases["setDaysOfTheYear"] = listCase(&WANRecurrenceRule::daysOfTheYear, &WANRecurrenceRule::setDaysOfTheYear);
    ruleCases["setPositions"] = [&] { EXPECT_TRUE(rule.setPositions().isEmpty()); };
    // Here `setPositions` is the getter and `setSetPositions` the setter, so the pair is passed in
    // the same order as the others.
    ruleCases["setSetPositions"] = listCase(&WANRecurrenceRule::setPositions, &WANRecurrenceRule::setSetPositions);
    runTable(WANRecurrenceRule::operationNames(), std::move(ruleCases));
    EXPECT_EQ(WANRecurrenceRule().freqType(), 0) << "a null rule reads empty";
    // Back to a single event for the send below.
    rule.setFreqType(0);

    // With no folder in the list, value(0) gives a null item instead of reading past the end.
    const auto folderItem = service->folders().value(0);
    std::map<QString, std::function<void()>> draftCases;
    draftCases["folder"] = [&] { (void)draft.folder(); };
    draftCases["setFolder"] = [&] {
        draft.setFolder(folderItem);
        EXPECT_EQ(draft.folder().folderId(), "cal");
    };
    draftCases["startTime"] = [&] { (void)draft.startTime(); };
    draftCases["setStartTime"] = [&] {
        // Two days after the first occurrence and so inside the fixture's seven-day view. Send
        // depends on this, as it waits for the event to show up there.
        draft.setStartTime(kViewStart + 2 * kDay);
        EXPECT_EQ(draft.startTime(), kViewStart + 2 * kDay);
    };
    draftCases["endTime"] = [&] { (void)draft.endTime(); };
    draftCases["setEndTime"] = [&] {
        draft.setEndTime(kViewStart + 2 * kDay + 1800);
        EXPECT_EQ(draft.endTime(), kViewStart + 2 * kDay + 1800);
    };
    draftCases["type"] = [&] { (void)draft.type(); };
    draftCases["setType"] = [&] {
        draft.setType(1);
        EXPECT_EQ(draft.type(), 1);
    };
    draftCases["alarm"] = [&] { (void)draft.alarm(); };
    draftCases["setAlarm"] = [&] {
        // -7 is stored as -1, so a reader has a single value to test for no alarm.
        draft.setAlarm(-7);
        EXPECT_EQ(draft.alarm(), -1) << "any negative value: no alarm";
        draft.setAlarm(600);
        EXPECT_EQ(draft.alarm(), 600);
    };
    draftCases["isAllDay"] = [&] { EXPECT_FALSE(draft.isAllDay()); };
    draftCases["setIsAllDay"] = [&] {
        draft.setIsAllDay(true);
        EXPECT_TRUE(draft.isAllDay());
        draft.setIsAllDay(false);
    };
    draftCases["body"] = [&] { (void)draft.body(); };
    draftCases["location"] = [&] { EXPECT_EQ(draft.location(), ""); };
    draftCases["setLocation"] = [&] {
        draft.setLocation(QString::fromUtf8("Raum 3 — 会议室"));
        EXPECT_EQ(draft.location(), QString::fromUtf8("Raum 3 — 会议室"));
        // A null string reads back as an empty one and clears the text set before it.
        draft.setLocation(QString());
        EXPECT_EQ(draft.location(), "");
    };
    draftCases["subject"] = [&] { EXPECT_EQ(draft.subject(), ""); };
    draftCases["setSubject"] = [&] {
        // Send looks for the new event in the view by this subject, so the two must stay the same.
        draft.setSubject("Review");
        EXPECT_EQ(draft.subject(), "Review");
    };
    draftCases["organizer"] = [&] { (void)draft.organizer(); };
    draftCases["setOrganizer"] = [&] {
        // The draft's own organizer is written back unchanged, and its address and name must
        // survive the trip.
        const auto me = draft.organizer();
        draft.setOrganizer(me);
        EXPECT_EQ(draft.organizer().email(), me.email());
        EXPECT_EQ(draft.organizer().name(), me.name());
    };
    draftCases["requiredAttendees"] = [&] { (void)draft.requiredAttendees(); };
    draftCases["optionalAttendess"] = [&] { (void)draft.optionalAttendess(); };
    draftCases["attachments"] = [&] { (void)draft.attachments(); };
    draftCases["resources"] = [&] { (void)draft.resources(); };
    draftCases["recurrenceRule"] = [&] { EXPECT_EQ(draft.recurrenceRule(), rule); };
    draftCases["recurrenceState"] = [&] { EXPECT_NE(draft.recurrenceState(), 1); };
    // Only changes of the attendee and attachment lists mark a draft.
    draftCases["isDirty"] = [&] { EXPECT_FALSE(draft.isDirty()); };
    draftCases["Send"] = [&] {
        Status sent;
        draft.Send(&receiver, sent.status());
        sent.expectOnce("Send");
        EXPECT_EQ(sent.code, 0) << sent.text.toStdString();
        // No sync is asked for here: sending alone has to bring the event into the open view.
        EXPECT_TRUE(runQtUntil([&] { return !first("Review").isNull(); })) << "the view shows the new event";
        Status refused;
        WANCalendarEventDraft().Send(&receiver, refused.status());
        refused.expectOnce("Send of nothing");
        EXPECT_EQ(refused.code, 300);
    };
    draftCases["Update"] = [&] {
        Status updated;
        // Made on the same draft as Send. The answer code is left open, and what is pinned is that
        // the completion comes once.
        draft.Update(false, &receiver, updated.status());
        updated.expectOnce("Update");
    };
    runTable(WANCalendarEventDraft::operationNames(), std::move(draftCases));
}

// The closure adapters of the item callbacks call their closure with what
// they are handed, and nothing without one.
TEST(BridgeCalendarItemCallbacks, TheAdaptersCallTheirClosureWithTheItems) {
    int single = 0;
    auto one = WANCalendarInstanceItemCallbackImp::create([&](const WANCalendarInstanceItem& item) {
        EXPECT_TRUE(item.isNull());
        ++single;
    });
    one->call(WANCalendarInstanceItem());
    EXPECT_EQ(single, 1);
    // Taking the closure away turns the next call into one that does nothing, so the count stays
    // at 1.
    one->setBlock({});
    one->call(WANCalendarInstanceItem());
    EXPECT_EQ(single, 1);
    // Starts at -1 so that a callback never made differs from one made with an empty list.
    qsizetype heard = -1;
    auto many = WANCalendarInstanceItemsCallbackImp::create(
        [&](const QList<WANCalendarInstanceItem>& items) { heard = items.size(); });
    // Two null items still count as 2: the adapter hands the list over as it is and drops nothing.
    many->call({WANCalendarInstanceItem(), WANCalendarInstanceItem()});
    EXPECT_EQ(heard, 2);
    WANCalendarInstanceItemsCallbackImp::create({})->call({});
}

}  // namespace bridge_calendar_views

