// One folder-sync answer of 5 folders x 200 new items, from its body text in
// hand to the last parent's report on "main": parsed, applied through the
// ordering wrapper as one transaction on the write queue (per item an
// existence check and an insert by the item kind's entity, per folder its
// sync point), reported. Next to it, in the same run, the raw baseline: the
// same 1,000 rows inserted with one prepared statement in one transaction on
// the same kind of database. Both start each iteration from the same empty
// folders; the ratio of the two times is printed after the figures. The
// answer's side is timed by hand up to the moment its last report runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gem/context.h"
#include "gem/sql_query.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "src/mail_common/sync/sync_registry.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"

namespace {

namespace fs = std::filesystem;
// The address names the account of the databases and of the sync service, which is fetched and
// removed under it.
constexpr const char* kAccount = "bench@example.com";
// Ties the answer to its entities: the factory is registered under this name and the response
// carries it as typeName.
constexpr const char* kItemType = "benchitem";
constexpr int kFolders = 5;
constexpr int kItems = 200;
using Clock = std::chrono::steady_clock;

// The process id in the name keeps two runs at the same time out of each other's databases.
std::string benchDir() {
    static const std::string dir = [] {
        auto path = fs::temp_directory_path() / ("sync-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path.string();
    }();
    return dir;
}

// Gives the write connection of the running transaction, so the look-ups and inserts see and join
// it. A context of another kind gives null.
std::shared_ptr<gem::ReadWriteConnection> connectionOf(const std::shared_ptr<wan::SyncContext>& context) {
    auto store = std::dynamic_pointer_cast<wan::SyncBizStoreContext>(context);
    return store ? store->connection : nullptr;
}

// An item kind as a kit writes one: a look-up, then an insert or update.
class BenchEntity final : public wan::ISyncEntity {
public:
    // A missing field reads as an empty string or 0. The dates go up to 1700000199, which still
    // fits the 32-bit date_.
    void ParseItem(const json11::Json& item) override {
        id_ = item["id"].string_value();
        subject_ = item["subject"].string_value();
        date_ = item["date"].int_value();
    }
    // The context's name stands for the folder's id, the first half of the table's key. The result
    // is kept before the reset, which takes the statement off its row so that it can be used
    // again.
    bool ExistsLocally(const std::shared_ptr<wan::SyncContext>& context) override {
        auto q = gem::SQLQuery::prepare(connectionOf(context), "SELECT 1 FROM BenchItem WHERE folderId = ? AND itemId = ?", true);
        q->bind(context->name());
        q->bind(id_);
        const bool found = q->next();
        q->reset();
        return found;
    }
    void OnCreate(const std::shared_ptr<wan::SyncContext>& context) override {
        auto q = gem::SQLQuery::prepare(connectionOf(context),
                                        "INSERT INTO BenchItem (folderId, itemId, subject, date) VALUES (?, ?, ?, ?)", true);
        q->bind(context->name());
        q->bind(id_);
        q->bind(subject_);
        q->bind(date_);
        // A failed insert, such as a second row with the same folder and item id, is marked on the
        // context instead of thrown. The cast is unchecked, so this method needs a
        // SyncBizStoreContext.
        if (!q->execute()) std::static_pointer_cast<wan::SyncBizStoreContext>(context)->MarkFailed("insert");
        q->reset();
    }
    // Nothing to do here: the folders are emptied before each answer, so its items are all new.
    void OnModify(const std::shared_ptr<wan::SyncContext>&) override {}
    void OnDelete(const std::shared_ptr<wan::SyncContext>&) override {}

private:
    std::string id_;
    std::string subject_;
    int32_t date_ = 0;
};

class BenchFactory final : public wan::ISyncEntityFactory {
public:
    // A new entity per call, since ParseItem leaves the values of its item in the object.
    std::shared_ptr<wan::ISyncEntity> Create() override { return std::make_shared<BenchEntity>(); }
};

class BenchParent final : public wan::IAsSyncV1Parent {
public:
    explicit BenchParent(std::string id) : id_(std::move(id)) {}
    std::string SyncKey() override { return ""; }
    std::string FolderId() override { return id_; }
    std::string OldestItemId() override { return ""; }
    // 12 is the folder type used towards the sync side: here, in the parameters and in the answer.
    // The rows of the Folder table have type 8, and the update below must ask for 8 or it would
    // match none of them.
    int32_t FolderType() override { return 12; }
    bool HasMore() override { return false; }
    void OnSyncPointV1Update(const std::shared_ptr<wan::SyncV1Result>& result,
                             const std::shared_ptr<wan::SyncContext>& context) override {
        // Names the context after this folder, the value BenchEntity uses as folderId.
        context->setName(id_);
        auto q = gem::SQLQuery::prepare(connectionOf(context),
                                        "UPDATE Folder SET syncKey = ?, oldestItemID = ? WHERE folderID = ? AND type = 8", true);
        q->bind(result->syncKey);
        q->bind(result->oldestItemId);
        q->bind(id_);
        q->execute();
        q->reset();
    }

private:
    std::string id_;
};

// The one source of the folder ids. Parents, parameters, answer and Folder rows must agree on
// them, or a sync point would find no row to update.
std::string folderId(int f) { return "folder-" + std::to_string(f); }

// Item 2 of folder 1 gets the id m1-2 and the date 1700000002. The raw benchmark builds the same
// ids, subjects and dates, so a change here has to be made there as well.
std::string itemsText(int f) {
    std::string text = "[";
    for (int i = 0; i < kItems; ++i) {
        // The comma goes before each item but the first, as JSON allows none after the last.
        if (i) text += ",";
        text += R"({"action":1,"id":"m)" + std::to_string(f) + "-" + std::to_string(i) +
                R"(","subject":"Subject of a synced mail number )" + std::to_string(i) + R"(","date":)" +
                std::to_string(1700000000 + i) + "}";
    }
    return text + "]";
}

