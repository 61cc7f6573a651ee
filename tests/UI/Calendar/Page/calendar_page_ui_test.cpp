// The week view, the detail and the page offscreen over an in-memory
// occurrence list and fixed events, on a pinned zone and a fixed clock.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "Biz/Settings/notification_bus.h"
#include "Biz/Settings/ui_setting_center.h"
#include "UI/Calendar/Grid/calendar_bar_painter.h"
#include "UI/Calendar/Grid/month_view.h"
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Grid/week_view.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "UI/Calendar/Page/calendar_reminders.h"
#include "UI/Calendar/Page/folder_color_chooser.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/records/wan_calendar_recurrence.h"
#include "tests/UI/Calendar/calendar_test_rows.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace calendarui;
using namespace calendartest;

WANCalendarEvent makeEvent(const QString& subject, bool allDay = false, int freq = -99, qint64 recurId = 0) {
    WANMutableCalendarEvent event;
    event.setSubject(subject);
    event.setIsAllDayEvent(allDay);
    if (freq != -99 || recurId != 0) {
        WANMutableCalendarRecurrence rule;
        rule.setFreq(freq == -99 ? 1 : freq);
        rule.setRecurIDForException(recurId);
        bridge::calendar::setRecurrenceRule(event, rule);
    }
    return WANCalendarEvent(event.toCore());
}

class CalendarScreens : public ::testing::Test, public quenrak::test::UiAppFirst {
protected:
    CalendarScreens() : zone("Europe/Berlin") {}
    void SetUp() override {
        bridge::calendar::loadCalendarClassMap();
        now = at(2026, 3, 11, 12, 0);  // a Wednesday
        list = std::make_shared<acd::ManualListModel>();
        WANMutableAccount made;
        made.setEmail(QStringLiteral("demo@quenrak.test"));
        account = made;
        env.firstAccount = [this]() -> std::optional<WANAccount> { return account; };
        env.instances = [this](const WANAccount&) -> std::shared_ptr<acd::Model> { return list; };
        env.eventCache = [this](const QList<WANCalendarInstance>& instances, const WANAccount&) {
            ++cacheReads;
            QMap<qint64, WANCalendarEvent> found;
            for (const auto& i : instances)
                if (events.contains(qint64(i.eventRID()))) found.insert(qint64(i.eventRID()), events[qint64(i.eventRID())]);
            return found;
        };
        env.now = [this] { return now; };
        KVMCalendarNotificationManager::sharedInstance().setViewDate(now);
    }
    void add(qint64 start, qint64 end, quint64 eventRid, quint64 folder = 1) {
        list->appendObjects({variant(occurrence(start, end, folder, eventRid))});
    }
    PinnedZone zone;
    QDateTime now;
    std::shared_ptr<acd::ManualListModel> list;
    WANAccount account;
    CalendarGridEnv env;
    QMap<qint64, WANCalendarEvent> events;
    int cacheReads = 0;
};

TEST_F(CalendarScreens, TheWeekShowsEachDaysOccurrencesTheStripAndTheTimeLine) {
    events[1] = makeEvent("Night deploy");
    events[2] = makeEvent("Office closed", true);
    events[3] = makeEvent("Ends at Sunday midnight");
    events[4] = makeEvent("Late Saturday");
    add(secs(2026, 3, 10, 22), secs(2026, 3, 11, 2), 1);
    add(secs(2026, 3, 13), secs(2026, 3, 14), 2);
    add(secs(2026, 3, 7, 20), secs(2026, 3, 8), 3);
    add(secs(2026, 3, 14, 23, 45), secs(2026, 3, 15, 0, 30), 4);
    KVMCalendarWeeklyViewController week(env, now);
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();

    EXPECT_EQ(week.weekStartDate(), at(2026, 3, 8));
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 10)).size(), 1) << "Tuesday";
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 11)).size(), 1) << "and Wednesday";
    EXPECT_EQ(week.allDayInstances().size(), 1);
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 13)).size(), 0) << "all-day only in the strip";
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 8)).size(), 0) << "ended at Sunday 00:00";
    EXPECT_EQ(week.instancesForDay(at(2026, 3, 14)).size(), 1) << "Saturday 23:45";

    EXPECT_DOUBLE_EQ(week.columnWidth(), 100);
    EXPECT_DOUBLE_EQ(week.timeDotFrame().x(), 347) << "Wednesday's dot";
    const int refreshes = week.refreshCount();
    week.updateViewDate(at(2026, 3, 13, 8));
    EXPECT_EQ(week.refreshCount(), refreshes) << "a move inside the week refreshes nothing";
    week.updateViewDate(at(2026, 3, 20));
    EXPECT_TRUE(week.timeLineFrame().isNull()) << "no line outside the current week";
    EXPECT_EQ(week.refreshCount(), refreshes + 1);
}

