// Live lists under change.
//
// 1. Commit-to-delta latency of a 50-row window over 100,000 rows, for 1, 10
//    and 100 changed rows per commit: from the end of the write function (on
//    the write queue; the COMMIT is inside the figure) to the delta's arrival
//    on "main". Baseline: a plain
//    re-query of the same window on a read connection. Each sample is also
//    split at the commit's completion (the COMMIT and the time after it), and
//    each is followed by three bare hops through the same threads the change
//    takes after the commit (write queue -> change queue -> read queue ->
//    "main"): what waking those threads costs on this machine at that moment.
// 2. The filter-sort proxy following 1 to 100 changed rows of a 10,000-row
//    source incrementally. Baseline: a full reindex.
//
// Each figure is printed with its ratio to the baseline of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <unistd.h>

#include "acd/filter_sort_proxy_model.h"
#include "acd/filter_sort_sql_model.h"
#include "acd/list_model_accessor.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "platform/linux/main_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5))];
}

class ItemRow : public acd::IACDKV {
public:
    ItemRow(int64_t rid, int64_t folder, int64_t sendDate, std::string subject)
        : rid_(rid), folder_(folder), sendDate_(sendDate), subject_(std::move(subject)) {}
    static const std::string& tableName() {
        static const std::string name = "Item";
        return name;
    }
    static std::shared_ptr<ItemRow> objectFromQuery(const std::shared_ptr<gem::SQLQuery>& q, int base, bool) {
        const auto at = [base](int i) { return static_cast<uint16_t>(base + i); };
        return std::make_shared<ItemRow>(q->int64ValueAtIndex(at(0)), q->int64ValueAtIndex(at(1)),
                                         q->int64ValueAtIndex(at(2)), q->stringValueAtIndex(at(3)));
    }
    int64_t rid() const { return rid_; }
    acd::ACDVariant valueForKey(const std::string& key) const override {
        if (key == "rid") return acd::ACDVariant(rid_);
        if (key == "folder") return acd::ACDVariant(folder_);
        if (key == "sendDate") return acd::ACDVariant(sendDate_);
        if (key == "subject") return acd::ACDVariant(subject_);
        return acd::ACDVariant();
    }
    std::string className() const override { return "Item"; }

private:
    int64_t rid_;
    int64_t folder_;
    int64_t sendDate_;
    std::string subject_;
};

using ItemModel = acd::FilterSortSQLModel<ItemRow, ItemRow>;

const char* kWindowSQL = "SELECT rowid, * FROM Item WHERE (folder = ?) ORDER BY sendDate DESC, rid LIMIT 50";

class DeltaCounter : public acd::ModelDelegate {
public:
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta&) override { arrived = Clock::now(); ++count; }
    Clock::time_point arrived;
    int count = 0;
};

// One database of 100,000 rows and one live window over it, for the run.
struct LiveWindow {
    std::string folder;
    std::shared_ptr<gem::Context> context = std::make_shared<gem::Context>();
    std::shared_ptr<ItemModel> model = std::make_shared<ItemModel>();
    std::shared_ptr<DeltaCounter> deltas = std::make_shared<DeltaCounter>();
    int64_t stamp = 0;