// The text is built once and kept, so the iterations parse the same bytes.
const std::string& answerText() {
    static const std::string text = [] {
        std::string body = R"({"resultCode":200,"resultMsg":"success","data":{"folders":[)";
        for (int f = 0; f < kFolders; ++f) {
            if (f) body += ",";
            body += R"({"folderId":")" + folderId(f) + R"(","folderType":12,"syncKey":"1:200","oldestItemId":"m0","more":false,"items":)" +
                    itemsText(f) + "}";
        }
        return body + "]}}";
    }();
    return text;
}

// Both sides get this schema. The primary key serves the existence check through its index, and
// both sides pay for keeping it up to date.
std::shared_ptr<gem::Context> freshDatabase(const std::string& file) {
    auto context = quenrak::bench::freshMailCommonDatabase(benchDir() + "/" + file, kAccount);
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3_exec(c->handle(),
                     "CREATE TABLE BenchItem (folderId TEXT NOT NULL, itemId TEXT NOT NULL, subject TEXT, date INTEGER,"
                     " PRIMARY KEY (folderId, itemId))",
                     nullptr, nullptr, nullptr);
        for (int f = 0; f < kFolders; ++f) {
            const std::string sql = "INSERT INTO Folder (rid, folderID, type, name, syncKey) VALUES (" +
                                    std::to_string(f + 1) + ", '" + folderId(f) + "', 8, 'f', '')";
            sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, nullptr);
        }
    });
    return context;
}

// Without this, ExistsLocally would find the items of the previous iteration and there would be
// nothing left to insert. The sync keys go back to empty so that each answer starts from the same
// folders.
void emptyFolders(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3_exec(c->handle(), "DELETE FROM BenchItem; UPDATE Folder SET syncKey = ''", nullptr, nullptr, nullptr);
    });
}

// Stays at -1 if the query can't be prepared or gives no row, which tells a failed count from an
// empty table.
int64_t rows(const std::shared_ptr<gem::Context>& context) {
    int64_t n = -1;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto q = gem::SQLQuery::prepare(c, "SELECT COUNT(*) FROM BenchItem", false); q && q->next()) {
            n = q->int64ValueAtIndex(0);
        }
    });
    return n;
}