TEST_F(CalendarScreens, ScrollingCentresTheTimeAndTheHourLabelsGiveWayToIt) {
    KVMCalendarWeeklyViewController week(env, now);
    week.resize(751, 800);
    week.show();
    QApplication::processEvents();
    week.scrollArea()->setFixedHeight(600);
    week.scrollArea()->viewport()->setFixedHeight(600);
    QApplication::processEvents();
    week.scrollToShowDate(at(2026, 3, 11, 12));
    EXPECT_EQ(week.scrollArea()->verticalScrollBar()->value(), 540);

    now = at(2026, 3, 11, 10, 10);
    const auto labels = week.grid()->hourLabels();
    ASSERT_EQ(labels.size(), 23u) << "22 hours and the current time";
    EXPECT_TRUE(labels.back().current);
    EXPECT_NEAR(1680 - labels.back().rect.y() - 18, 959.33, 0.01);
    for (const auto& label : labels) EXPECT_NE(label.text, "10:00");
    EXPECT_TRUE(labels[0].past) << "01:00";
    EXPECT_FALSE(labels[9].past) << "11:00";
    week.updateViewDate(at(2026, 3, 20));
    const auto other = week.grid()->hourLabels();
    EXPECT_EQ(other.size(), 23u);
    for (const auto& label : other) EXPECT_FALSE(label.past || label.current);
}

TEST_F(CalendarScreens, ADoubleClickOpensTheBoxOrANewEventAtTheQuarterHour) {
    events[1] = makeEvent("Review");
    add(secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1);
    std::vector<QDateTime> created;
    std::vector<QString> opened;
    env.newEventAt = [&](const QDateTime& at) { created.push_back(at); };
    env.openOccurrence = [&](const WANCalendarEvent& e, const WANCalendarInstance&) { opened.push_back(e.subject()); };
    KVMCalendarWeeklyViewController week(env, now);
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();
    // Wednesday's column starts at 51 + 3 x 100; 09:20 is 653 px down, 13:40 is 956.
    QTest::mouseDClick(week.grid(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 653));
    EXPECT_EQ(opened, std::vector<QString>{"Review"});
    QTest::mouseDClick(week.grid(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 956));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], at(2026, 3, 11, 13, 30)) << "the quarter hour under the pointer";
    QTest::mouseDClick(week.grid(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 956));
    EXPECT_EQ(created.size(), 1u) << "the hour column is no day";
}

class Recorded : public KVMCalendarOperationDelegate {
public:
    void didDeleteCalendar(const WANCalendar&, const WANCalendarEvent& e, const WANCalendarInstance&, bool confirm) override {
        deletes.push_back({e.subject(), confirm});
    }
    void didForwardCalendar(const WANCalendar&, const WANCalendarEvent& e, const WANCalendarInstance&) override {
        forwards.push_back(e.subject());
    }
    std::vector<std::pair<QString, bool>> deletes;
    std::vector<QString> forwards;
};

