// The mail module's local step of marking 2,000 mails read and of moving
// 2,000 mails to another folder (mutable copies, changed columns only, the
// conversation rebuild hook, the per-mail move log line) in one write job,
// next to raw prepared UPDATEs of exactly those columns of the same rows in
// one transaction on the same kind of database in the same run. Each
// iteration flips the state (read/unread, folder A/B), so that every
// iteration changes every row; the rows are read again, untimed, between
// iterations. The upload that follows the local step is not part of the
// figures. The ratios of the times are printed after them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "folder.h"
#include "gem/context.h"
#include "mail.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_persistent_service.h"

namespace {

constexpr int kMails = 2000;

std::string benchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-mail-module";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

using quenrak::bench::execOrAbort;

// Two folders (rids 1 and 2) and 2,000 unread mails in the first.
std::shared_ptr<gem::Context> openDatabase(const std::string& file) {
    return quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, "bench@bench.test",
        [](const std::shared_ptr<gem::Context>& c) { wan::MailPersistentService().RegisterTables(c); },
        [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::MailPersistentService().SetupTables(c, rw);
            execOrAbort(rw, "INSERT INTO Folder (rid, folderID, type, name) VALUES (1000001, 'a', 0, 'A'), "
                     "(1000002, 'b', 8, 'B')");
            execOrAbort(rw, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                         std::to_string(kMails) +
                         ") INSERT INTO Mail (rid, itemID, subject, folderRID, isRead, sendDate) SELECT 2000000 + i, "
                         "'m-' || i, 'subject ' || i, 1000001, 0, 1700000000 + i FROM k");
        });
}

wan::MailRows readMails(const std::shared_ptr<gem::Context>& context) {
    wan::MailRows rows;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        rows = wan::Mail::objectsFromQuery(wan::Mail::queryWithCondition("rid > 2000000", c));
    });
    return rows;
}

std::shared_ptr<wan::Folder> folderWithRid(const std::shared_ptr<gem::Context>& context, uint64_t rid) {
    return wan::Folder::objectWithRID(rid, context);
}

void checkChanged(benchmark::State& state, size_t changed) {
    if (changed != static_cast<size_t>(kMails)) state.SkipWithError("not every mail changed");
}

void BM_Read2000_Module(benchmark::State& state) {
    auto context = openDatabase("module-read.db");
    bool read = true;
    wan::MailRows rows;
    wan::MailRows changed;
    for (auto _ : state) {
        state.PauseTiming();
        rows = readMails(context);
        changed.clear();
        state.ResumeTiming();
        context->executeReadWriteAndWaitInTransaction([&](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                          bool& rollback) {
            rollback = !wan::MailModule::ApplyReadState(c, rows, read, changed);
        });
        state.PauseTiming();
        checkChanged(state, changed.size());
        read = !read;
        state.ResumeTiming();
    }
}

// The same rows' isRead through one prepared UPDATE in one transaction.
void rawUpdate(const std::shared_ptr<gem::Context>& context, const char* sql,
               const std::function<void(sqlite3_stmt*, int64_t rid)>& bind) {
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(c->handle(), sql, -1, &statement, nullptr);
        for (int64_t i = 1; i <= kMails; ++i) {
            bind(statement, 2000000 + i);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    });
}

void BM_Read2000_Raw(benchmark::State& state) {
    auto context = openDatabase("raw-read.db");
    int read = 1;
    for (auto _ : state) {
        rawUpdate(context, "UPDATE Mail SET isRead = ? WHERE rid = ?", [&](sqlite3_stmt* s, int64_t rid) {
            sqlite3_bind_int(s, 1, read);
            sqlite3_bind_int64(s, 2, rid);
        });
        read = 1 - read;
    }
}

void BM_Move2000_Module(benchmark::State& state) {
    auto context = openDatabase("module-move.db");
    auto a = folderWithRid(context, 1000001);
    auto b = folderWithRid(context, 1000002);
    bool toB = true;
    wan::MailRows rows;
    wan::MailRows moved;
    for (auto _ : state) {
        state.PauseTiming();
        rows = readMails(context);
        moved.clear();
        state.ResumeTiming();
        context->executeReadWriteAndWaitInTransaction([&](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                          bool& rollback) {
            rollback = !wan::MailModule::ApplyMove(c, rows, toB ? b : a, moved);
        });
        state.PauseTiming();
        checkChanged(state, moved.size());
        toB = !toB;
        state.ResumeTiming();
    }
}

void BM_Move2000_Raw(benchmark::State& state) {
    auto context = openDatabase("raw-move.db");
    bool toB = true;
    for (auto _ : state) {
        rawUpdate(context, "UPDATE Mail SET sourceFolderRID = ?, folderRID = ? WHERE rid = ?",
                  [&](sqlite3_stmt* s, int64_t rid) {
                      sqlite3_bind_int64(s, 1, toB ? 1000001 : 1000002);
                      sqlite3_bind_int64(s, 2, toB ? 1000002 : 1000001);
                      sqlite3_bind_int64(s, 3, rid);
                  });
        toB = !toB;
    }
}

BENCHMARK(BM_Read2000_Module)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Read2000_Raw)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Move2000_Module)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Move2000_Raw)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_Read2000_Module", "BM_Read2000_Raw",
                                "2,000 mails marked read, module's local step / raw UPDATEs", "at most 3");
    reporter.printRealTimeRatio("BM_Move2000_Module", "BM_Move2000_Raw",
                                "2,000 mails moved, module's local step / raw UPDATEs", "at most 3");
    return 0;
}
