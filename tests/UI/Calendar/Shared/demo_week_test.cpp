// The local test service's demo week against the week the calendar grid
// opens on: on every day of the week (and at both ends of the day, over a
// year end) the seeded Monday to Saturday lie in the shown Sunday-first
// week, so that the whole-program run finds this week's demo events on any
// day it runs.
#include <gtest/gtest.h>

#include "UI/Calendar/Shared/calendar_view_date.h"
#include "tests/UI/Calendar/calendar_test_rows.h"
#include "tests/service/demo_calendar.h"

namespace {

using namespace calendartest;
using quenrak::testservice::DemoCalendar;

TEST(DemoWeek, TheSeededMondayToSaturdayLieInTheWeekTheGridShowsOnEveryDay) {
    // The whole-program run's zone; the service seeds in UTC.
    PinnedZone zone("UTC");
    struct Case {
        QDate day;
        QDate monday;
    };
    const Case cases[] = {
        // A week over the year end, Sunday to Saturday.
        {{2026, 12, 27}, {2026, 12, 28}},
        {{2026, 12, 28}, {2026, 12, 28}},
        {{2026, 12, 29}, {2026, 12, 28}},
        {{2026, 12, 30}, {2026, 12, 28}},
        {{2026, 12, 31}, {2026, 12, 28}},
        {{2027, 1, 1}, {2026, 12, 28}},
        {{2027, 1, 2}, {2026, 12, 28}},
        // The Sunday after: the coming Monday, not the one six days back.
        {{2027, 1, 3}, {2027, 1, 4}},
        // A Sunday whose Monday is in the next month.
        {{2027, 1, 31}, {2027, 2, 1}},
    };
    const auto text = [](const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); };
    for (const auto& c : cases) {
        for (const QTime time : {QTime(0, 0), QTime(12, 0), QTime(23, 59, 59, 999)}) {
            const QDateTime now(c.day, time, QTimeZone::utc());
            const QDateTime monday =
                QDateTime::fromMSecsSinceEpoch(DemoCalendar::weekStartMs(now.toMSecsSinceEpoch()), QTimeZone::utc());
            EXPECT_EQ(text(monday), text(QDateTime(c.monday, QTime(0, 0), QTimeZone::utc()))) << "on " << text(now);
            EXPECT_EQ(text(calendarui::startOfWeek(now).addDays(1)), text(monday))
                << "the day after the grid's Sunday, on " << text(now);
        }
    }
}

}  // namespace