void BM_SyncAnswer_ToLastReport(benchmark::State& state) {
    // Registered by address, so it has to outlive this function, which Google Benchmark may call
    // more than once while it looks for the number of iterations.
    static BenchFactory factory;
    wan::ISyncEntityFactory::Register(kItemType, &factory);
    auto context = freshDatabase("engine.sqlite");
    auto service = wan::GetSyncService<wan::SyncServiceV1>(kAccount, context);
    std::vector<std::shared_ptr<wan::IAsSyncV1Parent>> parents;
    wan::SyncV1ParamList params;
    // One parent and one parameter set per folder, in the same order as the folders of the answer.
    for (int f = 0; f < kFolders; ++f) {
        parents.push_back(std::make_shared<BenchParent>(folderId(f)));
        params.push_back(std::make_shared<wan::SyncV1Param>("", folderId(f), "", "", 12, 0, kItems, 0, 0, 0, false,
                                                            false, false));
    }
    auto loop = zorvel::platform::MainLoop::instance();
    int failures = 0;
    for (auto _ : state) {
        // Runs before the clock is read, so the deletes don't count.
        emptyFolders(context);
        int reports = 0;
        Clock::time_point lastReport;
        wan::SyncCallback callback = [&](bool ok, int32_t, const std::string&, const wan::SyncEntityList&, bool) {
            if (!ok) failures++;
            // The time is taken inside the fifth report, not after runUntil returns, so the loop's
            // own wake-up stays out of the figure.
            if (++reports == kFolders) lastReport = Clock::now();
        };
        std::shared_ptr<wan::ApiSyncItemV1Response> response;
        // Timed by hand from the answer's text to the last report: what
        // "main" does after that (freeing the answer and its entities) does
        // not delay any report.
        const auto start = Clock::now();
        {
            std::string error;
            response = std::make_shared<wan::ApiSyncItemV1Response>(json11::Json::parse(answerText(), error), params);
            // Has to be set before the response is handed to the service.
            response->typeName = kItemType;
            service->ProcessApiResponse(parents, response, callback, std::make_shared<wan::SyncContext>());
            // The reports arrive on this loop, so it must run here for them to come in. The
            // callback writes to locals of this iteration, which is why the wait belongs in the
            // loop body.
            loop->runUntil([&] { return reports >= kFolders; }, std::chrono::seconds(30));
        }
        // UseManualTime takes the iteration's time from this call, in seconds.
        state.SetIterationTime(std::chrono::duration<double>(lastReport - start).count());
    }
    state.counters["rows"] = static_cast<double>(rows(context));
    state.counters["failed_reports"] = failures;
    // Gives up the account's service, as a further call of this function comes with a new database
    // and context.
    wan::RemoveSyncService<wan::SyncServiceV1>(kAccount);
}
BENCHMARK(BM_SyncAnswer_ToLastReport)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

void BM_RawInsert_OneTransaction(benchmark::State& state) {
    auto context = freshDatabase("raw.sqlite");
    const std::string path = benchDir() + "/raw.sqlite";
    // The context is needed just to create the file and its tables. It is let go before the file
    // is opened again on a connection of this function's own.
    context.reset();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // As the database layer opens its files (WAL, default synchronous).
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BenchItem (folderId, itemId, subject, date) VALUES (?, ?, ?, ?)", -1, &insert,
                       nullptr);
    // All strings are made before the timing, so the loop measures SQLite and not string building.
    // They must stay alive and unchanged while the statement is in use, because they are bound
    // without a copy.
    std::vector<std::string> folders;
    std::vector<std::vector<std::string>> ids(kFolders);
    std::vector<std::string> subjects;
    for (int f = 0; f < kFolders; ++f) {
        folders.push_back(folderId(f));
        for (int i = 0; i < kItems; ++i) ids[f].push_back("m" + std::to_string(f) + "-" + std::to_string(i));
    }
    for (int i = 0; i < kItems; ++i) subjects.push_back("Subject of a synced mail number " + std::to_string(i));
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM BenchItem", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // IMMEDIATE takes the write lock at the start instead of at the first insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int f = 0; f < kFolders; ++f) {
            for (int i = 0; i < kItems; ++i) {
                sqlite3_bind_text(insert, 1, folders[f].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, ids[f][i].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, subjects[i].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(insert, 4, 1700000000 + i);
                sqlite3_step(insert);
                // The reset lets the next row be bound, and after the last row it leaves no
                // statement open when the transaction commits.
                sqlite3_reset(insert);
            }
        }
        // Inside the timed part, since the other side's time includes its transaction too.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM BenchItem", -1, &count, nullptr);
    sqlite3_step(count);
    state.counters["rows"] = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    // Both statements are finalized before the close, which sqlite3_close would otherwise refuse
    // as busy.
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_RawInsert_OneTransaction)->Unit(benchmark::kMillisecond)->MinTime(2.0);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The raw benchmark sets neither real nor manual time, so its name ends at the min_time part,
    // while the other carries manual_time.
    reporter.printRealTimeRatio("BM_SyncAnswer_ToLastReport/min_time:2.000/manual_time", "BM_RawInsert_OneTransaction/min_time:2.000",
                                "answer to last report / raw insert of its rows", "at most 3");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
