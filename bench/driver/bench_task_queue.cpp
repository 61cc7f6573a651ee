// Task queue throughput and the responsiveness of "main" while a queue
// drains.
//
// Throughput: N simple tasks are added behind five tasks that hold every
// running slot (adding), then the five are released and the queue drains on
// the headless main loop (draining). Measured for 1,000, 10,000 and 100,000 tasks,
// next to a baseline of the same number of bare posts to "main"; the time per
// task must not grow with N. The figures are medians of repetitions that take
// turns at random, so that each size sees the same moments of a busy machine.
//
// Responsiveness: a 1 ms heartbeat timer runs on "main" while 10,000 tasks
// drain; the longest gap between beats is printed next to the longest gap
// while "main" is idle.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/am_task_queue.h"
#include "driver/task/am_x_task.h"
#include "platform/linux/main_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<zorvel::platform::MainLoop> loop() { return zorvel::platform::MainLoop::instance(); }

// A queue whose five running slots are taken by tasks that do not report,
// so that simple tasks added to it wait; `drain` releases the five and the
// queue runs dry.
struct HeldQueue {
    HeldQueue() {
        for (int i = 0; i < queue->maxConcurrentCount; ++i) {
            auto gate = std::make_shared<wan::AMXTask>();
            gate->processFunction = [] {};
            gates.push_back(gate);
            queue->addTask(gate);
        }
    }
    static std::vector<wan::AMTaskPtr> makeTasks(int count, int& done) {
        std::vector<wan::AMTaskPtr> tasks;
        tasks.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto task = std::make_shared<wan::AMSimpleAsyncTask>();
            task->successCallback = [&done] { ++done; };
            tasks.push_back(task);
        }
        return tasks;
    }
    void add(const std::vector<wan::AMTaskPtr>& tasks) {
        for (const auto& task : tasks) queue->addTask(task);
    }
    void drain() {
        for (auto& gate : gates) gate->complete(nullptr);
        loop()->runUntilIdle();
    }

    std::shared_ptr<wan::AMTaskQueue> queue = std::make_shared<wan::AMTaskQueue>("bench_queue", nullptr);
    std::vector<std::shared_ptr<wan::AMXTask>> gates;
};

// Adding N tasks behind busy slots: wrapping their callbacks and queueing
// them. A caller makes a task and adds it; so the tasks are made in small
// batches just before they are added, outside the timing, rather than all
// N first (that left most of them out of the cache by the time they were
// added, a cost of the benchmark's order that grew with N).
constexpr int kBatch = 256;

void BM_QueueAdd(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int done = 0;
        auto held = std::make_unique<HeldQueue>();
        Clock::duration adding{};
        for (int added = 0; added < count; added += kBatch) {
            const auto tasks = HeldQueue::makeTasks(std::min(kBatch, count - added), done);
            const auto start = Clock::now();
            held->add(tasks);
            adding += Clock::now() - start;
        }
        state.SetIterationTime(std::chrono::duration<double>(adding).count());
        held->drain();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueueAdd)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(0.1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Draining N waiting tasks: starting each, its report, and taking it off.
void BM_QueueDrain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        int done = 0;
        auto held = std::make_unique<HeldQueue>();
        auto tasks = HeldQueue::makeTasks(count, done);
        held->add(tasks);
        tasks.clear();
        state.ResumeTiming();
        held->drain();
        state.PauseTiming();
        if (done != count) {
            state.SkipWithError("not every task succeeded");
            break;
        }
        held.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueueDrain)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(0.1)->Unit(benchmark::kMillisecond);

// Baseline: the same number of bare posts to "main", run by the same loop.
void BM_BarePosts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < count; ++i) main->DispatchAsync([&done] { ++done; });
        loop()->runUntilIdle();
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BarePosts)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(0.1)->Unit(benchmark::kMillisecond);

// The longest gap between 1 ms heartbeats on "main" while `work` runs there
// (posted once the heartbeat is going), over `window` of real time.
double longestHeartbeatGapMs(const std::function<void()>& work, std::chrono::milliseconds window) {
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer;
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    Clock::time_point last{};
    Clock::duration longest{};
    const int32_t id = timer->CreateTimer(0.001, true, [&] {
        const auto now = Clock::now();
        if (last != Clock::time_point{}) longest = std::max(longest, now - last);
        last = now;
    });
    loop()->runFor(std::chrono::milliseconds(20));  // the beat settles
    longest = {};
    if (work) main->DispatchAsync(work);
    loop()->runFor(window);
    timer->InvalidateTimer(id);
    return std::chrono::duration<double, std::milli>(longest).count();
}

