// The main window's calendar docker button shows today's day of the month
// and follows the day's change: at midnight, when the clock is set to
// another day, and on a reopen on a new day.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <functional>

#include "Biz/App/main_window.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Biz/Time/significant_time_change_notifier.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "tests/UI/ui_test_app.h"

namespace main_window_calendar_icon_ui_test {

// One size and one pixel format for both sides, so that comparing two images compares their
// pixels.
QImage imageOf(const QIcon& icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

// The day the docker's unselected icon shows, of the days given; 0 for none.
int shownDay(QAbstractButton* button, std::initializer_list<int> days) {
    const QImage shown = imageOf(button->icon());
    // Each candidate is drawn in the grey of the unselected icon and compared whole. A day outside
    // the list gives 0: an icon showing 14 fails the check instead of passing for a near match.
    for (int day : days)
        if (imageOf(calendarui::KVMCalendarPageViewController::dayIcon(day, QColor(170, 170, 170))) == shown) return day;
    return 0;
}

TEST(MainWindowCalendarIcon, TheDockerNumberFollowsTheDaysChange) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    quenrak::test::uiApp();
    QTemporaryDir dir;
    auto store = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings{store, QStringLiteral("60")};
    settings.loadAllSetting();
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    const QTimeZone zone("Europe/Berlin");
    // Two seconds before local midnight. The grid and the notifier both read this variable by
    // reference, so one assignment moves the time for both.
    QDateTime now(QDate(2026, 3, 11), QTime(23, 59, 58), zone);
    calendarui::CalendarPageSeams seams;
    seams.grid.now = [&] { return now; };
    window.setCalendarSeams(seams);
    QAbstractButton* docker = window.dockerButton(biz::SkeletonPages::Calendar);
    ASSERT_NE(docker, nullptr);
    ASSERT_EQ(shownDay(docker, {11, 12, 13, 1}), 11);

    // The window is never handed this notifier, so the test also covers the way the news takes
    // between them.
    biz::SignificantTimeChangeNotifier day([&] { return now.toSecsSinceEpoch(); },
                                           [&](qint64 t) {
                                               // The day begins at midnight in Berlin, not in UTC:
                                               // 00:00:01 on 12 March there is still 23:00:01 on
                                               // the 11th in UTC, and a UTC day would miss the
                                               // change.
                                               return QDateTime(QDateTime::fromSecsSinceEpoch(t, zone).date(), QTime(0, 0), zone)
                                                   .toSecsSinceEpoch();
                                           },
                                           false);
    day.appReopened();  // the day it starts on
    struct Case {
        const char* what;
        QDateTime to;
        std::function<void()> tell;
        int day;
    };
    // The order matters, as each case starts from the day the one before left. The step from 12 to
    // 1 shows that the number is read from the date and not counted up.
    const Case cases[] = {
        {"a reopen on the same day changes nothing", QDateTime(QDate(2026, 3, 11), QTime(23, 59, 59), zone),
         [&] { day.appReopened(); }, 11},
        {"midnight", QDateTime(QDate(2026, 3, 12), QTime(0, 0, 1), zone), [&] { day.beginOfDayFired(); }, 12},
        {"the clock set to another day", QDateTime(QDate(2026, 4, 1), QTime(9, 0), zone), [&] { day.systemClockChanged(); },
         1},
        {"a reopen on a new day", QDateTime(QDate(2026, 4, 13), QTime(8, 0), zone), [&] { day.appReopened(); }, 13},
    };
    for (const auto& c : cases) {
        // The clock moves before the notifier is told, because its handlers read the time when
        // called. No events are run before the icon is read, so the button has to change within
        // the call.
        now = c.to;
        c.tell();
        EXPECT_EQ(shownDay(docker, {11, 12, 13, 1}), c.day) << c.what;
    }
}

}  // namespace main_window_calendar_icon_ui_test
