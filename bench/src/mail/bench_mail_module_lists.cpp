// The conversation list of one server folder, as the mail module hands it
// out: 20,000 conversations in 40 folders (500 each), the list's first
// 50-row window read and delivered on "main", then one conversation of the
// window changed (its date moved to the top) and the list's delta
// delivered. Next to it, in the same run and on the same kind of database,
// the raw work of the same answer: the prepared join of the folder's
// relations and conversations for the first 50 rows, the same one-row
// UPDATE and the join again for the changed row. The ratio is printed after
// the figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "account.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "folder.h"
#include "gem/context.h"
#include "platform/linux/main_loop.h"
#include "session.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace {

constexpr int kSessions = 20000;
constexpr int kFolders = 40;
constexpr const char* kAccount = "bench@bench.test";
constexpr int64_t kFolderRid = 1000007;

std::string benchDir() {
    static const std::string dir = quenrak::bench::freshBenchFolder("quenrak-bench-mail-lists");
    return dir;
}

using quenrak::bench::execOrAbort;

// 40 user folders (rids 1000000 to 1000039), 20,000 normal conversations
// spread over them, each linked to its folder.
std::shared_ptr<gem::Context> openDatabase(const std::string& file) {
    return quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, kAccount,
        [](const std::shared_ptr<gem::Context>& c) { wan::MailPersistentService().RegisterTables(c); },
        [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::MailPersistentService().SetupTables(c, rw);
            execOrAbort(rw, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                         std::to_string(kFolders - 1) +
                         ") INSERT INTO Folder (rid, folderID, type, name) SELECT 1000000 + i, 'f' || i, 8, "
                         "'Folder ' || i FROM k");
            execOrAbort(rw, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                         std::to_string(kSessions) +
                         ") INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, isRead, sendDate, "
                         "subject, brief, bizType, sortIndex) SELECT 3000000 + i, 's-' || i, '', 3, i % 2, "
                         "1700000000 + i, 'subject ' || i, 'brief of conversation ' || i, 0, 0 FROM k");
            execOrAbort(rw, "INSERT INTO SessionFolderRelation (sessionRid, folderRid) SELECT rid, 1000000 + (rid % " +
                         std::to_string(kFolders) + ") FROM Session");
        });
}

// Counts the rows and deltas a list delivers.
class Watch final : public acd::ModelDelegate {
public:
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta&) override { ++deltas; }
    void acdModelReset(acd::Model*) override { ++resets; }
    int deltas = 0;
    int resets = 0;
};

// The newest conversation of the folder's window gets a newer date.
void touchTop(const std::shared_ptr<gem::Context>& context, int64_t date) {
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto query = gem::SQLQuery::prepare(
            c, "SELECT sessionRid FROM SessionFolderRelation WHERE folderRid = ? ORDER BY sessionRid DESC LIMIT 1",
            true);
        query->bind(kFolderRid);
        if (!query->next()) return;
        auto top = wan::Session::objectWithRID(static_cast<uint64_t>(query->int64ValueAtIndex(0)), c);
        if (!top) return;
        auto copy = top->mutableCopy();
        copy->setSendDate(date);
        copy->updateObject(c);
    });
}

void BM_FolderList_Module(benchmark::State& state) {
    auto context = openDatabase("module.db");
    auto sdk = wan::SDKContext::sharedInstance();
    sdk->SetDataContext(kAccount, context);
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(kAccount);
    auto module = wan::MailModule::Create(sdk);
    auto folder = wan::Folder::objectWithRID(kFolderRid, context);
    auto loop = zorvel::platform::MainLoop::instance();
    int64_t date = 1800000000;
    int failures = 0;
    for (auto _ : state) {
        auto list = module->sessionSQLModel(account, folder);
        auto watch = std::make_shared<Watch>();
        list->addDelegate(watch);
        loop->runUntil([&] { return list->numberOfObjects() >= 50; }, std::chrono::seconds(60));
        if (list->numberOfObjects() != 50) failures++;
        const int before = watch->deltas;
        touchTop(context, ++date);
        loop->runUntil([&] { return watch->deltas > before; }, std::chrono::seconds(60));
        if (watch->deltas != before + 1) failures++;
        list->removeDelegate(watch);
    }
    state.counters["failures"] = failures;
    sdk->RemoveDataContext(kAccount);
}

// The same answer by hand: one prepared join for the window, the UPDATE,
// and the join again for the changed row.
void BM_FolderList_RawJoin(benchmark::State& state) {
    auto context = openDatabase("raw.db");
    int64_t date = 1800000000;
    const char* window =
        "SELECT T.rowid, * FROM Session T JOIN SessionFolderRelation R ON R.sessionRid = T.rid WHERE R.folderRid = ? "
        "AND (((parentSessionId is not null  and  parentSessionId != \"\") or bizType == 0 or bizType == 3)) ORDER BY "
        "T.sendDate DESC, T.sortIndex DESC LIMIT 50";
    const char* refresh =
        "SELECT T.rowid, * FROM Session T JOIN SessionFolderRelation R ON T.rowid IN (?) AND R.sessionRid = T.rid "
        "WHERE R.folderRid = ? ORDER BY T.sendDate DESC, T.sortIndex DESC";
    int64_t checksum = 0;
    for (auto _ : state) {
        int64_t top = 0;
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(), window, -1, &s, nullptr);
            sqlite3_bind_int64(s, 1, kFolderRid);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    checksum += sqlite3_column_bytes(s, i);
                    checksum += sqlite3_column_int64(s, i);
                }
                if (top == 0) top = sqlite3_column_int64(s, 0);
            }
            sqlite3_finalize(s);
        });
        context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(), "UPDATE Session SET sendDate = ? WHERE rid = ?", -1, &s, nullptr);
            sqlite3_bind_int64(s, 1, ++date);
            sqlite3_bind_int64(s, 2, top);
            sqlite3_step(s);
            sqlite3_finalize(s);
        });
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(), refresh, -1, &s, nullptr);
            sqlite3_bind_int64(s, 1, top);
            sqlite3_bind_int64(s, 2, kFolderRid);
            while (sqlite3_step(s) == SQLITE_ROW) checksum += sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        });
    }
    benchmark::DoNotOptimize(checksum);
}

BENCHMARK(BM_FolderList_Module)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FolderList_RawJoin)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_FolderList_Module", "BM_FolderList_RawJoin",
                                "first 50-row window and one delta of a server folder's conversation list / raw "
                                "prepared join",
                                "at most 2");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