TEST_F(CalendarScreens, DeleteAsksThroughTheDetailAndPassesOnWithNothingSelected) {
    events[1] = makeEvent("Review");
    add(secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1);
    KVMCalendarWeeklyViewController week(env, now);
    Recorded delegate;
    week.setDelegate(&delegate);
    week.resize(751, 700);
    week.show();
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&week, &press);
    EXPECT_TRUE(delegate.deletes.empty());
    EXPECT_FALSE(press.isAccepted()) << "passed on";

    week.selectInstance(week.instances()[0], events[1]);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&week, &again);
    ASSERT_EQ(delegate.deletes.size(), 1u);
    EXPECT_TRUE(delegate.deletes[0].second) << "the key asks first";
    week.onDeleteCalendar();
    EXPECT_FALSE(delegate.deletes[1].second) << "the menu does not";

    // A reload makes the selection gone: nothing is deleted through it.
    list->appendObjects({variant(occurrence(secs(2026, 3, 12, 9), secs(2026, 3, 12, 10), 1, 1))});
    week.onDeleteCalendar();
    EXPECT_EQ(delegate.deletes.size(), 2u);
}

TEST_F(CalendarScreens, TheDetailStepsByWeekOrMonthAndAsksAsTheKindNeeds) {
    QTemporaryDir dir;
    biz::UISettingCenter settings(std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat), "1");
    CalendarPageSeams seams;
    seams.grid = env;
    seams.settings = &settings;
    std::vector<int> scopes;
    bool refuse = false;
    seams.remove = [&](int scope, const WANCalendarEvent&, const WANCalendarInstance&, std::function<void()> failed) {
        scopes.push_back(scope);
        if (refuse) failed();
    };
    auto& manager = KVMCalendarNotificationManager::sharedInstance();
    manager.changeAppViewDate(at(2026, 3, 31));
    {
        KVMCalendarDetailViewController detail(seams);
        detail.resize(1000, 700);
        detail.show();
        EXPECT_EQ(detail.currentMode(), 0) << "no stored mode: the week";
        auto* week = detail.weeklyViewController();
        detail.stepDay(0);
        EXPECT_EQ(manager.currentViewDate(), at(2026, 3, 24));
        detail.showMonthlyView();
        detail.stepDay(0);
        EXPECT_EQ(manager.currentViewDate(), at(2026, 2, 24));
        manager.changeAppViewDate(at(2026, 3, 31));
        detail.stepDay(0);
        EXPECT_EQ(manager.currentViewDate().date(), QDate(2026, 2, 28)) << "one calendar month back from 31 March";
        detail.showWeeklyView();
        EXPECT_EQ(detail.weeklyViewController(), week) << "the week controller is reused";
        EXPECT_EQ(week->weekStartDate(), at(2026, 2, 22)) << "it followed the notices meanwhile";
        detail.showMonthlyView();

        std::vector<QStringList> asked;
        int answer = 1;
        detail.setAsk([&](QWidget*, const QString&, const QString&, const QStringList& buttons) {
            asked.push_back(buttons);
            return answer;
        });
        const WANCalendarInstance one = occurrence(1, 2);
        detail.didDeleteCalendar({}, makeEvent("Series", false, 1), one, false);
        ASSERT_EQ(asked.size(), 1u) << "a series always asks";
        EXPECT_EQ(asked[0].size(), 3);
        EXPECT_EQ(scopes, std::vector<int>{2}) << "this occurrence only";
        detail.didDeleteCalendar({}, makeEvent("Changed", false, 1, 1000), one, false);
        EXPECT_EQ(scopes.back(), 1) << "a changed occurrence deletes its own event, unasked";
        EXPECT_EQ(asked.size(), 1u);
        answer = 0;
        detail.didDeleteCalendar({}, makeEvent("Single"), one, true);
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(scopes.back(), 0);
        refuse = true;
        detail.didDeleteCalendar({}, makeEvent("Single"), one, false);
        EXPECT_NE(KVMMainNotifyView::viewWithContext(&detail), nullptr) << "a refused delete toasts";
    }
    KVMCalendarDetailViewController restored(seams);
    EXPECT_EQ(restored.currentMode(), 1) << "the month mode was stored";
}

