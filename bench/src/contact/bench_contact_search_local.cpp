// The module's local keyword query ("li", scope 0xFF, folder types 100 and
// 104, compare option 1) over 50,000 contacts, from the call to its answer,
// next to the same query run as one raw prepared statement (LIKE over the
// five lowered fields, bound alike, every row's columns read) on the same
// database in the same run. The module's answer is posted to "main" (the
// headless main loop, which the benchmark runs while it waits), so the
// figure is the folder look-up, the search, the rows read and their
// hand-over to "main". The figures are the medians of interleaved
// repetitions, so that both sides see the same moments of a busy machine.
//
// The module keeps a copy of the searched fields while the contacts do not
// change; "AfterChange" renames one contact before each search (the write
// not timed), so that every search pays for making the copy again: the
// first search after a sync.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "account.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "gem/context.h"
#include "gem/database.h"
#include "gem/sql_query.h"
#include "platform/linux/main_loop.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/service/contact_persistent_service.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace {

constexpr int kContacts = 50000;
constexpr const char* kAccount = "bench@bench.test";

std::string searchBenchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-contact-search";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Two personal folders (types 100 and 104) and a recent one (101), the
// contacts spread over them; one name in ten holds "li" in some case.
std::shared_ptr<gem::Context> searchDatabase() {
    static const std::shared_ptr<gem::Context> context = [] {
        auto c = quenrak::bench::freshMailCommonDatabase(
            searchBenchDir() + "/search.db", kAccount,
            [](const std::shared_ptr<gem::Context>& db) { wan::ContactPersistentService().RegisterTables(db); },
            [](const std::shared_ptr<gem::Context>& db, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
                wan::ContactPersistentService::SetupAllTables(db, rw);
            });
        c->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            quenrak::bench::execOrAbort(rw, "INSERT INTO Folder (rid, folderID, type, name) VALUES "
                                            "(1, '9', 100, 'ungrouped'), (2, '14', 104, 'b'), (3, '15', 101, 'r')");
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(rw->handle(),
                               "INSERT INTO Contact (rid, itemID, name, email, pinYinName, jianPinName, folderRID) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)",
                               -1, &s, nullptr);
            const char* names[] = {"Ada Park", "Bruno Diaz", "Chen Wei", "Dana Oli", "Emil Roth",
                                   "Farah Noor", "Gus Hale", "Hana Sato", "Ivo Kral", "Jun Mori"};
            for (int i = 0; i < kContacts; ++i) {
                const std::string n = std::to_string(i);
                const std::string name = std::string(names[i % 10]) + " " + n;
                const std::string email = "c" + n + "@bench.test";
                sqlite3_bind_int64(s, 1, 1000 + i);
                sqlite3_bind_text(s, 2, ("i" + n).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 3, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 4, email.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 5, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 6, "x", -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(s, 7, 1 + i % 3);
                sqlite3_step(s);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
        });
        // The database refreshes its planner statistics after that job,
        // between jobs; a job queued behind waits for it, so that no run
        // starts before the statistics and sees its plan change halfway.
        c->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
        wan::SDKContext::sharedInstance()->SetDataContext(kAccount, c);
        return c;
    }();
    return context;
}

void searchWithModule(benchmark::State& state, bool changeFirst) {
    auto context = searchDatabase();
    auto module = std::make_shared<wan::ContactModule>(wan::SDKContext::sharedInstance());
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(kAccount);
    size_t found = 0;
    int round = 0;
    for (auto _ : state) {
        if (changeFirst) {
            state.PauseTiming();
            const std::string name = "Ada Park " + std::to_string(round++ % 2);
            context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
                sqlite3_stmt* s = nullptr;
                sqlite3_prepare_v2(rw->handle(), "UPDATE Contact SET name = ? WHERE rid = 1000", -1, &s, nullptr);
                sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(s);
                sqlite3_finalize(s);
            });
            state.ResumeTiming();
        }
        bool done = false;
        module->searchLocalContacts(
            "li", 0xFF, {100, 104}, 0, 0, true, account,
            [&](const wan::ContactModule::Contacts& rows) {
                found = rows.size();
                done = true;
            },
            nullptr);
        if (!zorvel::platform::MainLoop::instance()->runUntil([&] { return done; }, std::chrono::seconds(30))) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.counters["found"] = static_cast<double>(found);
}

void BM_SearchLocalContacts_Module(benchmark::State& state) { searchWithModule(state, false); }
void BM_SearchLocalContacts_ModuleAfterChange(benchmark::State& state) { searchWithModule(state, true); }

void BM_SearchLocalContacts_RawLike(benchmark::State& state) {
    auto context = searchDatabase();
    size_t found = 0;
    for (auto _ : state) {
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(),
                               "SELECT * FROM Contact WHERE (folderRID = ? OR folderRID = ?) AND "
                               "(LOWER(pinYinName) LIKE ? OR LOWER(name) LIKE ? OR LOWER(jianPinName) LIKE ? OR "
                               "LOWER(email) LIKE ? OR rid IN (SELECT DISTINCT belongToRID FROM BadKeyValue WHERE "
                               "flag = 1 AND LOWER(value) LIKE ?))",
                               -1, &s, nullptr);
            sqlite3_bind_int64(s, 1, 1);
            sqlite3_bind_int64(s, 2, 2);
            for (int i = 3; i <= 7; ++i) sqlite3_bind_text(s, i, "%li%", -1, SQLITE_STATIC);
            found = 0;
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int col = 0; col < sqlite3_column_count(s); ++col) benchmark::DoNotOptimize(sqlite3_column_blob(s, col));
                ++found;
            }
            sqlite3_finalize(s);
        });
    }
    state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_SearchLocalContacts_Module)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
BENCHMARK(BM_SearchLocalContacts_ModuleAfterChange)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
BENCHMARK(BM_SearchLocalContacts_RawLike)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Defaults that the command line may override (later flags win).
    quenrak::bench::initializeInterleaved(argc, argv, 7);
    quenrak::bench::MedianReporter reporter;
    // Made before the runs, so that none pays for it.
    const auto context = searchDatabase();
    // The database opens a new read connection for each read until its pool
    // is full (twice the online processors), a thread and an SQLite
    // connection each, whose first read pays for the open, its statements'
    // compiling and its thread's first heap. The program's databases have
    // filled their pool long before a search, and then every read goes to
    // the first idle connection; without this the first thirty or so timed
    // searches of the run would each open one, which is not the search.
    if (auto database = context->database()) {
        while (database->readConnections().size() < static_cast<size_t>(database->poolLimit())) {
            if (!context->readConn()) break;
        }
        for (const auto& connection : database->readConnections()) {
            connection->executeReadAndWait([&] {
                if (auto query = gem::SQLQuery::prepare(connection, "SELECT count(*) FROM Contact", false)) query->next();
            });
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_SearchLocalContacts_Module", "BM_SearchLocalContacts_RawLike",
                              "50,000 contacts, module's local search / raw prepared LIKE query",
                              "under 10 ms for the module", "ms");
    reporter.printMedianRatio("BM_SearchLocalContacts_ModuleAfterChange", "BM_SearchLocalContacts_RawLike",
                              "50,000 contacts, first search after a change / raw prepared LIKE query",
                              "no goal; the copy of the searched fields is made again", "ms");
    quenrak::bench::removeBenchFolder(searchBenchDir());
    return 0;
}
