// A month view of 5,000 occurrences through the calendar service's Qt face,
// beside the core service's own view of the same month, in the same run:
// from `CreateDataView` until the view's first result is installed and its
// occurrences are read on the GUI thread (`instances`), over one account of
// the local test service whose calendar folder holds 5,000 single events of
// March 2025. Both sides make a new view each iteration and wait the same
// way, on the Qt event loop; the months are expanded, and the work the
// writes set going has settled, before any timing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "bench/support/calendar_occurrences.h"
#include "bench/support/recording_reporter.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/start.h"
#include "calendar.h"
#include "calendar_event.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/src/skeleton/main_loop_wait.h"

namespace {

constexpr int kEvents = 5000;
constexpr qint64 kMarch = 1740787200;  // 2025-03-01 00:00Z
constexpr qint64 kApril = 1743465600;  // 2025-04-01 00:00Z

struct Listener final : zorvel_gen::BaseCallback {
    std::atomic<int> calls{0};
    void call() override { ++calls; }
};

struct MonthOfEvents {
    calservicetest::CalendarWorld world;
    std::shared_ptr<WANCalendarService> service;
    QObject receiver;

    MonthOfEvents() {
        auto folder = world.addCalendarFolder("cal");
        // The sync answers on the SDK's own main loop, which the Qt loop
        // does not run before the bridge is started: waiting on the Qt loop
        // here never saw it end and gave up after its whole minute.
        quenrak::bench::syncEmptyCalendars(world, quenrak::test::runMainUntil);
        // March and the months either side recorded as expanded.
        quenrak::bench::storeSingleEvents(
            world, folder, quenrak::bench::monthsFrom(QDate(2025, 2, 1), 3), kEvents,
            [](int i, wan::MutableCalendarEvent& event) {
                event.setStartTime(kMarch + (i % 31) * 86400 + (i % 20) * 1800);
                event.setEndTime(event.startTime() + 1800);
                event.setSubject("Event " + std::to_string(i));
            });
        bridge::Start();
        bridge::calendar::loadCalendarClassMap();
        service = WANCalendarService::GetInstance(WANUser(world.user));
        // The first view records March (and April) as expanded.
        auto first = world.service->CreateDataView(kMarch, kApril);
        quenrak::test::runQtUntil([&] { return first->instances().size() == kEvents; }, std::chrono::seconds(120));
        // What the writes set going (change notices, live lists, caches)
        // settles before the first timing: a few views more, then a pause.
        for (int i = 0; i < 5; ++i) {
            auto view = world.service->CreateDataView(kMarch, kApril);
            quenrak::test::runQtUntil([&] { return view->instances().size() == kEvents; }, std::chrono::seconds(60));
        }
        quenrak::test::runQtUntil([] { return false; }, std::chrono::milliseconds(500));
    }
};

MonthOfEvents& month() {
    static MonthOfEvents* const made = new MonthOfEvents;
    return *made;
}

void BM_CoreCreateDataViewToInstances(benchmark::State& state) {
    auto& m = month();
    size_t items = 0;
    for (auto _ : state) {
        auto listener = std::make_shared<Listener>();
        auto view = m.world.service->CreateDataView(kMarch, kApril);
        view->SetDataChangeListener(listener);
        bool ok = true;
        ok = quenrak::test::runQtUntil(
            [&] {
                if (listener->calls == 0) return false;
                items = view->instances().size();
                return true;
            },
            std::chrono::seconds(60));
        if (!ok) {
            state.SkipWithError("the view was never installed");
            break;
        }
    }
    if (items != kEvents) state.SkipWithError("the view does not hold the month");
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CoreCreateDataViewToInstances)->Unit(benchmark::kMillisecond)->MinTime(0.4)->UseRealTime();

void BM_BridgeCreateDataViewToInstances(benchmark::State& state) {
    auto& m = month();
    qsizetype items = 0;
    for (auto _ : state) {
        int changes = 0;
        WANCalendarDataView view = m.service->CreateDataView(kMarch, kApril);
        view.SetDataChangeListener(&m.receiver, [&] { ++changes; });
        const bool ok = quenrak::test::runQtUntil(
            [&] {
                if (changes == 0) return false;
                items = view.instances().size();
                return true;
            },
            std::chrono::seconds(60));
        if (!ok) {
            state.SkipWithError("the view was never installed");
            break;
        }
    }
    if (items != kEvents) state.SkipWithError("the view does not hold the month");
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_BridgeCreateDataViewToInstances)->Unit(benchmark::kMillisecond)->MinTime(0.4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication& app = quenrak::test::qtApp();
    (void)app;
    month();  // the events are written and expanded before any timing
    // Five repetitions of each side, taking turns, compared by their
    // medians: one run of each, seconds apart, moved the ratio from 0.90 to
    // 1.38 between three runs of the program.
    quenrak::bench::initializeInterleaved(argc, argv, 5);
    quenrak::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_BridgeCreateDataViewToInstances", "BM_CoreCreateDataViewToInstances",
                              "month view of 5,000 occurrences, CreateDataView to instances, through the bridge / "
                              "the core service's view",
                              "at most 1.2, the bridge's view under 30 ms", "ms");
    benchmark::Shutdown();
    // The world stays: the SDK it started outlives main's locals.
    return 0;
}