TEST_F(CalendarScreens, TheMonthGridHasTheWeeksOfItsMonthAndPagesPastAThreshold) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    std::vector<QDateTime> posted;
    QObject listener;
    QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, &listener,
                     [&](const QString& name, const QVariantMap& info) {
                         if (name == "KVMCalendarViewDateChange") posted.push_back(viewDateOf(info));
                     });
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 3, 15));
    KVMCalendarMonthlyViewController month(env);
    month.resize(1000, 650);
    month.show();
    QApplication::processEvents();
    EXPECT_EQ(month.gridStart(), at(2026, 2, 1));
    EXPECT_EQ(month.weekCount(), 14);
    EXPECT_EQ(month.monthRow(), 4);
    EXPECT_EQ(month.topRow(), 4) << "1 March's week on top";
    EXPECT_EQ(month.rowHeight(), 100);

    posted.clear();
    month.endGesture(150);
    clock->advance(300);
    EXPECT_EQ(month.monthStart(), at(2026, 3, 1)) << "150 px snaps back";
    EXPECT_EQ(month.topRow(), 4);
    EXPECT_TRUE(posted.empty());
    month.endGesture(151);
    EXPECT_EQ(month.monthStart(), at(2026, 3, 1)) << "the page waits for its animation";
    clock->advance(300);
    EXPECT_EQ(month.monthStart(), at(2026, 4, 1));
    ASSERT_EQ(posted.size(), 1u) << "one view-date post per page";
    EXPECT_EQ(posted[0], at(2026, 4, 1));
    EXPECT_EQ(month.topRow(), month.monthRow()) << "its own echo moved nothing";
    month.endGesture(-151);
    clock->advance(300);
    EXPECT_EQ(month.monthStart(), at(2026, 3, 1));
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 1, 10));
    EXPECT_EQ(month.gridStart(), at(2025, 11, 30));
    EXPECT_EQ(month.weekCount(), 15);
    month.hide();
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 7, 10));
    EXPECT_EQ(month.monthStart(), at(2026, 1, 1)) << "nothing is followed while hidden";
    month.show();
    EXPECT_EQ(month.monthStart(), at(2026, 7, 1)) << "showing takes the current view date";
    kvm::setUiClock(nullptr);

    // An overflow of three: a 200 x 79 list, by start.
    month.showOverflow({occurrence(secs(2026, 1, 6, 15), secs(2026, 1, 6, 16)), occurrence(secs(2026, 1, 6, 9), secs(2026, 1, 6, 10)),
                        occurrence(secs(2026, 1, 6, 11), secs(2026, 1, 6, 12))},
                       month.mapToGlobal(QPoint(300, 300)));
    ASSERT_NE(month.overflowList(), nullptr);
    EXPECT_EQ(month.overflowList()->size(), QSize(200, 79));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(month.overflowList(), &escape);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(month.overflowList(), nullptr) << "Escape closes it";
}

TEST_F(CalendarScreens, PagingTheMonthReadsOnlyTheEventsNewToTheGridAndAChangeReadsThemAgain) {
    QList<qint64> asked;
    auto read = env.eventCache;
    env.eventCache = [&](const QList<WANCalendarInstance>& instances, const WANAccount& a) {
        for (const auto& i : instances) asked << qint64(i.eventRID());
        return read(instances, a);
    };
    events[1] = makeEvent("On both grids");   // 20 March
    events[2] = makeEvent("February only");   // 3 February
    events[3] = makeEvent("Only April's");    // 5 June, past March's grid
    add(secs(2026, 3, 20, 9), secs(2026, 3, 20, 10), 1);
    add(secs(2026, 2, 3, 9), secs(2026, 2, 3, 10), 2);
    add(secs(2026, 6, 5, 9), secs(2026, 6, 5, 10), 3);
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(at(2026, 3, 15));
    KVMCalendarMonthlyViewController month(env);
    month.resize(1000, 650);
    month.show();
    QApplication::processEvents();
    EXPECT_EQ(month.accessibleDescription(), "On both grids; February only");

    asked.clear();
    month.updateViewDate(at(2026, 4, 15));
    EXPECT_EQ(asked, QList<qint64>{3}) << "the page to April asks only for the event new to its grid";
    EXPECT_EQ(month.accessibleDescription(), "On both grids; Only April's");

    // A change of the occurrences reads every shown event again: an edited
    // subject shows.
    asked.clear();
    events[1] = makeEvent("Renamed");
    add(secs(2026, 4, 2, 9), secs(2026, 4, 2, 10), 1);
    QApplication::processEvents();
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, (QList<qint64>{1, 3}));
    EXPECT_EQ(month.accessibleDescription(), "Renamed; Only April's");
}

