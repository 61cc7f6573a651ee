// DateTime construction rate from 8 threads, next to the single-thread rate
// of the same run as its baseline: construction resolves the zone every time,
// so this shows whether zone lookups serialise the threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "bench/support/recording_reporter.h"

namespace {

using zorvel::DateTime;

// Table zones, an alias, a Windows name and a zone only the system has.
const std::vector<std::string>& zones() {
    static const std::vector<std::string> ids = {
        "Asia/Shanghai", "America/New_York", "Europe/London", "Australia/Sydney",
        "US/Pacific",    "China Standard Time", "Etc/GMT-3",   "Asia/Kolkata",
    };
    return ids;
}

void constructValues(benchmark::State& state) {
    const auto& ids = zones();
    long long seconds = 1700000000LL + state.thread_index() * 1000003LL;
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        const DateTime value(seconds, ids[next % ids.size()]);
        benchmark::DoNotOptimize(value.secSince1970());
        seconds += 3607;
        ++next;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_DateTimeConstruction(benchmark::State& state) { constructValues(state); }
BENCHMARK(BM_DateTimeConstruction)->Threads(1)->UseRealTime();
BENCHMARK(BM_DateTimeConstruction)->Threads(8)->UseRealTime();

// Construction from local fields (the daylight-saving reading of the wall
// time), which the calendar does for every occurrence.
void BM_DateTimeFromFields(benchmark::State& state) {
    const auto& ids = zones();
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    int day = 1;
    for (auto _ : state) {
        const DateTime value(2030, 1 + static_cast<int>(next % 12), day, 9, 30, 0, ids[next % ids.size()]);
        benchmark::DoNotOptimize(value.secSince1970());
        day = day % 28 + 1;
        ++next;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DateTimeFromFields)->Threads(1)->UseRealTime();
BENCHMARK(BM_DateTimeFromFields)->Threads(8)->UseRealTime();


// The 8-thread figures against the single-thread baseline: the rate (8 is
// perfect scaling on 8 free cores) and the CPU time per value (1 means no
// contention between the threads, however busy the machine is).
void printScaling(const quenrak::bench::RecordingReporter& reporter, const std::string& name) {
    const std::string one = name + "/real_time/threads:1";
    const std::string eight = name + "/real_time/threads:8";
    const auto rateOne = reporter.rate(one);
    const auto rateEight = reporter.rate(eight);
    const auto cpuOne = reporter.cpuTime(one);
    const auto cpuEight = reporter.cpuTime(eight);
    if (!rateOne || !rateEight || !cpuOne || !cpuEight || *rateOne <= 0 || *cpuOne <= 0) return;
    std::printf("%s: 1 thread %.2fM/s, 8 threads %.2fM/s, rate ratio %.2f; CPU per value %.0f ns vs %.0f ns, "
                "ratio %.2f\n",
                name.c_str(), *rateOne / 1e6, *rateEight / 1e6, *rateEight / *rateOne, *cpuEight, *cpuOne,
                *cpuEight / *cpuOne);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quenrak::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printScaling(reporter, "BM_DateTimeConstruction");
    printScaling(reporter, "BM_DateTimeFromFields");
    return 0;
}
