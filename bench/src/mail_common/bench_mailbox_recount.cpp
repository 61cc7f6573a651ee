// The mailbox data source's recount of an account's two unread numbers over
// 100,000 Mail rows (in the inbox, drafts, sent, trash, spam and a user
// folder; a third of them unread, half of those after the last visit), run
// in one write job as the data source runs it — the account row read, the
// folders of the four types that never count as arrived looked up, six
// counts, the row written back — next to the same six COUNT statements
// prepared directly on the same database in a write job of their own, in
// the same run. The counts of both sides are printed with the figures, and
// the ratio of the two times after them (goal: at most 1.2).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "account.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "gem/context.h"
#include "mail.h"
#include "src/mail_common/mailbox/mailbox_data_source.h"

namespace {

constexpr int kMails = 100000;
constexpr int64_t kFirstSendDate = 1700000000;
constexpr int64_t kLastVisit = kFirstSendDate + kMails / 2;
const char* const kAccount = "bench@example.com";
// The rids of the drafts, sent, trash and spam folders (the inbox is 1, the
// user folder 6).
constexpr int64_t kNotArrivingRids[] = {2, 3, 4, 5};

std::string benchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-mailbox";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The account's row, its folders and the mails, written once.
std::shared_ptr<gem::Context> database() {
    static const std::shared_ptr<gem::Context> context = [] {
        auto ctx = quenrak::bench::freshMailCommonDatabase(
            benchDir() + "/mailbox.sqlite", kAccount,
            [](const auto& c) {
                wan::Account::registerClass(c);
                wan::Mail::registerClass(c);
            },
            [](const auto& c, const auto& connection) {
                wan::Account::setupTable(c, connection);
                wan::Mail::setupTable(c, connection);
            });
        ctx->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3* db = c->handle();
            exec(db,
                 "INSERT INTO Folder (rid, folderID, type, name) VALUES (1, '2', 0, 'Inbox'), (2, '3', 3, 'Drafts'), "
                 "(3, '4', 4, 'Sent'), (4, '5', 5, 'Trash'), (5, '6', 6, 'Spam'), (6, '20', 8, 'Work')");
            const std::string account = std::string("INSERT INTO Account (rid, email, lastVisitedDate, unreadCount, "
                                                    "unreadCountSinceLastVisit) VALUES (1, '") +
                                        kAccount + "', " + std::to_string(kLastVisit) + ", 0, 0)";
            exec(db, account.c_str());
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO Mail (rid, folderRID, isRead, sendDate) VALUES (?, ?, ?, ?)", -1,
                               &insert, nullptr);
            // 4 in 10 mails in the inbox, 1 in 10 in each of the four others,
            // 2 in 10 in the user folder.
            static const int64_t folderOf[10] = {1, 1, 1, 1, 2, 3, 4, 5, 6, 6};
            for (int i = 0; i < kMails; ++i) {
                sqlite3_reset(insert);
                sqlite3_bind_int64(insert, 1, i + 1);
                sqlite3_bind_int64(insert, 2, folderOf[i % 10]);
                sqlite3_bind_int(insert, 3, i % 3 == 0 ? 0 : 1);
                sqlite3_bind_int64(insert, 4, kFirstSendDate + i);
                sqlite3_step(insert);
            }
            sqlite3_finalize(insert);
            // The rows written go into the database file before any timing,
            // so that neither side's reads depend on when a checkpoint
            // (which only the data source's commits could set off) moves
            // them out of the log.
            exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        });
        return ctx;
    }();
    return context;
}

int64_t countOf(sqlite3* db, const char* sql, std::initializer_list<int64_t> parameters) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    int index = 1;
    for (int64_t value : parameters) sqlite3_bind_int64(stmt, index++, value);
    const int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return n;
}

void BM_Recount_DataSource(benchmark::State& state) {
    auto context = database();
    for (auto _ : state) {
        context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            benchmark::DoNotOptimize(wan::MailboxDataSource::Recount(kAccount, c));
        });
    }
    state.counters["unread"] = static_cast<double>(
        quenrak::bench::firstValueOf(context, "SELECT unreadCount FROM Account WHERE rid = 1"));
    state.counters["since_visit"] = static_cast<double>(
        quenrak::bench::firstValueOf(context, "SELECT unreadCountSinceLastVisit FROM Account WHERE rid = 1"));
}
BENCHMARK(BM_Recount_DataSource)->Unit(benchmark::kMillisecond)->MinTime(0.1)->UseRealTime();

void BM_Recount_SixCounts(benchmark::State& state) {
    auto context = database();
    int64_t unread = 0;
    int64_t since = 0;
    for (auto _ : state) {
        context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3* db = c->handle();
            since = countOf(db, "SELECT COUNT(*) FROM Mail WHERE sendDate > ? and isRead = ?", {kLastVisit, 0});
            unread = countOf(db, "SELECT COUNT(*) FROM Mail WHERE isRead = ?", {0});
            for (int64_t rid : kNotArrivingRids) {
                since -= countOf(db, "SELECT COUNT(*) FROM Mail WHERE sendDate > ? and isRead = ? and folderRID = ?",
                                 {kLastVisit, 0, rid});
            }
        });
    }
    state.counters["unread"] = static_cast<double>(unread);
    state.counters["since_visit"] = static_cast<double>(since);
}
BENCHMARK(BM_Recount_SixCounts)->Unit(benchmark::kMillisecond)->MinTime(0.1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    database();  // the rows are written before the timing
    // Timed by the clock (the counts run on the database's write thread;
    // by the main thread's CPU the library ran 1,100 rounds of each side,
    // 40 s). On this shared machine a round takes either about 19 ms or
    // 30-38 ms, in spells of a second or so: 25 short repetitions of each
    // side taking turns see the same spells, and their medians compare
    // (nine of 0.3 s gave ratios from 0.95 to 1.59).
    quenrak::bench::initializeInterleaved(argc, argv, 25);
    quenrak::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_Recount_DataSource", "BM_Recount_SixCounts",
                              "data source recount / six COUNT statements", "at most 1.2", "ms");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