TEST_F(CalendarScreens, UncheckingAFolderHidesItAndTheIconShowsTheDay) {
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("d.ini"), QSettings::IniFormat);
    KVMCalendarSQLModelCache cache([this](const WANAccount&) { return CalendarList{list, nullptr}; }, {}, &defaults);
    events[1] = makeEvent("Mine");
    events[2] = makeEvent("Bob's");
    add(secs(2026, 3, 11, 9), secs(2026, 3, 11, 10), 1, 7);
    add(secs(2026, 3, 11, 13), secs(2026, 3, 11, 14), 2, 8);
    CalendarPageSeams seams;
    seams.grid = env;
    seams.grid.instances = [&](const WANAccount& a) -> std::shared_ptr<acd::Model> { return cache.filteredInstanceSQLModelForAccount(a); };
    WANMutableFolder own, shared;
    own.setType(200);
    own.setName(QStringLiteral("Calendar"));
    shared.setType(203);
    shared.setName(QStringLiteral("Bob's calendar"));
    seams.calendarFolders = [&](const WANAccount&) { return QList<WANFolder>{own, shared}; };
    seams.hiddenFolders = [&](const WANAccount& a) { return cache.filteredCalendarFolderRIDsForAccount(a); };
    seams.setHiddenFolders = [&](const QSet<quint64>& rids, const WANAccount& a) { cache.setFilteredCalendarFolderRIDs(rids, a); };
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    auto* week = page.detailViewController()->weeklyViewController();
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->instances().size(), 2);
    QTreeWidget* tree = page.folderViewController()->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "own and shared groups";
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), kvm::localized("calendar.local.defaultfolderName"));
    EXPECT_FALSE(page.folderViewController()->createButton()->isEnabled()) << "no create seam: not offered";
    seams.setHiddenFolders({8}, account);
    EXPECT_EQ(week->instances().size(), 1) << "the shown week follows the filter without a reload";
    EXPECT_EQ(subjectText(week->eventCache().value(qint64(week->instances()[0].eventRID()))), "Mine");
    EXPECT_FALSE(page.normalIcon().isNull());
}

TEST_F(CalendarScreens, TheFolderListFollowsItsLiveModelAndRefillsOncePerBurst) {
    WANMutableFolder own, shared;
    own.setType(200);
    shared.setType(203);
    shared.setName(QStringLiteral("Bob's calendar"));
    QList<WANFolder> folders{own};
    int reads = 0;
    CalendarPageSeams seams;
    seams.grid = env;
    seams.calendarFolders = [&](const WANAccount&) {
        ++reads;
        return folders;
    };
    QStandardItemModel* live = nullptr;
    seams.folderModel = [&](const WANAccount&) -> std::unique_ptr<QAbstractItemModel> {
        auto model = std::make_unique<QStandardItemModel>();
        live = model.get();
        return model;
    };
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    ASSERT_NE(live, nullptr) << "the list follows a live model from its first fill";
    QTreeWidget* tree = page.folderViewController()->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);

    // A folder arrives while the page shows: a sync's burst of changes.
    folders << shared;
    reads = 0;
    live->appendRow(new QStandardItem("41"));
    live->item(0)->setText("41 renamed");
    live->appendRow(new QStandardItem("42"));
    QApplication::processEvents();
    EXPECT_EQ(reads, 1) << "one refill for the burst";
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the shared group appeared without a show or refresh";
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "Bob's calendar");

    folders = {own};
    live->removeRows(0, 2);
    QApplication::processEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 1) << "and went when it left";
}

