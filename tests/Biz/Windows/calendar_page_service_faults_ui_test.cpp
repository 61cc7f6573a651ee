// The calendar page as the program wires it, against a local service that
// fails it: with a folder's sync failing, a refresh keeps the shown week's
// events, ends the refresh button after 3 s and tells nothing else; a
// delete the service refuses (1201) shows the failure toast, and the event
// is in the week after the next sync.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Biz/App/calendar_wiring.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Calendar/Editor/event_editor_window.h"
#include "UI/Calendar/Grid/week_view.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "tests/UI/ui_test_app.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace calendar_page_service_faults_ui_test {

constexpr qint64 kStart = 1741000000;  // Monday 3 March 2025, 11:06:40Z
// Months are named to the module by their first midnight, so this is the value to expand for
// kStart, which lies two days and 40000 s later.
constexpr qint64 kMarch = 1740787200;  // 1 March 2025, 00:00Z
using quenrak::test::drainEvents;
using quenrak::test::runEventsUntil;

// Counts the ends of a refresh that the page reports. The page gets it as a plain pointer, so it
// has to outlive the page; TearDown drops the page first.
struct RefreshRecorder : biz::SkeletonPageDelegate {
    int finished = 0;
    void onRefreshFinshed(biz::SkeletonPage*) override { ++finished; }
};

class CalendarPageServiceFaults : public ::testing::Test {
protected:
    // Builds the page over data that is already synced and expanded. An ASSERT that fails here
    // leaves the later members null, and TearDown still runs.
    void SetUp() override {
        // Chromium's sandbox refuses to start as root, and the variable has to be set before the
        // web engine comes up.
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        quenrak::test::uiApp();
        // The folder "cal" with a weekly series ("Standup") and a one-off
        // ("Board"), in the item log and in the service's calendar store.
        folderRow = w.addCalendarFolder("cal");
        // Both start in the week of Monday 3 March: the series on the Monday itself, the one-off
        // 86400 s later, on Tuesday the 4th.
        for (const auto& item : {calservicetest::CalendarItem("series", "Standup", kStart, 5),
                                 calservicetest::CalendarItem("single", "Board", kStart + 86400)}) {
            w.putItem("cal", item);
            script([&](quenrak::testservice::StateData& d) { d.calendars.put(calservicetest::kEmail, item); });
        }
        bridge::Start();
        bridge::calendar::loadCalendarClassMap();
        module = WANCalendarModule::GetInstance();
        ASSERT_TRUE(module);
        account = WANAccount(w.account);
        folder = WANFolder(folderRow);
        int synced = 0;
        // Success and failure both count, so the wait ends on either answer. That the sync really
        // brought the events is proved by the last wait of SetUp, which asks for both subjects.
        module->refreshCalendarsWithFolder(folder, account, &receiver, [&] { ++synced; }, [&](const WANError&) { ++synced; });
        ASSERT_TRUE(runEventsUntil([&] { return synced > 0; }, std::chrono::seconds(30)));
        quenrak::test::flushWrites(w.database);
        module->expandInstancesForMonths({kMarch}, account);
        store = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings = std::make_unique<biz::UISettingCenter>(store, QStringLiteral("60"));
        windows = std::make_unique<kvm::EventEditorWindows>(kvm::EventEditorWindows::Environment{});
        // The view date is shared state, set before the page is built: the events are of March
        // 2025, and a page opened on today's week would not hold them.
        calendarui::KVMCalendarNotificationManager::sharedInstance().setViewDate(
            QDateTime::fromSecsSinceEpoch(kStart));
        // The account is read from the fixture whenever the seam asks for it. Settings and windows
        // are lent, so both have to live longer than the page.
        page = std::make_unique<calendarui::KVMCalendarPageViewController>(
            biz::makeCalendarSeams([this] { return account; }, nullptr, settings.get(), *windows));
        page->setDelegate(&recorder);
        page->resize(1280, 760);
        page->show();
        page->willShowPage();
        // Borrowed from the page: the pointer is dead once TearDown has reset the page.
        week = page->detailViewController()->weeklyViewController();
        ASSERT_NE(week, nullptr);
        ASSERT_TRUE(runEventsUntil([&] { return shown().contains("Board") && shown().contains("Standup"); },
                               std::chrono::seconds(30)))
            << shown().join(", ").toStdString();
    }
    void TearDown() override {
        // The page goes first, while the recorder, the settings, the windows and the module it was
        // wired to are still there.
        page.reset();
        // As a sign-out does: the account's lists go with its database, so
        // that the next world's page reads its own.
        calendarui::KVMCalendarSQLModelCache::sharedCache().logoutForAccount(account);
        // Takes back the manual clock a test may have set; the UI clock is global and would
        // otherwise stand still for the tests that follow.
        kvm::setUiClock(nullptr);
        drainEvents();
        quenrak::test::flushWrites(w.database);
        // The module is let go before the bridge stops, and the events queued by its release run
        // in between.
        module.reset();
        drainEvents();
        bridge::Stop();
    }
    // The tests' one way to the service's state: it plants items, switches faults on and off, and
    // also reads back, since the change may capture by reference.
    template <class F>
    void script(F change) {
        w.world.service.state().with([&](quenrak::testservice::StateData& d) {
            change(d);
            return 0;
        });
    }
    // The subjects the shown week holds, by start.
    QStringList shown() const {
        QStringList out;
        // An instance carries only its event's row id, so the subject comes from the week's cache.
        // Repeats are kept: comparing two of these lists compares number and order too.
        for (const auto& i : week->instances()) out << week->eventCache().value(qint64(i.eventRID())).subject();
        return out;
    }
    // Lets the module's answers and writes land.
    void settle() {
        // The condition is never true, so this always spends the full 1.5 s of real time. A manual
        // UI clock does not move meanwhile.
        runEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
        quenrak::test::flushWrites(w.database);
        drainEvents();
    }

