// The calendar page's views over a user database of 20,000 occurrences
// spread over two years (single events, about 27 a day), each beside its
// baseline in the same run:
//   - a week's refresh (the range query through the week's adapter, the
//     events read, seven day columns and the all-day strip laid out) beside
//     the module's raw `calendarInstancesInRange` of that week;
//     goal: under 16 ms;
//   - paging the month view a month on (the 14 or 15 week rows laid out,
//     the months expanded, the grid painted into an offscreen image) beside
//     the module's raw range query of the grid's weeks; goal: under 50 ms.
// The database is written and its months expanded once, and the live
// occurrence list loaded, before any timing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "UI/Calendar/Grid/calendar_grid_env.h"
#include "UI/Calendar/Grid/month_view.h"
#include "UI/Calendar/Grid/week_view.h"
#include "UI/Calendar/Shared/calendar_view_date.h"
#include "bench/support/calendar_occurrences.h"
#include "bench/support/recording_reporter.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace {

using namespace calendarui;

constexpr int kOccurrences = quenrak::bench::kCalendarOccurrences;
constexpr int kDays = quenrak::bench::kCalendarDays;
constexpr qint64 kDay = 86400;

// 2025-01-01 00:00 local.
qint64 firstDay() { return QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toSecsSinceEpoch(); }

struct TwoYears {
    calservicetest::CalendarWorld world;
    std::shared_ptr<WANCalendarModule> module;
    WANAccount account;

    TwoYears() {
        auto folder = world.addCalendarFolder("cal");
        quenrak::bench::syncEmptyCalendars(world, quenrak::test::runMainUntil);
        quenrak::bench::storeSpreadOccurrences(world, folder, QDate(2025, 1, 1));
        bridge::Start();
        bridge::calendar::loadCalendarClassMap();
        module = WANCalendarModule::GetInstance();
        account = WANAccount(world.account);
        const qint64 first = firstDay();
        quenrak::test::runEventsUntil(
            [&] { return module->calendarInstancesInRange(first, first + kDays * kDay, true, account).size() == kOccurrences; },
            std::chrono::seconds(120));
    }

    CalendarGridEnv env() {
        CalendarGridEnv e = defaultGridEnv();
        e.firstAccount = [a = account]() -> std::optional<WANAccount> { return a; };
        e.now = [] { return QDateTime(QDate(2025, 9, 10), QTime(10, 0)); };
        return e;
    }
};

TwoYears& twoYears() {
    static TwoYears* const made = new TwoYears;
    return *made;
}

// A week in the middle of the two years.
QDateTime aWeek() { return startOfWeek(QDateTime(QDate(2025, 9, 10), QTime(12, 0))); }

KVMCalendarWeeklyViewController& weekView() {
    static KVMCalendarWeeklyViewController* const view = [] {
        auto* v = new KVMCalendarWeeklyViewController(twoYears().env(), aWeek());
        v->resize(1000, 760);
        v->updateViewDate(aWeek());
        // The live list of occurrences loads behind the first refresh.
        quenrak::test::runEventsUntil([&] { v->refreshData(); return v->instances().size() > 100; }, std::chrono::seconds(120));
        return v;
    }();
    return *view;
}

void BM_RawWeekRangeQuery(benchmark::State& state) {
    auto& t = twoYears();
    const qint64 a = aWeek().toSecsSinceEpoch();
    qsizetype found = 0;
    for (auto _ : state) found = t.module->calendarInstancesInRange(a, a + 7 * kDay, true, t.account).size();
    state.counters["occurrences"] = double(found);
}

void BM_WeekRefresh(benchmark::State& state) {
    auto& week = weekView();
    for (auto _ : state) week.refreshData();
    state.counters["occurrences"] = double(week.instances().size() + week.allDayInstances().size());
}

KVMCalendarMonthlyViewController& monthView() {
    static KVMCalendarMonthlyViewController* const view = [] {
        auto* v = new KVMCalendarMonthlyViewController(twoYears().env());
        v->resize(1000, 700);
        v->updateViewDate(QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
        quenrak::test::runEventsUntil([&] { v->refreshData(); return !v->accessibleDescription().isEmpty(); },
                                  std::chrono::seconds(120));
        return v;
    }();
    return *view;
}

// The grid of the month paged to: Sunday of the previous month's first week,
// as many weeks as the grid has.
void BM_RawMonthGridRangeQuery(benchmark::State& state) {
    auto& t = twoYears();
    auto& month = monthView();
    int m = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        const QDateTime start = QDateTime(QDate(2025, 3, 1).addMonths(m++ % 18), QTime(0, 0));
        const qint64 a = startOfWeek(start.addMonths(-1)).toSecsSinceEpoch();
        const qint64 b = a + qint64(month.weekCount()) * 7 * kDay;
        found = t.module->calendarInstancesInRange(a, b, true, t.account).size();
    }
    state.counters["occurrences"] = double(found);
}

void BM_MonthPagedLaidOutAndPainted(benchmark::State& state) {
    auto& month = monthView();
    QImage image(month.size(), QImage::Format_ARGB32_Premultiplied);
    int m = 0;
    for (auto _ : state) {
        month.updateViewDate(QDateTime(QDate(2025, 3, 1).addMonths(m++ % 18), QTime(0, 0)));
        QPainter painter(&image);
        month.render(&painter);
    }
    state.counters["weeks"] = double(month.weekCount());
}

// Timed by the clock: the raw range queries wait on the database's reader
// threads, so the main thread's CPU time (a fifteenth of the wait) made
// the library run them for twenty seconds to reach a second of it.
BENCHMARK(BM_RawWeekRangeQuery)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_WeekRefresh)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_RawMonthGridRangeQuery)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_MonthPagedLaidOutAndPainted)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Berlin");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    twoYears();
    weekView();
    monthView();
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto raw = reporter.realTime("BM_RawWeekRangeQuery");
    const auto week = reporter.realTime("BM_WeekRefresh");
    if (raw && week) {
        std::printf("a week's refresh over 20,000 occurrences %.2f ms, the raw range query of the week %.2f ms "
                    "(goal: the refresh under 16 ms)\n", *week, *raw);
    }
    const auto rawMonth = reporter.realTime("BM_RawMonthGridRangeQuery");
    const auto paged = reporter.realTime("BM_MonthPagedLaidOutAndPainted");
    if (rawMonth && paged) {
        std::printf("paging the month view (rows laid out, months expanded, painted) %.2f ms, the raw range query "
                    "of the grid %.2f ms (goal: paging under 50 ms)\n", *paged, *rawMonth);
    }
    benchmark::Shutdown();
    // The world stays: the SDK it started outlives main's locals.
    return 0;
}