TEST_F(CalendarScreens, ASearchResultInMonthModeShowsItsWeekWithTheEventSelected) {
    QTemporaryDir dir;
    biz::UISettingCenter settings(std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat), "1");
    settings.setSetting(1, QStringLiteral("currentCalendarDetailDisplayMode"));
    // A detached event has row id 0: its occurrence names event 0.
    WANMutableCalendarEvent made;
    made.setSubject(QStringLiteral("Review"));
    made.setStartTime(secs(2026, 4, 21, 14));
    made.setEndTime(secs(2026, 4, 21, 15));
    const WANCalendarEvent review(made.toCore());
    events[0] = review;
    add(secs(2026, 4, 21, 14), secs(2026, 4, 21, 15), 0);
    CalendarPageSeams seams;
    seams.grid = env;
    seams.settings = &settings;
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    ASSERT_EQ(page.detailViewController()->currentMode(), 1) << "the month was stored";
    biz::NotificationBus::shared().post(QStringLiteral("KVMSpotlightEventClick"),
                                        {{QStringLiteral("event"), QVariant::fromValue(review)}});
    auto* detail = page.detailViewController();
    EXPECT_EQ(detail->currentMode(), 0);
    auto* week = detail->weeklyViewController();
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->weekStartDate(), at(2026, 4, 19));
    EXPECT_EQ(KVMCalendarNotificationManager::sharedInstance().currentViewDate(), at(2026, 4, 21));
    EXPECT_EQ(week->selectedInstance().startTime(), secs(2026, 4, 21, 14)) << "the event's box is selected";
}

TEST_F(CalendarScreens, WithoutCalendarFoldersTheSidebarIsEmptyAndCreateStillWorks) {
    CalendarPageSeams seams;
    seams.grid = env;
    seams.calendarFolders = [](const WANAccount&) { return QList<WANFolder>{}; };
    int created = 0;
    seams.createNew = [&] { ++created; };
    KVMCalendarPageViewController page(seams);
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.folderViewController()->tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(page.detailViewController()->weeklyViewController()->instances().isEmpty());
    ASSERT_TRUE(page.folderViewController()->createButton()->isEnabled());
    page.folderViewController()->createButton()->click();
    page.onCreateNew();
    EXPECT_EQ(created, 2);
}

struct RefreshRecorder : biz::SkeletonPageDelegate {
    int finished = 0;
    void onRefreshFinshed(biz::SkeletonPage*) override { ++finished; }
};

TEST_F(CalendarScreens, RefreshAsksEveryCalendarFolderAndEndsTheButtonAfterThreeSeconds) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    WANMutableFolder own, shared;
    own.setType(200);
    shared.setType(203);
    CalendarPageSeams seams;
    seams.grid = env;
    std::vector<qint32> asked;
    std::optional<WANAccount> active;
    seams.activeAccount = [&] { return active; };
    seams.calendarFolders = [&](const WANAccount&) { return QList<WANFolder>{own, shared}; };
    seams.refreshFolder = [&](const WANFolder& folder, const WANAccount&) { asked.push_back(folder.type()); };
    KVMCalendarPageViewController page(seams);
    RefreshRecorder recorder;
    page.setDelegate(&recorder);
    page.onRefresh();
    EXPECT_TRUE(asked.empty()) << "no active account, nothing asked";
    active = account;
    page.onRefresh();
    EXPECT_EQ(asked, (std::vector<qint32>{200, 203}));
    clock->advance(2999);
    EXPECT_EQ(recorder.finished, 0);
    clock->advance(1);
    EXPECT_EQ(recorder.finished, 2) << "each refresh ends after 3 s, whatever the folders answer";

    // The docker's number follows the clock when the icons are asked again.
    now = at(2026, 3, 11, 23, 59);
    const QImage before = page.normalIcon().pixmap(32, 32).toImage();
    now = at(2026, 3, 12, 0, 0);
    EXPECT_NE(page.normalIcon().pixmap(32, 32).toImage(), before);
    kvm::setUiClock(nullptr);
}

