// One contact folder's sync answer of 1,000 new contacts (Chinese and Latin
// names, every third with two extension fields, every fifth with an alias)
// applied by the contact sync entities in one write job, next to raw
// prepared statements that write exactly the rows the entities wrote
// (recorded from a first application) with the same look-up (the contact by
// item id) in one transaction on the same kind of database in the same run.
// After every iteration the contacts are deleted again, untimed. The
// entities' side includes reading the answer's JSON, as a sync does; the raw
// side gets its values ready-made. The ratio of the times is printed after
// the figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/mail_common_database.h"
#include "bench/support/recorded_rows.h"
#include "bench/support/recording_reporter.h"
#include "folder.h"
#include "gem/context.h"
#include "src/contact/service/contact_persistent_service.h"
#include "src/contact/sync/contact_sync_entity.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/registry/sync_entity_factory.h"

namespace {

// One number sets the size of the answer, the count a successful application must reach, the rows
// checked after each iteration and the items reported, so changing it here keeps them in step.
constexpr int kContacts = 1000;
// applyRaw spells this id out as '31' in its UPDATE, so the two must change together; otherwise
// the raw side would match no folder row.
constexpr const char* kFolderId = "31";
// The stored folder, the request and the answer all carry this same key, so an application can be
// repeated without putting the folder's key back.
constexpr const char* kSyncKey = "key-1";
using quenrak::bench::execOrAbort;

// The folder is emptied on the first call and never again in the process. Without the static,
// opening a second database would wipe the ones already in there.
std::string benchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-contact-sync";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Builds the answer once and keeps it as text, so that applyThroughEntities pays for parsing it
// each time but not for composing it.
const std::string& answerText() {
    static const std::string text = [] {
        const char* families[] = {"\xE5\xBC\xA0", "\xE7\x8E\x8B", "\xE6\x9D\x8E", "\xE8\xB5\xB5"};
        const char* latin[] = {"Ada", "bruno", "Chloe", "Dmitri", "eve"};
        json11::Json::array items;
        for (int i = 0; i < kContacts; ++i) {
            const std::string n = std::to_string(i);
            json11::Json::object item{{"action", 1},
                                      {"itemId", "b-" + n},
                                      {"folderId", kFolderId},
                                      {"email", "contact" + n + "@bench.test"},
                                      {"mobile", "1380000" + n}};
            // The three conditions overlap. Contact 15 is odd, so it is named latin[0] with its
            // number, "Ada 15"; it also divides by 3 and by 5, so it gets both extension fields
            // and an alias. Over 1,000 contacts that makes 334 with extension fields and 200 with
            // an alias.
            if (i % 2 == 0) {
                item["name"] = std::string(families[i % 4]) + "\xE4\xB8\x89";
            } else {
                item["name"] = std::string(latin[i % 5]) + " " + n;
            }
            if (i % 3 == 0) {
                item["extend"] = json11::Json::array{
                    json11::Json::object{{"flag", 1}, {"name", "email"}, {"value", "other" + n + "@bench.test"}},
                    json11::Json::object{{"flag", 5}, {"name", "title"}, {"value", "Engineer"}}};
            }
            if (i % 5 == 0) item["aliases"] = json11::Json::array{"alias" + n + "@bench.test"};
            items.push_back(item);
        }
        json11::Json folder = json11::Json::object{{"folderId", kFolderId}, {"folderType", 9}, {"syncKey", kSyncKey},
                                                   {"items", items},        {"more", false},   {"forceFullSync", false},
                                                   {"oldestItemId", ""}};
        return json11::Json(
                   json11::Json::object{{"resultCode", 200},
                                        {"data", json11::Json::object{{"folders", json11::Json::array{folder}}}}})
            .dump();
    }();
    return text;
}

std::shared_ptr<gem::Context> openDatabase(const std::string& file) {
    // Several databases are opened in one run, but the factory is registered once per process,
    // under the same item type that applyThroughEntities puts on its response.
    static bool registered = [] {
        wan::ISyncEntityFactory::Register(wan::ContactSyncEntity::kItemType, new wan::ContactSyncEntityFactory());
        return true;
    }();
    (void)registered;
    return quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, "bench@bench.test",
        [](const std::shared_ptr<gem::Context>& c) { wan::ContactPersistentService().RegisterTables(c); },
        [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::ContactPersistentService::SetupAllTables(c, rw);
            // The folder the answer belongs to. folderOf looks it up by this id before each
            // application through the entities, and forgetAnswer leaves it in place.
            auto folder = std::make_shared<wan::MutableFolder>();
            folder->setFolderID(kFolderId);
            folder->setType(100);
            folder->setName("ungrouped");
            folder->setSyncKey(kSyncKey);
            folder->addToContext(c);
            folder->insertObject(rw);
        });
}