    LiveWindow() {
        folder = (std::filesystem::temp_directory_path() / ("quenrak-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        context->setName("bench");
        context->setDBPath(folder + "/items.sqlite", nullptr);
        context->executeReadWriteAndWaitInTransaction([](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&) {
            c->query("CREATE TABLE Item (rid INTEGER PRIMARY KEY AUTOINCREMENT, folder INTEGER, sendDate INTEGER, "
                     "subject TEXT)")
                ->execute();
            c->query("CREATE INDEX Item_folder_date ON Item (folder, sendDate)")->execute();
            auto q = c->query("INSERT INTO Item (rid, folder, sendDate, subject) VALUES (?, ?, ?, ?)");
            for (int64_t rid = 1; rid <= 100000; ++rid) {
                q->reset();
                q->bind(rid);
                q->bind(int64_t{1});
                q->bind(rid * 10);
                q->bind(std::string("subject"));
                q->execute();
            }
        });
        model->addDelegate(deltas);
        model->setup(context, "folder = ?", "sendDate:0", "", 50,
                     [](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(int64_t{1}); }, nullptr, true, nullptr,
                     acd::ACDVariant(), true);
        settle();
    }
    ~LiveWindow() {
        model.reset();
        context.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void settle() {
        auto loop = zorvel::platform::MainLoop::instance();
        auto queue = model->engine()->readConnection()->queue();
        for (int idle = 0; idle < 2;) {
            context->database()->changeQueue()->DispatchSync([] {});
            queue->DispatchSync([] {});
            idle = loop->runUntilIdle() == 0 ? idle + 1 : 0;
        }
    }

    // One commit's sample. The write function stamps the end of its work
    // into a record it shares, so a job that runs late writes into memory
    // that is still there, and the stamp comes before the commit and its
    // delta in every run. The completion stamps the same record; it is
    // called after the changes are handed on, so a delta can reach "main"
    // before it: the split at the completion is only a guide (the time
    // after it is then taken as 0 and counted as early).
    struct Sample {
        double ms = 0;
        double commit_ms = 0;  // end of the write function to the completion
        double after_ms = 0;   // the completion to the delta on "main"
        bool early = false;    // the delta came before the completion
        bool lost = false;
    };

    // Commits one transaction changing `k` rows (those shown first, then rows
    // past the window) and waits for its delta and for the job to finish.
    Sample commitAndWait(int k) {
        std::vector<int64_t> rids;
        for (uint32_t r = 0; r < model->numberOfObjects() && static_cast<int>(rids.size()) < k; ++r) {
            rids.push_back(model->objectAtACDIP(r).valueForKey("rid").longLongValue());
        }
        for (int64_t rid = 1; static_cast<int>(rids.size()) < k; ++rid) rids.push_back(rid);
        std::string subject = "s";
        subject += std::to_string(++stamp);
        struct Written {
            std::atomic<bool> stamped{false};
            Clock::time_point at;  // written before `stamped`, read after it
            std::atomic<bool> completed{false};
            Clock::time_point completedAt;  // written before `completed`, read after it
        };
        auto written = std::make_shared<Written>();
        const int before = deltas->count;
        context->executeWrite(
            [rids = std::move(rids), subject, written](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&,
                                                       gem::TransactionCompletion&) {
                auto q = c->query("UPDATE Item SET subject = ? WHERE rid = ?");
                for (int64_t rid : rids) {
                    q->reset();
                    q->bind(subject);
                    q->bind(rid);
                    q->execute();
                }
                written->at = Clock::now();
                written->stamped.store(true, std::memory_order_release);
            },
            [written](const gem::TransactionResult&) {
                written->completedAt = Clock::now();
                written->completed.store(true, std::memory_order_release);
            });
        Sample sample;
        auto loop = zorvel::platform::MainLoop::instance();
        sample.lost = !loop->runUntil([&] { return deltas->count > before; }, std::chrono::seconds(10));
        // The first delta after the commit is the one timed; settling may
        // deliver more.
        const Clock::time_point arrived = deltas->arrived;
        // A waiting write job queued behind the commit returns once it has run.
        context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
        settle();
        if (!written->stamped.load(std::memory_order_acquire)) sample.lost = true;
        if (!written->completed.load(std::memory_order_acquire)) sample.lost = true;
        if (sample.lost) return sample;
        const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        sample.ms = ms(arrived - written->at);
        sample.commit_ms = ms(written->completedAt - written->at);
        sample.early = arrived < written->completedAt;
        sample.after_ms = sample.early ? 0 : ms(arrived - written->completedAt);
        return sample;
    }

    // Three bare hops from the write queue through the change queue and the
    // list's read queue to "main", the threads a change passes after its
    // commit, each woken from sleep as after a commit. Returns their time in
    // ms, or a negative value when they did not come back within 10 s.
    double bareHops() {
        struct Hops {
            std::atomic<bool> done{false};
            Clock::time_point start;  // written on the write queue, read on "main" after `done`
            Clock::time_point end;
        };
        auto hops = std::make_shared<Hops>();
        auto change = context->database()->changeQueue();
        auto read = model->engine()->readConnection()->queue();
        auto main = model->engine()->deliveryThread();
        // Long enough for every queue to have gone back to sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        context->database()->writeQueue()->DispatchAsync([hops, change, read, main] {
            hops->start = Clock::now();
            change->DispatchAsync([hops, read, main] {
                read->DispatchAsync([hops, main] {
                    main->DispatchAsync([hops] {
                        hops->end = Clock::now();
                        hops->done.store(true, std::memory_order_release);
                    });
                });
            });
        });
        auto loop = zorvel::platform::MainLoop::instance();
        if (!loop->runUntil([&] { return hops->done.load(std::memory_order_acquire); }, std::chrono::seconds(10))) {
            return -1;
        }
        return std::chrono::duration<double, std::milli>(hops->end - hops->start).count();
    }
};

LiveWindow& liveWindow() {
    static LiveWindow window;
    return window;
}

double g_requery_p50 = 0;
double g_requery_p99 = 0;
struct CommitFigures {
    double p99 = 0;
    double commit_p99 = 0;
    double after_p99 = 0;
    double hops_p99 = 0;
    int early = 0;
};
std::map<int64_t, CommitFigures> g_commit;  // by rows changed a commit

void BM_WindowRequery(benchmark::State& state) {
    LiveWindow& w = liveWindow();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        size_t rows = 0;
        w.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = c->query(kWindowSQL);
            q->bind(int64_t{1});
            while (q->next()) {
                benchmark::DoNotOptimize(ItemRow::objectFromQuery(q, 1, false));
                ++rows;
            }
        });
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
        benchmark::DoNotOptimize(rows);
    }
    g_requery_p50 = percentile(ms, 0.5);
    g_requery_p99 = percentile(ms, 0.99);
    state.counters["p50_ms"] = g_requery_p50;
    state.counters["p99_ms"] = g_requery_p99;
}
BENCHMARK(BM_WindowRequery)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_CommitToDelta(benchmark::State& state) {
    LiveWindow& w = liveWindow();
    std::vector<double> ms;
    std::vector<double> commit_ms;
    std::vector<double> after_ms;
    std::vector<double> hops_ms;
    int lost = 0;
    int early = 0;
    for (auto _ : state) {
        const LiveWindow::Sample sample = w.commitAndWait(static_cast<int>(state.range(0)));
        const double hops = w.bareHops();
        if (sample.lost || hops < 0) {
            ++lost;
            state.SetIterationTime(0);
            continue;
        }
        ms.push_back(sample.ms);
        commit_ms.push_back(sample.commit_ms);
        after_ms.push_back(sample.after_ms);
        hops_ms.push_back(hops);
        if (sample.early) ++early;
        state.SetIterationTime(sample.ms / 1000);
    }
    if (lost > 0) state.SkipWithError("a commit's delta or completion, or the bare hops, did not come within 10 s");
    const double p50 = percentile(ms, 0.5);
    const double p99 = percentile(ms, 0.99);
    g_commit[state.range(0)] = CommitFigures{p99, percentile(commit_ms, 0.99), percentile(after_ms, 0.99),
                                             percentile(hops_ms, 0.99), early};
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["commit_p50_ms"] = percentile(commit_ms, 0.5);
    state.counters["after_p50_ms"] = percentile(after_ms, 0.5);
    state.counters["hops_p50_ms"] = percentile(hops_ms, 0.5);
    if (g_requery_p50 > 0) {
        state.counters["p50_vs_requery"] = p50 / g_requery_p50;
        state.counters["p99_vs_requery"] = p99 / g_requery_p99;
    }
}
BENCHMARK(BM_CommitToDelta)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// --- the filter-sort proxy ---------------------------------------------------

