// Pinyin conversion of 100,000 names (full pinyin and initials), on one
// thread as the baseline of this run and on 8 threads; and the first
// conversion after clearCache (which builds the lookup cache) against a
// conversion with the cache in place.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/pinyin/pinyin.h"
#include "bench/support/recording_reporter.h"

namespace {

constexpr std::size_t kNames = 100000;

// Chinese names of two or three characters (common surnames, given names
// from the whole unified block), with some Latin and mixed names.
const std::vector<std::wstring>& names() {
    static const std::vector<std::wstring> list = [] {
        const std::wstring surnames = L"\u674E\u738B\u5F20\u5218\u9648\u6768\u8D75\u9EC4\u5468\u5434\u5F90\u5B59"
                                      L"\u80E1\u6731\u9AD8\u6797\u4F55\u90ED\u9A6C\u7F57";
        const wchar_t* latin[] = {L"Anna Smith", L"J\u00F6rg M\u00FCller", L"Li Wei", L"O'Brien"};
        std::mt19937 random(7);
        std::vector<std::wstring> out;
        out.reserve(kNames);
        for (std::size_t i = 0; i < kNames; ++i) {
            if (i % 20 == 0) {
                out.emplace_back(latin[i / 20 % 4]);
                continue;
            }
            std::wstring name(1, surnames[random() % surnames.size()]);
            const int given = 1 + static_cast<int>(random() % 2);
            for (int k = 0; k < given; ++k) name += static_cast<wchar_t>(0x4E00 + random() % (0x9FA5 - 0x4E00 + 1));
            if (i % 50 == 1) name = L"Kevin " + name;
            out.push_back(std::move(name));
        }
        return out;
    }();
    return list;
}

void BM_PinyinNames(benchmark::State& state) {
    const auto& list = names();
    for (auto _ : state) {
        for (const auto& name : list) {
            benchmark::DoNotOptimize(pinYinConvert(name));
            benchmark::DoNotOptimize(jianPinConvert(name));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_PinyinNames)->Threads(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinNames)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PinyinWarmConversion(benchmark::State& state) {
    const std::wstring name = L"\u6B27\u9633\u5A1C\u5A1C";
    pinYinConvert(name);
    for (auto _ : state) benchmark::DoNotOptimize(pinYinConvert(name));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PinyinWarmConversion)->Unit(benchmark::kNanosecond);

void BM_PinyinFirstConversion(benchmark::State& state) {
    const std::wstring name = L"\u6B27\u9633\u5A1C\u5A1C";
    for (auto _ : state) {
        clearCache();
        benchmark::DoNotOptimize(pinYinConvert(name));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PinyinFirstConversion)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("names: %zu\n", names().size());
    quenrak::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string single = "BM_PinyinNames/real_time/threads:1";
    const std::string eight_threads = "BM_PinyinNames/real_time/threads:8";
    const double one = reporter.rate(single).value_or(0);
    const double eight = reporter.rate(eight_threads).value_or(0);
    const double cpu_one = reporter.cpuTime(single).value_or(0);
    const double cpu_eight = reporter.cpuTime(eight_threads).value_or(0);
    if (one > 0 && eight > 0 && cpu_one > 0) {
        // Rate ratio: 8 is perfect scaling on 8 free cores. CPU ratio: 1 means
        // the threads do not slow each other down, however busy the machine.
        std::printf("100,000 names: %.1f ms on 1 thread; names/s 1 thread %.2fM, 8 threads %.2fM, rate ratio %.2f; "
                    "CPU per pass %.2f ms vs %.2f ms, ratio %.2f\n",
                    1e3 * kNames / one, one / 1e6, eight / 1e6, eight / one, cpu_eight, cpu_one,
                    cpu_eight / cpu_one);
    }
    const double warm = reporter.rate("BM_PinyinWarmConversion").value_or(0);
    const double first = reporter.rate("BM_PinyinFirstConversion").value_or(0);
    if (warm > 0 && first > 0) {
        std::printf("first conversion after clearCache: %.1f us, %.0fx a conversion with the cache built\n",
                    1e6 / first, warm / first);
    }
    return 0;
}