// Reads the folder row anew on each call, with row cache look-ups turned off by the last argument.
// The result stays null if no row has the id; openDatabase inserts one, so its databases have it.
std::shared_ptr<wan::Folder> folderOf(const std::shared_ptr<gem::Context>& context) {
    std::shared_ptr<wan::Folder> row;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Folder::queryWithCondition("folderID = ?", c);
        q->bind(std::string(kFolderId));
        if (q->next()) row = wan::Folder::objectFromQuery(q, 0, false);
    });
    return row;
}

// Everything here falls inside the timed part of an entities iteration: the folder look-up, the
// parsing of the answer and the write job. The same function also produces the rows that
// recorded() keeps for the raw side.
void applyThroughEntities(const std::shared_ptr<gem::Context>& context) {
    auto parent = std::make_shared<wan::FolderSyncEntity>();
    parent->InitWithFolder(folderOf(context));
    // The key, the folder id and the 9 repeat syncKey, folderId and folderType of the answer's
    // single folder; keep them equal to what answerText writes.
    auto params = std::make_shared<wan::SyncV1Param>(kSyncKey, kFolderId, "", "", 9, 0, kContacts, 0, 100, 0, false,
                                                     false, false);
    std::string parseError;
    auto response = std::make_shared<wan::ApiSyncItemV1Response>(json11::Json::parse(answerText(), parseError),
                                                                 wan::SyncV1ParamList{params});
    response->typeName = wan::ContactSyncEntity::kItemType;
    wan::SyncServiceV1 service("bench@bench.test");
    size_t created = 0;
    std::string failure;
    auto result = context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto store = std::make_shared<wan::SyncBizStoreContext>(c, context);
        service.SyncServiceV1::ProcessApiResponse(
            {parent}, response,
            [&](bool, int32_t, const std::string&, const wan::SyncEntityList& entities, bool) {
                // Summed rather than assigned, so the total is right even if the entities arrive
                // over several calls.
                created += entities.size();
            },
            store);
        // The store lives no longer than the job, so its failure text is copied out for the
        // message below.
        if (store->failed()) failure = store->failure();
    });
    // A committed job is not enough: fewer contacts than the answer holds would make the entities
    // look faster, or leave the raw side a shorter recording. Either case ends the program.
    if (!result.committed() || created != kContacts) {
        std::fprintf(stderr, "the answer was not applied (%zu contacts): %s %s\n", created, result.message.c_str(),
                     failure.c_str());
        std::abort();
    }
}

using Value = quenrak::bench::StoredValue;
using Row = std::vector<Value>;

// The rows the entities wrote, recorded once from an empty database.
struct Recorded {
    std::string contactInsert;
    std::string fieldInsert;
    std::vector<Row> contacts;
    // Per contact (same order), its extension rows.
    std::vector<std::vector<Row>> fields;
};

// Takes the column names from a prepared SELECT, which knows them before its first step. For
// columns a and b of table T it gives "INSERT INTO T ([a], [b]) VALUES (?, ?)", so a row in the
// SELECT's column order fits the parameters one to one.
std::string insertOf(sqlite3_stmt* s, const char* table) {
    std::string columns;
    std::string marks;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        columns += std::string(i ? ", [" : "[") + sqlite3_column_name(s, i) + "]";
        marks += i ? ", ?" : "?";
    }
    return std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")";
}