class Row : public acd::IACDKV {
public:
    Row(int id, int group, int sort) : id_(id), group_(group), sort_(sort) {}
    acd::ACDVariant valueForKey(const std::string& key) const override {
        if (key == "g") return acd::ACDVariant(int32_t{group_});
        if (key == "a") return acd::ACDVariant(int32_t{sort_});
        return acd::ACDVariant(int32_t{id_});
    }
    std::string className() const override { return "Row"; }

private:
    int id_;
    int group_;
    int sort_;
};

acd::ACDVariant makeRow(int id, std::mt19937& random) {
    return acd::ACDVariant(std::static_pointer_cast<acd::IACDKV>(
        std::make_shared<Row>(id, static_cast<int>(random() % 20), static_cast<int>(random() % 100000))));
}

struct ProxyFixture {
    std::shared_ptr<acd::ListModelAccessor> source = std::make_shared<acd::ListModelAccessor>();
    std::shared_ptr<acd::FilterSortProxyModel> proxy;
    std::mt19937 random{3};

    ProxyFixture() {
        for (int i = 0; i < 10000; ++i) source->mutableObjects().push_back(makeRow(i, random));
        proxy = acd::FilterSortProxyModel::create(source);
        proxy->setSortTerms("a:0");
        proxy->setGroupKey("g");
        proxy->reindex();
    }
};