TEST(Reminders, OneNotificationWithTheEventsTextAndTheOccurrencesIds) {
    quenrak::test::uiApp();
    struct Posted {
        QString title, body;
        QVariantMap info;
    };
    std::vector<Posted> posted;
    WANMutableCalendarEvent placeOnly;
    placeOnly.setLocation(QStringLiteral("Room 2"));
    ReminderSeams seams;
    seams.post = [&](const QString& t, const QString& b, const QVariantMap& i) { posted.push_back({t, b, i}); };
    seams.eventOf = [&](quint64 rid) { return rid == 7 ? WANCalendarEvent(placeOnly) : WANCalendarEvent(); };
    seams.userID = [] { return QStringLiteral("u-1"); };
    KVMCalendarNotificationAdapter adapter(seams);
    adapter.OnReminder({QStringLiteral("item"), 100, 90, 7, QStringLiteral("stale")});
    adapter.OnReminder({QStringLiteral("item2"), 100, 90, 8, QStringLiteral("Stand-up")});
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].body, "\nRoom 2") << "the place alone, from the event";
    EXPECT_EQ(posted[1].body, "\nStand-up") << "a gone event: the schedule's subject";
    EXPECT_EQ(posted[0].info.value("KVMNotificationID").toULongLong(), 7u);
    EXPECT_EQ(posted[0].info.value("type").toString(), "calendar");
    EXPECT_EQ(posted[0].info.value("userID").toString(), "u-1");
    EXPECT_EQ(KVMCalendarNotificationAdapter::textFor("A", "B"), "\nA\nB");
}

}  // namespace

namespace {

TEST(ColourChooser, MarksTheFoldersColourAndReportsTheSwatchPressed) {
    quenrak::test::uiApp();
    const QList<QColor> palette = mailsession::FolderColorCache::availableColors();
    ASSERT_EQ(palette.size(), 5);
    std::vector<QColor> chosen;
    calendarui::KVMChooseCalendarFolderColorViewController second(palette[1], [&](const QColor& c) { chosen.push_back(c); });
    EXPECT_EQ(second.size(), QSize(156, 44));
    EXPECT_EQ(second.selectedIndex(), 1) << "the second swatch is marked";
    EXPECT_TRUE(chosen.empty()) << "opening chooses nothing";
    second.swatch(0)->click();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(calendarui::KVMChooseCalendarFolderColorViewController::isColorEqual(chosen[0], palette[0]));

    calendarui::KVMChooseCalendarFolderColorViewController other(QColor(1, 2, 3), {});
    EXPECT_EQ(other.selectedIndex(), -1) << "a colour not in the palette marks none";
    // Another colour space, the same colour within 0.0001.
    calendarui::KVMChooseCalendarFolderColorViewController converted(palette[3].toHsv(), {});
    EXPECT_EQ(converted.selectedIndex(), 3);
    QColor near = palette[2];
    near.setRedF(near.redF() + 0.00005);
    EXPECT_TRUE(calendarui::KVMChooseCalendarFolderColorViewController::isColorEqual(near, palette[2]));
    near.setRedF(near.redF() + 0.001);
    EXPECT_FALSE(calendarui::KVMChooseCalendarFolderColorViewController::isColorEqual(near, palette[2]));
    EXPECT_EQ(second.swatch(1)->accessibleName(), kvm::localized("calendar.folder.color") + " 2");
}

}  // namespace