void BM_HeartbeatGapWhileDraining(benchmark::State& state) {
    double drainingGap = 0, idleGap = 0;
    for (auto _ : state) {
        // The tasks are queued before the beat starts; only the drain runs
        // while it beats.
        int done = 0;
        HeldQueue held;
        held.add(HeldQueue::makeTasks(10000, done));
        drainingGap = std::max(drainingGap, longestHeartbeatGapMs([&held] { held.drain(); },
                                                                  std::chrono::milliseconds(300)));
        idleGap = std::max(idleGap, longestHeartbeatGapMs(nullptr, std::chrono::milliseconds(300)));
    }
    state.counters["gap_draining_ms"] = drainingGap;
    state.counters["gap_idle_ms"] = idleGap;
}
BENCHMARK(BM_HeartbeatGapWhileDraining)->Iterations(3)->Repetitions(1)->Unit(benchmark::kMillisecond);

// Keeps the per-task time of every repetition to print the ratios of their
// medians at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.iterations == 0 || run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // "BM_x/<count>", without the time settings that follow.
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            perItemNs[name].push_back(run.GetAdjustedRealTime() * 1e6 /  // reported in ms
                                      static_cast<double>(itemsOf(name)));
        }
    }
    // The median per-task time of a run's repetitions; 0 when it did not run.
    double median(const std::string& name) const {
        const auto found = perItemNs.find(name);
        if (found == perItemNs.end() || found->second.empty()) return 0;
        auto values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    // The task count of "BM_x/<count>"; 1 for other names.
    static int64_t itemsOf(const std::string& name) {
        const auto slash = name.rfind('/');
        if (slash == std::string::npos || slash + 1 == name.size()) return 1;
        int64_t count = 0;
        for (size_t i = slash + 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 1;
            count = count * 10 + (name[i] - '0');
        }
        return count;
    }
    std::map<std::string, std::vector<double>> perItemNs;
};

}  // namespace

int main(int argc, char** argv) {
    // The allocator keeps what it was given. By default it hands the top of
    // the heap back to the system when a run frees its tasks, and how much it
    // keeps depends on what ran before; so the runs of 1,000 and 10,000
    // tasks reused memory the last run had warmed while the run of 100,000
    // took fresh pages, and paid a page fault for every few tasks it added
    // (the bare posts drifted the same way). With the top kept, every size
    // measures a heap that is already as large as it needs, as a program
    // does once it has held that many tasks. The heap grows to that size
    // once, here, rather than in the first run of whichever size comes first.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    {
        int done = 0;
        HeldQueue held;
        held.add(HeldQueue::makeTasks(100000, done));
        held.drain();
    }
    // Defaults that the command line may override (later flags win).
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=9"),
                            const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto get = [&](const std::string& name) { return reporter.median(name); };
    const int counts[] = {1000, 10000, 100000};
    for (const char* phase : {"BM_QueueAdd", "BM_QueueDrain", "BM_BarePosts"}) {
        const double first = get(std::string(phase) + "/1000");
        if (first <= 0) continue;
        std::printf("%s%s, medians: %.0f ns/task at 1,000", phase, std::string(phase) == "BM_BarePosts" ? " (baseline)" : "",
                    first);
        for (int count : counts) {
            if (count == 1000) continue;
            const double per = get(std::string(phase) + "/" + std::to_string(count));
            const double bare = get("BM_BarePosts/" + std::to_string(count));
            if (per <= 0) continue;
            std::printf("; at %d: %.0f ns/task (/1k %.2f", count, per, per / first);
            if (bare > 0 && std::string(phase) != "BM_BarePosts") std::printf(", %.1fx the bare post", per / bare);
            std::printf(")");
        }
        std::printf("%s\n", std::string(phase) == "BM_QueueAdd" ? " (goal: /1k at most 1.1)" : "");
    }
    benchmark::Shutdown();
    return 0;
}
