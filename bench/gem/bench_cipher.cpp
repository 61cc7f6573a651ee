// Encrypted against plain databases on the same VFS, measured in one run:
// bulk insert, single-row commits, 500-row window queries and a mixed sync
// round of all three. After the
// benchmarks, each encrypted figure is printed as a ratio to its plain one.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gem/cipher/page_cipher.h"
#include "bench/support/bench_database.h"

namespace {

const std::string kKey = "benchmark key 16";

std::string benchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-cipher";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

sqlite3* openDb(const std::string& path, bool keyed, bool mapped = true) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (keyed) gem::sqlite3_key(db, kKey.data(), static_cast<int>(kKey.size()));
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, mapped ? "PRAGMA mmap_size=268435456;" : "PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
    return db;
}

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS mail(rid INTEGER PRIMARY KEY, folder INTEGER, sendDate INTEGER, subject TEXT, "
    "sender TEXT, preview TEXT, flags INTEGER, body BLOB);"
    "CREATE INDEX IF NOT EXISTS mail_sendDate_idx ON mail(sendDate);";

// A list window: the 500 newest rows before a date.
const char* kWindow =
    "SELECT rid, subject, sender, preview, sendDate FROM mail WHERE sendDate < ? ORDER BY sendDate DESC, rid LIMIT 500";

// Dates are scattered through the file, or, with `inDateOrder`, stored as a
// sync stores mails: in date order (a little out of order within a batch),
// so that the newest mails sit together in the file.
void insertRows(sqlite3* db, int first, int count, bool inDateOrder = false) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO mail VALUES(?, ?, ?, ?, ?, ?, ?, randomblob(200))", -1, &stmt, nullptr);
    for (int i = first; i < first + count; ++i) {
        sqlite3_bind_int(stmt, 1, i);
        sqlite3_bind_int(stmt, 2, i % 7);
        sqlite3_bind_int64(stmt, 3,
                           inDateOrder ? 1700000000LL + i * 60LL + (i * 7919LL) % 600
                                       : 1700000000LL + (i * 7919LL) % 100000);
        const std::string subject = "Subject line of message " + std::to_string(i);
        sqlite3_bind_text(stmt, 4, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 5, "someone@example.com", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 6, "A short preview of the message body, as the list shows it.", -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 7, i & 3);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

void BM_BulkInsert10k(benchmark::State& state) {
    const bool keyed = state.range(0) != 0;
    const std::string path = benchDir() + (keyed ? "/bulk-enc.db" : "/bulk-plain.db");
    for (auto _ : state) {
        state.PauseTiming();
        quenrak::bench::removeDatabaseFiles(path);
        sqlite3* db = openDb(path, keyed);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        insertRows(db, 1, 10000);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

void BM_SingleRowCommit(benchmark::State& state) {
    const bool keyed = state.range(0) != 0;
    const std::string path = benchDir() + (keyed ? "/single-enc.db" : "/single-plain.db");
    quenrak::bench::removeDatabaseFiles(path);
    sqlite3* db = openDb(path, keyed);
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    int next = 1;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        insertRows(db, next++, 1);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// A list window: 500 rows of one folder by date, over 100,000 rows, on a
// connection that stays open as the pooled read connections do.
// Argument 0: plain file read through the memory map (as the connections
// open plain files); 1: encrypted (never memory-mapped); 2: the plain file
// without the memory map, which isolates the cost of the cipher itself.
void windowQuery(benchmark::State& state, const char* cache_pragma) {
    const bool keyed = state.range(0) == 1;
    const bool mapped = state.range(0) == 0;
    const std::string path = benchDir() + (keyed ? "/window-enc.db" : "/window-plain.db");
    if (!std::filesystem::exists(path)) {
        sqlite3* db = openDb(path, keyed);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        insertRows(db, 1, 100000);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3* db = openDb(path, keyed, mapped);
    sqlite3_exec(db, cache_pragma, nullptr, nullptr, nullptr);
    // Every table and index page read once before timing, so that a cache
    // large enough for them starts warm whatever the number of iterations.
    sqlite3_exec(db,
                 "SELECT sum(length(subject)) FROM mail; "
                 "SELECT count(*) FROM mail INDEXED BY mail_sendDate_idx WHERE sendDate > 0;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       kWindow,
                       -1, &stmt, nullptr);
    int round = 0;
    std::int64_t seen = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, 1700000000LL + 20000 + (round++ * 3571) % 80000);
        while (sqlite3_step(stmt) == SQLITE_ROW) seen += sqlite3_column_int64(stmt, 0);
        sqlite3_reset(stmt);
    }
    benchmark::DoNotOptimize(seen);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// SQLite's default page cache (2 MB) is smaller than the pages a window
// touches, so pages are read again on every query: from the memory map for
// plain files, decrypted for encrypted ones.
void BM_WindowQuery500of100k(benchmark::State& state) { windowQuery(state, "PRAGMA cache_size=-2000"); }

// A page cache (64 MB) that holds the working set.
void BM_WindowQueryLargeCache(benchmark::State& state) { windowQuery(state, "PRAGMA cache_size=-65536"); }

// The same window on a fresh connection each time: every page is read and
// decrypted from the file (the operating system's cache holds the file).
void BM_WindowQueryColdCache(benchmark::State& state) {
    const bool keyed = state.range(0) != 0;
    const std::string path = benchDir() + (keyed ? "/window-enc.db" : "/window-plain.db");
    int round = 0;
    for (auto _ : state) {
        sqlite3* db = openDb(path, keyed);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           kWindow,
                           -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, 1700000000LL + 20000 + (round++ * 3571) % 80000);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
}

// What a client does in a sync round, on one connection with the page cache
// SQLite gives the pooled connections: a batch of 200 new mails in one
// transaction, 20 flag changes each committed on its own, the list's first
// window of 500 rows read again 8 times (as the list refreshes) and 2
// windows further down (as the user scrolls), over 50,000 mails and more.
// Arguments as for the window query.
void BM_MixedSession(benchmark::State& state) {
    const bool keyed = state.range(0) == 1;
    const bool mapped = state.range(0) == 0;
    const std::string path = benchDir() + "/mixed-" + std::to_string(state.range(0)) + ".db";
    quenrak::bench::removeDatabaseFiles(path);
    sqlite3* db = openDb(path, keyed, mapped);
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, 1, 50000, true);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* flag = nullptr;
    sqlite3_prepare_v2(db, "UPDATE mail SET flags = flags ^ 1 WHERE rid = ?", -1, &flag, nullptr);
    sqlite3_stmt* window = nullptr;
    sqlite3_prepare_v2(db,
                       kWindow,
                       -1, &window, nullptr);
    int next = 50001;
    int round = 0;
    std::int64_t seen = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        insertRows(db, next, 200, true);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        next += 200;
        for (int i = 0; i < 20; ++i) {
            // Flags of recent mails: the ones a user reads and marks.
            sqlite3_bind_int(flag, 1, next - 1 - (round * 20 + i) * 37 % 2000);
            sqlite3_step(flag);
            sqlite3_reset(flag);
        }
        const std::int64_t newest = 1700000000LL + next * 60LL + 600;
        for (int i = 0; i < 10; ++i) {
            const std::int64_t depth = i < 8 ? 0 : (1 + (round * 2 + i) % 20) * 500 * 60LL;
            sqlite3_bind_int64(window, 1, newest - depth);
            while (sqlite3_step(window) == SQLITE_ROW) seen += sqlite3_column_int64(window, 0);
            sqlite3_reset(window);
        }
        ++round;
    }
    benchmark::DoNotOptimize(seen);
    sqlite3_finalize(flag);
    sqlite3_finalize(window);
    sqlite3_close(db);
}

BENCHMARK(BM_BulkInsert10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleRowCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WindowQuery500of100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WindowQueryLargeCache)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WindowQueryColdCache)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MixedSession)->Arg(0)->Arg(1)->Arg(2)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects real times per benchmark so that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find("/repeats:"));
            name = name.substr(0, name.find("/real_time"));
            times_[name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() {
        // Repeated benchmarks count by their median run.
        std::map<std::string, double> times;
        for (auto& [name, runs] : times_) {
            std::sort(runs.begin(), runs.end());
            times[name] = runs[runs.size() / 2];
        }
        std::printf("\nencrypted / plain (real time):\n");
        for (const auto& [name, plain] : times) {
            const auto slash = name.rfind("/0");
            if (slash == std::string::npos || slash + 2 != name.size()) continue;
            const std::string base = name.substr(0, slash);
            auto enc = times.find(base + "/1");
            if (enc == times.end() || plain <= 0) continue;
            std::printf("  %-28s %.3f\n", base.c_str(), enc->second / plain);
        }
        std::printf("\nencrypted / plain without the memory map (the cipher's own cost):\n");
        for (const auto& [name, unmapped] : times) {
            const auto slash = name.rfind("/2");
            if (slash == std::string::npos || slash + 2 != name.size()) continue;
            const std::string base = name.substr(0, slash);
            auto enc = times.find(base + "/1");
            if (enc == times.end() || unmapped <= 0) continue;
            std::printf("  %-28s %.3f\n", base.c_str(), enc->second / unmapped);
        }
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    gem::registerPageCipher();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
