// Two figures of the notes kit, each next to its baseline measured in the
// same run:
// - one space-sync answer of 500 new notes for one notebook, from its body
//   text to the report on "main" (parsed, applied in one write job through
//   the note entity: per item the Folder check, a look-up by link id and an
//   insert), against the same 500 rows (random local ids, the empty
//   texts and BLOB the sync writes) inserted with one prepared statement in
//   one transaction; for reference also from the parsed answer, which
//   shows what the parse takes of the figure;
// - the note list of that 500-note notebook from local data as the notes
//   pages get it (the notebook's query, a note per row, the answer's text
//   as the note list handler writes it), against the same query stepped
//   directly with every column read.
// Each figure is the median of nine repetitions, run interleaved with its
// baseline's, so that a machine busy with other work shifts both alike.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "note_model.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v2.h"
#include "src/note/note/note.h"
#include "src/note/notebook/notebook_impl.h"
#include "src/note/service/note_service.h"
#include "src/note/sync/note_sync_entity.h"
#include "account.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "web_container/handlers/note_handlers.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kAccount = "notes-bench@example.com";
constexpr const char* kFolderId = "nb-bench";
constexpr const char* kSpaceId = "space-bench";
constexpr int kNotes = 500;
constexpr int64_t kFolderRID = 7;
constexpr int kRepetitions = 9;
using Clock = std::chrono::steady_clock;

// Every figure and baseline: nine repetitions of at least 0.3 s each.
void measured(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.3);
}

std::string benchDir() {
    static const std::string dir = [] {
        auto path = fs::temp_directory_path() / ("note-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path.string();
    }();
    return dir;
}

std::string noteId(int i) { return "note-" + std::to_string(i); }
std::string subjectOf(int i) { return "Subject of note number " + std::to_string(i); }
std::string bodyOf(int i) { return "<p>The body of note number " + std::to_string(i) + ", a line or two.</p>"; }

const std::string& answerText() {
    static const std::string text = [] {
        std::string items;
        for (int i = 0; i < kNotes; ++i) {
            if (i) items += ",";
            items += R"({"action":1,"id":")" + noteId(i) + R"(","linkId":"L-)" + noteId(i) + R"(","folderId":")" +
                     kFolderId + R"(","subject":")" + subjectOf(i) + R"(","summary":"summary","bodyHtml":")" +
                     bodyOf(i) + R"(","createTime":)" + std::to_string(1700000000000LL + i * 1000) +
                     R"(,"modifiedTime":)" + std::to_string(1700000000000LL + i * 1000) + "}";
        }
        return R"({"resultCode":200,"resultMsg":"success","data":{"sync":[{"items":[)" + items +
               R"(],"syncKey":"500","loadMoreId":"","more":false,"forceFullSync":false,"success":true}]}})";
    }();
    return text;
}

std::shared_ptr<gem::Context> freshDatabase(const std::string& file) {
    auto context = quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, kAccount,
        [](const std::shared_ptr<gem::Context>& c) { wan::NotePersistentService().RegisterTables(c); },
        [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::NotePersistentService::SetupAllTables(c, rw);
        });
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        const std::string sql = "INSERT INTO Folder (rid, spaceRID, folderID, type, name, syncKey) VALUES (" +
                                std::to_string(kFolderRID) + ", 3, '" + kFolderId + "', 200, 'Bench', '')";
        sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, nullptr);
    });
    return context;
}

std::shared_ptr<wan::Folder> folderRow(const std::shared_ptr<gem::Context>& context) {
    std::shared_ptr<wan::Folder> row;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        row = wan::Folder::objectWithRID(kFolderRID, std::static_pointer_cast<gem::Connection>(c));
    });
    return row;
}

int64_t noteRows(const std::shared_ptr<gem::Context>& context) {
    int64_t n = -1;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto q = gem::SQLQuery::prepare(c, "SELECT COUNT(*) FROM NoteModel", false); q && q->next()) {
            n = q->int64ValueAtIndex(0);
        }
    });
    return n;
}

void emptyNotes(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3_exec(c->handle(), "DELETE FROM NoteModel; UPDATE Folder SET syncKey = ''", nullptr, nullptr, nullptr);
    });
}

