#pragma once
// A console reporter that also keeps what each run measured, by benchmark
// name, so that a program can print its figures against the baseline it
// measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenrak::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Runs are found by their whole name ("BM_X/min_time:2.000") or by
    // their function's name alone ("BM_X").
    enum class Key { WholeName, FunctionName };
    explicit RecordingReporter(Key key = Key::WholeName) : key_(key) {}

    // Single runs only: aggregates of repetitions are printed, not kept.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = key_ == Key::WholeName ? run.benchmark_name() : run.run_name.function_name;
            realTimes_[name] = run.GetAdjustedRealTime();
            cpuTimes_[name] = run.GetAdjustedCPUTime();
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end()) rates_[name] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Real and CPU time per iteration in the run's time unit, and the
    // "items_per_second" counter; nothing when that run did not take place.
    std::optional<double> realTime(const std::string& name) const { return find(realTimes_, name); }
    std::optional<double> cpuTime(const std::string& name) const { return find(cpuTimes_, name); }
    std::optional<double> rate(const std::string& name) const { return find(rates_, name); }

    // measured / baseline by real time, or nothing unless both ran and the
    // baseline took time.
    std::optional<double> realTimeRatio(const std::string& measured, const std::string& baseline) const {
        const auto a = realTime(measured);
        const auto b = realTime(baseline);
        if (!a || !b || *b <= 0) return std::nullopt;
        return *a / *b;
    }

    // Prints "<what> (real time): <ratio>" and " (goal: <goal>)" when a goal
    // is given, after an empty line; nothing unless both runs took place.
    void printRealTimeRatio(const std::string& measured, const std::string& baseline, const char* what,
                            const char* goal = nullptr) const {
        const auto ratio = realTimeRatio(measured, baseline);
        if (!ratio) return;
        std::printf("\n%s (real time): %.3f", what, *ratio);
        if (goal) std::printf(" (goal: %s)", goal);
        std::printf("\n");
    }

private:
    static std::optional<double> find(const std::map<std::string, double>& figures, const std::string& name) {
        const auto it = figures.find(name);
        if (it == figures.end()) return std::nullopt;
        return it->second;
    }

    Key key_;
    std::map<std::string, double> realTimes_;
    std::map<std::string, double> cpuTimes_;
    std::map<std::string, double> rates_;
};

// Initialises the benchmark library with the repetitions of different
// benchmarks taking turns (a flag the command line may still override), so
// that a figure and its baseline see the same moments of a busy machine.
// With `repetitions` above zero, each benchmark also runs that many times
// by default (for `MedianReporter`).
inline void initializeInterleaved(int argc, char** argv, int repetitions = 0) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    static std::string repeat;
    if (repetitions > 0) {
        repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
        args.insert(args.begin() + 1, repeat.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

// Keeps every repetition's real time by function name, so that the medians
// of interleaved repetitions can be compared.
class MedianReporter final : public RecordingReporter {
public:
    MedianReporter() : RecordingReporter(Key::FunctionName) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A run that failed measured nothing.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
        RecordingReporter::ReportRuns(runs);
    }
    double median(const std::string& name) const {
        auto found = times_.find(name);
        if (found == times_.end() || found->second.empty()) return 0;
        auto values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    // The medians are in the runs' time unit, named by `unit`; a null goal
    // prints none.
    void printMedianRatio(const std::string& measured, const std::string& baseline, const char* what,
                          const char* goal, const char* unit = "ns") const {
        const double a = median(measured);
        const double b = median(baseline);
        if (a <= 0 || b <= 0) return;
        const bool nanoseconds = std::string(unit) == "ns";
        std::printf(nanoseconds ? "\n%s (median real time): %.0f %s / %.0f %s = %.3f"
                                : "\n%s (median real time): %.3f %s / %.3f %s = %.3f",
                    what, a, unit, b, unit, a / b);
        if (goal) std::printf(" (goal: %s)", goal);
        std::printf("\n");
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace quenrak::bench