// Applies the answer once to a database of its own and keeps the rows in memory for the rest of
// the process. The first call is slow, which is why runApply makes it before its timed loop.
const Recorded& recorded() {
    static const Recorded r = [] {
        Recorded out;
        auto context = openDatabase("record.db");
        applyThroughEntities(context);
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(), "SELECT * FROM Contact ORDER BY rid", -1, &s, nullptr);
            out.contactInsert = insertOf(s, "Contact");
            while (sqlite3_step(s) == SQLITE_ROW) out.contacts.push_back(quenrak::bench::storedRowOf(s));
            sqlite3_finalize(s);
            sqlite3_prepare_v2(c->handle(), "SELECT * FROM BadKeyValue WHERE belongToRID = ? ORDER BY rid", -1, &s,
                               nullptr);
            out.fieldInsert = insertOf(s, "BadKeyValue");
            for (const auto& contact : out.contacts) {
                // Relies on rid being the first column of Contact, just as applyRaw takes the item
                // id from the second. A change in the table's column order would break both.
                sqlite3_bind_int64(s, 1, contact[0].integer);
                std::vector<Row> fields;
                while (sqlite3_step(s) == SQLITE_ROW) fields.push_back(quenrak::bench::storedRowOf(s));
                // SQLite refuses to bind a new value to a statement that has been stepped and not
                // reset, so without this the next contact's rid would not take effect.
                sqlite3_reset(s);
                // Added even when empty, as for contacts without extension rows, so that fields[i]
                // keeps belonging to contacts[i].
                out.fields.push_back(std::move(fields));
            }
            sqlite3_finalize(s);
        });
        if (out.contacts.size() != kContacts) {
            std::fprintf(stderr, "recorded %zu contacts\n", out.contacts.size());
            std::abort();
        }
        return out;
    }();
    return r;
}

using Statement = quenrak::bench::RawStatement;

// The recorded rows written with prepared statements in one transaction:
// per contact the look-up by item id, the contact and its fields.
void applyRaw(const std::shared_ptr<gem::Context>& context) {
    const Recorded& r = recorded();
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3* db = c->handle();
        // The three statements are compiled once per application and reused for all contacts, so
        // their compiling is part of the time but is not paid per row.
        Statement find(db, "SELECT * FROM Contact WHERE itemID = ?");
        Statement insertContact(db, r.contactInsert);
        Statement insertField(db, r.fieldInsert);
        for (size_t i = 0; i < r.contacts.size(); ++i) {
            const std::string& itemID = r.contacts[i][1].bytes;
            // SQLITE_STATIC makes SQLite use the bytes in place. They belong to the recording,
            // which outlives the statement.
            sqlite3_bind_text(find.s, 1, itemID.data(), static_cast<int>(itemID.size()), SQLITE_STATIC);
            // What the look-up finds is not used; it runs for its cost, which the entities' side
            // has too.
            find.step();
            insertContact.bind(r.contacts[i]);
            insertContact.step();
            for (const auto& field : r.fields[i]) {
                insertField.bind(field);
                insertField.step();
            }
        }
        // Writes the key the row already holds, in the same transaction as the contacts, so the
        // cost of updating the folder is counted.
        execOrAbort(c, std::string("UPDATE Folder SET syncKey = '") + kSyncKey + "' WHERE folderID = '31'");
    });
}

// Without this, the next application would find the item ids already stored and would no longer be
// handling new contacts.
void forgetAnswer(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait(
        [](const std::shared_ptr<gem::ReadWriteConnection>& c) { execOrAbort(c, "DELETE FROM Contact"); });
}

template <bool kRaw>
void runApply(benchmark::State& state, const char* file) {
    auto context = openDatabase(file);
    // Called for both sides, so neither has the recording inside its timed loop. The benchmark
    // library may call this function several times while it settles on an iteration count; later
    // calls get the kept recording.
    recorded();
    for (auto _ : state) {
        if (kRaw) {
            applyRaw(context);
        } else {
            applyThroughEntities(context);
        }
        // The count and the deletion stay out of the figure. The count also shows whether the
        // inserts took effect, since applyRaw does not look at the result of its steps.
        state.PauseTiming();
        if (quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM Contact") != kContacts) {
            state.SkipWithError("the answer's contacts are not all stored");
            break;
        }
        forgetAnswer(context);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kContacts);
}

void BM_Apply1000Contacts_Entities(benchmark::State& state) { runApply<false>(state, "entities.db"); }
void BM_Apply1000Contacts_Raw(benchmark::State& state) { runApply<true>(state, "raw.db"); }
// Real time, because the calling thread waits while the database does the job; its own CPU time
// would miss most of the work.
BENCHMARK(BM_Apply1000Contacts_Entities)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Apply1000Contacts_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Builds the text ahead of the runs, so that no application pays for it.
    answerText();
    benchmark::Initialize(&argc, argv);
    // The library adds settings such as the minimum time to a benchmark's full name; keyed by
    // function name, the results can be found under the plain names used below.
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_Apply1000Contacts_Entities", "BM_Apply1000Contacts_Raw",
                                "1,000 new contacts, sync entities / raw statements", "at most 3");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