// Applies the answer once per iteration. With `fromText` the timer runs
// from the answer's body text, its parse included, as the sync gets it
// from the network; without, from the parsed answer.
void runNoteSync(benchmark::State& state, bool fromText) {
    static wan::NoteSyncEntityFactory factory;
    wan::ISyncEntityFactory::Register(wan::NoteSyncEntityFactory::kItemType, &factory);
    auto context = freshDatabase("sync.sqlite");
    auto service = wan::GetSyncService<wan::SyncServiceV2>(kAccount, context);
    auto loop = zorvel::platform::MainLoop::instance();
    int failures = 0;
    for (auto _ : state) {
        emptyNotes(context);
        auto parent = std::make_shared<wan::FolderSyncEntity>();
        parent->InitWithFolder(folderRow(context), kSpaceId, kFolderId);
        wan::SyncV2ParamList params{std::make_shared<wan::SyncV2Param>(kSpaceId, 21, kFolderId, "note")};
        bool reported = false;
        Clock::time_point end;
        wan::SyncCallback callback = [&](bool ok, int32_t, const std::string&, const wan::SyncEntityList&, bool more) {
            if (more) return;
            if (!ok) failures++;
            reported = true;
            end = Clock::now();
        };
        std::string error;
        json11::Json parsed;
        if (!fromText) parsed = json11::Json::parse(answerText(), error);
        const auto start = Clock::now();
        {
            if (fromText) parsed = json11::Json::parse(answerText(), error);
            auto response = std::make_shared<wan::ApiSyncItemV2Response>(parsed, params);
            service->ProcessApiResponse({parent}, response, callback, std::make_shared<wan::SyncContext>());
            loop->runUntil([&] { return reported; }, std::chrono::seconds(30));
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["rows"] = static_cast<double>(noteRows(context));
    state.counters["failed_reports"] = failures;
    wan::RemoveSyncService<wan::SyncServiceV2>(kAccount);
}

void BM_NoteSyncAnswer_ToReport(benchmark::State& state) { runNoteSync(state, true); }
BENCHMARK(BM_NoteSyncAnswer_ToReport)->Apply(measured)->UseManualTime();

// For reference: the same answer from its parsed form, the parse left out.
void BM_NoteSyncParsedAnswer_ToReport(benchmark::State& state) { runNoteSync(state, false); }
BENCHMARK(BM_NoteSyncParsedAnswer_ToReport)->Apply(measured)->UseManualTime();

void BM_NoteRawInsert_OneTransaction(benchmark::State& state) {
    auto context = freshDatabase("raw.sqlite");
    context.reset();
    sqlite3* db = nullptr;
    sqlite3_open((benchDir() + "/raw.sqlite").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO NoteModel (itemId, linkId, localId, createDate, modifyDate, bodyHtml, summary, "
                       "subject, folderRID, creatorEmail, creatorName, modifierEmail, mofidierName, resourceList) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', '', '', X'')",
                       -1, &insert, nullptr);
    std::vector<std::string> ids, links, locals, subjects, bodies;
    for (int i = 0; i < kNotes; ++i) {
        ids.push_back(noteId(i));
        links.push_back("L-" + noteId(i));
        // A note's local id is a random UUID, as the sync makes it: its
        // index then takes keys as long, in as random an order.
        locals.push_back(zorvel::random_uuid());
        subjects.push_back(subjectOf(i));
        bodies.push_back(bodyOf(i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM NoteModel", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kNotes; ++i) {
            sqlite3_bind_text(insert, 1, ids[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, links[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, locals[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 4, 1700000000 + i);
            sqlite3_bind_int64(insert, 5, 1700000000 + i);
            sqlite3_bind_text(insert, 6, bodies[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 7, "summary", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 8, subjects[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 9, kFolderRID);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_NoteRawInsert_OneTransaction)->Apply(measured)->UseRealTime();

// A database holding the 500 notes of the sync answer.
std::shared_ptr<gem::Context> filledDatabase() {
    static wan::NoteSyncEntityFactory factory;
    wan::ISyncEntityFactory::Register(wan::NoteSyncEntityFactory::kItemType, &factory);
    auto context = freshDatabase("list.sqlite");
    auto service = wan::GetSyncService<wan::SyncServiceV2>(kAccount, context);
    auto parent = std::make_shared<wan::FolderSyncEntity>();
    parent->InitWithFolder(folderRow(context), kSpaceId, kFolderId);
    wan::SyncV2ParamList params{std::make_shared<wan::SyncV2Param>(kSpaceId, 21, kFolderId, "note")};
    std::string error;
    auto response = std::make_shared<wan::ApiSyncItemV2Response>(json11::Json::parse(answerText(), error), params);
    bool reported = false;
    service->ProcessApiResponse(
        {parent}, response,
        [&](bool, int32_t, const std::string&, const wan::SyncEntityList&, bool more) { reported = !more; },
        std::make_shared<wan::SyncContext>());
    zorvel::platform::MainLoop::instance()->runUntil([&] { return reported; }, std::chrono::seconds(30));
    wan::RemoveSyncService<wan::SyncServiceV2>(kAccount);
    return context;
}

class CountingNotes final : public zorvel_gen::NotesCallback {
public:
    void call(const std::vector<std::shared_ptr<zorvel_gen::Note>>& notes) override {
        count = notes.size();
        done = true;
    }
    size_t count = 0;
    bool done = false;
};

struct NoteListBench {
    std::shared_ptr<gem::Context> context = filledDatabase();
    std::shared_ptr<wan::NotebookImpl> notebook;

    NoteListBench() {
        wan::SDKContext::sharedInstance()->SetDataContext(kAccount, context);
        auto account = std::make_shared<wan::MutableAccount>();
        account->setEmail(kAccount);
        auto user =
            std::make_shared<wan::User>(account, wan::SDKContext::sharedInstance(), std::weak_ptr<wan::SDKRoot>());
        notebook = std::make_shared<wan::NotebookImpl>(user, folderRow(context), kSpaceId);
    }
};

// The answer the note list handler gives after its sync: the notebook's
// notes as JSON text from local data, in the answer's text.
void BM_NoteList_FromLocalData(benchmark::State& state) {
    NoteListBench bench;
    auto loop = zorvel::platform::MainLoop::instance();
    std::string text;
    for (auto _ : state) {
        bool done = false;
        wan::GetNoteListHandler::QueryAnswerText(*bench.notebook, [&](std::string answer) {
            text = std::move(answer);
            done = true;
        });
        loop->runUntil([&] { return done; }, std::chrono::seconds(30));
        benchmark::DoNotOptimize(text);
    }
    std::string error;
    state.counters["notes"] = static_cast<double>(json11::Json::parse(text, error)["data"].array_items().size());
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_NoteList_FromLocalData)->Apply(measured)->UseRealTime();

// For reference: the same notes as note objects (the notes service's list).
void BM_NoteList_NoteObjects(benchmark::State& state) {
    NoteListBench bench;
    auto loop = zorvel::platform::MainLoop::instance();
    size_t notes = 0;
    for (auto _ : state) {
        auto answer = std::make_shared<CountingNotes>();
        bench.notebook->QueryNotes(answer);
        loop->runUntil([&] { return answer->done; }, std::chrono::seconds(30));
        notes = answer->count;
    }
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_NoteList_NoteObjects)->Apply(measured)->UseRealTime();

void BM_NoteList_DirectQuery(benchmark::State& state) {
    auto context = filledDatabase();
    context.reset();
    sqlite3* db = nullptr;
    sqlite3_open((benchDir() + "/list.sqlite").c_str(), &db);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM NoteModel WHERE folderRID = ? ORDER BY modifyDate DESC", -1, &query,
                       nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(query, 1, kFolderRID);
        size_t n = 0;
        size_t bytes = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(query); ++c) {
                if (sqlite3_column_type(query, c) == SQLITE_TEXT) bytes += static_cast<size_t>(sqlite3_column_bytes(query, c));
            }
            ++n;
        }
        sqlite3_reset(query);
        benchmark::DoNotOptimize(bytes);
        rows = n;
    }
    state.counters["notes"] = static_cast<double>(rows);
    sqlite3_finalize(query);
    sqlite3_close(db);
}
BENCHMARK(BM_NoteList_DirectQuery)->Apply(measured)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of a figure and of its baseline take turns.
    quenrak::bench::initializeInterleaved(argc, argv);
    quenrak::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_NoteSyncAnswer_ToReport", "BM_NoteRawInsert_OneTransaction",
                              "500-note sync answer / raw insert of its rows", "at most 2", "ms");
    reporter.printMedianRatio("BM_NoteSyncParsedAnswer_ToReport", "BM_NoteRawInsert_OneTransaction",
                              "the same answer from its parsed form / raw insert of its rows", "none, for reference",
                              "ms");
    reporter.printMedianRatio("BM_NoteList_FromLocalData", "BM_NoteList_DirectQuery",
                              "note list answer from local data / the same query run directly", "at most 1.5",
                              "ms");
    reporter.printMedianRatio("BM_NoteList_NoteObjects", "BM_NoteList_DirectQuery",
                              "its notes as note objects / the same query run directly", "none, for reference",
                              "ms");
    benchmark::Shutdown();
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
