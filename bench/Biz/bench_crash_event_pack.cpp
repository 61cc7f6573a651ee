// Packing a 112,640-character crash report as its upload event (gzip,
// Base64, trace line, session header and the dictionary-primed package)
// beside compress2 of the same bytes, in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Biz/CrashReporter/Upload/crash_report_service.h"
#include "Biz/CrashReporter/Upload/event_package.h"
#include "bench/support/recording_reporter.h"

namespace {

using namespace biz::upload;

// A report as the handler writes one: frames of the program and its
// libraries, then the binary images; 112,640 characters.
const std::string& report() {
    static const std::string text = [] {
        std::mt19937 random(11);
        const char* libraries[] = {"/opt/quenrak/bin/quenrak", "/lib/x86_64-linux-gnu/libQt6Core.so.6",
                                   "/lib/x86_64-linux-gnu/libQt6Widgets.so.6", "/lib/x86_64-linux-gnu/libc.so.6",
                                   "/lib/x86_64-linux-gnu/libQt6Gui.so.6"};
        std::string out = "Version: 0.1.0\nProcess: 4242\nSignal: 11 (SIGSEGV)\n\nThread backtrace:\n";
        char line[256];
        while (out.size() < 90000) {
            std::snprintf(line, sizeof line, "%s(+0x%06x)[0x7f%010x]\n", libraries[random() % 5],
                          static_cast<unsigned>(random() % 0xFFFFFF), static_cast<unsigned>(random()));
            out += line;
        }
        out += "\nBinary Images:\n";
        while (out.size() < 112640) {
            std::snprintf(line, sizeof line, "0x7f%08x - 0x7f%08x /lib/x86_64-linux-gnu/lib%u.so\n",
                          static_cast<unsigned>(random()), static_cast<unsigned>(random()),
                          static_cast<unsigned>(random() % 500));
            out += line;
        }
        out.resize(112640);
        return out;
    }();
    return text;
}

std::vector<uint8_t> dictionary() {
    std::vector<uint8_t> d(kDictionarySize);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>("||-||QuenrakCrashReport||61006"[i % 30]);
    return d;
}

void BM_Compress2(benchmark::State& state) {
    const std::string& text = report();
    std::vector<Bytef> out(compressBound(static_cast<uLong>(text.size())));
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(length);
    }
}

void BM_PackCrashEvent(benchmark::State& state) {
    const std::string& text = report();
    const auto dict = dictionary();
    const std::string header = sessionHeader(DeviceSnapshot{}, SenderConfiguration{.appkey = "12345678"});
    for (auto _ : state) {
        const std::string arg1 = CrashReportService::packLog(text);
        const std::string trace = traceLine("QuenrakCrashReport", 61006, arg1, {}, {}, {}, 1700000000000);
        auto package = packEvent(header, trace, dict);
        if (!package) {
            state.SkipWithError("the report does not pack");
            break;
        }
        benchmark::DoNotOptimize(package->data());
    }
}

BENCHMARK(BM_Compress2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackCrashEvent)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto baseline = reporter.realTime("BM_Compress2");
    const auto packing = reporter.realTime("BM_PackCrashEvent");
    if (baseline && packing) {
        std::printf("packing a 112,640-character crash event: %.1f us, compress2 of the same bytes %.1f us, "
                    "ratio %.2f (goal: at most 1.5)\n",
                    *packing, *baseline, *packing / *baseline);
    }
    benchmark::Shutdown();
    return 0;
}