void BM_ProxyFullReindex(benchmark::State& state) {
    ProxyFixture f;
    for (auto _ : state) f.proxy->reindex();
    state.counters["rows"] = 10000;
}
BENCHMARK(BM_ProxyFullReindex)->Unit(benchmark::kMicrosecond);

void BM_ProxyIncremental(benchmark::State& state) {
    ProxyFixture f;
    const int k = static_cast<int>(state.range(0));
    int next_id = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        std::set<uint32_t> rows;
        while (static_cast<int>(rows.size()) < k) rows.insert(f.random() % 10000);
        IndexPathDelta delta;
        std::vector<acd::ACDVariant> items;
        for (uint32_t r : rows) {
            delta.updated.push_back(makeACDIP(0, r));
            items.push_back(makeRow(next_id++, f.random));
        }
        state.ResumeTiming();
        f.source->applyChange(delta, items, {});
    }
    state.counters["changed"] = k;
}
BENCHMARK(BM_ProxyIncremental)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

// Prints every figure next to its baseline from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const double per_iteration = run.GetAdjustedRealTime();
            if (name.rfind("BM_ProxyFullReindex", 0) == 0) reindex_ = per_iteration;
            std::vector<Run> adjusted{run};
            if (name.rfind("BM_ProxyIncremental", 0) == 0 && reindex_ > 0) {
                adjusted[0].counters["vs_reindex"] = per_iteration / reindex_;
            }
            ConsoleReporter::ReportRuns(adjusted);
        }
    }

private:
    double reindex_ = 0;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!g_commit.empty()) {
        std::printf("\ncommit to delta on main, p99 (goal: under 1 ms); "
                    "baseline: re-query of the window, p99 %.3f ms\n",
                    g_requery_p99);
        for (const auto& [rows, f] : g_commit) {
            std::printf("  %3lld rows a commit: %.3f ms (%.2f of the re-query)\n", static_cast<long long>(rows), f.p99,
                        g_requery_p99 > 0 ? f.p99 / g_requery_p99 : 0.0);
        }
        std::printf("split at the commit's completion, p99: the COMMIT / after it (deltas before the completion); "
                    "three bare hops through the same threads\n");
        for (const auto& [rows, f] : g_commit) {
            std::printf("  %3lld rows a commit: %.3f / %.3f ms (%d early); hops %.3f ms\n", static_cast<long long>(rows),
                        f.commit_p99, f.after_p99, f.early, f.hops_p99);
        }
    }
    benchmark::Shutdown();
    return 0;
}