    // Members die in reverse order, so the world, with its service and database, outlasts all the
    // others.
    calservicetest::CalendarWorld w;
    std::shared_ptr<wan::Folder> folderRow;
    std::shared_ptr<WANCalendarModule> module;
    WANAccount account;
    WANFolder folder;
    QObject receiver;
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store;
    std::unique_ptr<biz::UISettingCenter> settings;
    std::unique_ptr<kvm::EventEditorWindows> windows;
    std::unique_ptr<calendarui::KVMCalendarPageViewController> page;
    calendarui::KVMCalendarWeeklyViewController* week = nullptr;
    RefreshRecorder recorder;
};

TEST_F(CalendarPageServiceFaults, WithSyncFailingARefreshKeepsTheWeekEndsTheButtonAndTellsNothingElse) {
    const QStringList before = shown();
    // Set before the refresh, so that the button's 3 s are counted on this clock. The test keeps
    // its own reference to advance it.
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    script([](quenrak::testservice::StateData& d) { d.calendarChanges.setSyncFailing(calservicetest::kEmail, "cal", true); });
    page->onRefresh();
    settle();
    EXPECT_EQ(shown(), before) << "the stored events stay";
    // Real time has passed in settle(), but the UI clock has stood still, so the button may not
    // have ended yet.
    EXPECT_EQ(recorder.finished, 0);
    clock->advance(3000);
    EXPECT_EQ(recorder.finished, 1) << "the button ends after 3 s";
    EXPECT_EQ(KVMMainNotifyView::viewWithContext(page->detailViewController()), nullptr) << "no failure is told";
}

TEST_F(CalendarPageServiceFaults, ARefusedDeleteToastsAndTheEventIsBackAfterTheNextSync) {
    script([](quenrak::testservice::StateData& d) { d.calendarChanges.refuseDeletes(calservicetest::kEmail, 1201); });
    // Stays null unless the week holds the event, which the assertion below turns into a clear
    // failure.
    WANCalendarInstance board;
    for (const auto& i : week->instances())
        if (week->eventCache().value(qint64(i.eventRID())).subject() == "Board") board = i;
    ASSERT_FALSE(board.isNull());
    // The delete takes no argument and acts on the selection, so the selection has to come first.
    week->selectInstance(board, week->eventCache().value(qint64(board.eventRID())));
    // The menu's delete: a one-off goes unasked.
    week->onDeleteCalendar();
    ASSERT_TRUE(runEventsUntil([&] { return KVMMainNotifyView::viewWithContext(page->detailViewController()) != nullptr; },
                           std::chrono::seconds(30)))
        << "a refused delete must toast";
    bool held = false;
    script([&](quenrak::testservice::StateData& d) {
        const auto item = d.calendars.item(calservicetest::kEmail, "single");
        // An item without the "deleted" key counts as held; a missing item leaves the result
        // false.
        held = item && !item->value("deleted", false);
    });
    EXPECT_TRUE(held) << "the service still holds it";
    // Code 0 lifts the refusal, so the refresh that follows meets a service that works normally
    // again.
    script([](quenrak::testservice::StateData& d) { d.calendarChanges.refuseDeletes(calservicetest::kEmail, 0); });
    page->onRefresh();
    // Holds whether the event left the week and came back or never left it.
    EXPECT_TRUE(runEventsUntil([&] { return shown().contains("Board"); }, std::chrono::seconds(30)))
        << "after the next sync the week shows " << shown().join(", ").toStdString();
}

}  // namespace calendar_page_service_faults_ui_test
