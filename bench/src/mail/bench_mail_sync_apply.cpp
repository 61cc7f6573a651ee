// One folder sync answer of 200 new mails (a sender, three to, two cc, two
// attachments, two tags and a 10 KB body each) applied by the mail sync
// entities in one write job, into a database holding no mail and into one
// holding 50,000, next to raw prepared statements that write exactly the
// rows the entities wrote (recorded from a first application) with the same
// look-ups (the mail by server id, each address in the address cache) in
// one transaction on the same kind of database in the same run. After every
// iteration the 200 mails and their addresses are deleted again, untimed, so
// that each one starts from the same database. The entities' side includes
// reading the answer's JSON, as a sync does; the raw side gets its values
// ready-made. Times are real times (the write jobs run on the database's
// own thread). The ratios of the times are printed after the figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/src/mail/stored_mails.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recorded_rows.h"
#include "bench/support/recording_reporter.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/registry/sync_entity_factory.h"

namespace {

constexpr int kMails = 200;
constexpr int kStored = 50000;
using quenrak::bench::execOrAbort;
using quenrak::bench::storeMails;
constexpr const char* kFolderId = "1";
constexpr const char* kSyncKey = "key-1";

std::string benchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-mail-sync";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

json11::Json address(const std::string& who) {
    return json11::Json::object{{"address", who + "@bench.test"}, {"alias", "Person " + who}};
}

// The answer, made once.
const std::string& answerText() {
    static const std::string text = [] {
        const std::string body(10 * 1024, 'b');
        json11::Json::array items;
        for (int i = 0; i < kMails; ++i) {
            const std::string n = std::to_string(i);
            json11::Json::array attachments;
            for (int k = 0; k < 2; ++k) {
                attachments.push_back(json11::Json::object{{"id", "att-" + n + "-" + std::to_string(k)},
                                                           {"name", "report " + std::to_string(k) + ".pdf"},
                                                           {"size", 123456 + i}});
            }
            items.push_back(json11::Json::object{
                {"action", 1},
                {"itemId", "b-" + n},
                {"subject", "Subject of mail " + n},
                {"summary", "summary of mail " + n},
                {"bodyHTML", body},
                {"date", 1700000000000.0 + i * 1000.0},
                {"read", i % 2 == 0},
                {"priority", 3},
                {"sessionId", "session-" + std::to_string(i / 4)},
                {"from", address("sender" + std::to_string(i % 40))},
                {"to", json11::Json::array{address("to" + std::to_string(i % 50)),
                                           address("to" + std::to_string((i + 1) % 50)),
                                           address("to" + std::to_string((i + 2) % 50))}},
                {"cc", json11::Json::array{address("cc" + std::to_string(i % 30)),
                                           address("cc" + std::to_string((i + 7) % 30))}},
                {"attachList", attachments},
                {"tags", json11::Json::array{"1", "6"}},
            });
        }
        json11::Json folder = json11::Json::object{{"folderId", kFolderId}, {"folderType", 1}, {"syncKey", kSyncKey},
                                                   {"items", items},        {"more", false},   {"forceFullSync", false},
                                                   {"oldestItemId", ""}};
        return json11::Json(
                   json11::Json::object{{"resultCode", 200},
                                        {"data", json11::Json::object{{"folders", json11::Json::array{folder}}}}})
            .dump();
    }();
    return text;
}

void registerEntities() {
    static bool done = [] {
        wan::ISyncEntityFactory::Register(wan::MailSyncEntity::kItemType, new wan::MailSyncEntityFactory());
        return true;
    }();
    (void)done;
}

std::shared_ptr<gem::Context> openDatabase(const std::string& file, int stored) {
    registerEntities();
    auto context = quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, "bench@bench.test",
        [](const std::shared_ptr<gem::Context>& c) { wan::MailPersistentService().RegisterTables(c); },
        [stored](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::MailPersistentService().SetupTables(c, rw);
            auto folder = std::make_shared<wan::MutableFolder>();
            folder->setFolderID(kFolderId);
            folder->setType(0);
            folder->setAncestorType(0);
            folder->setName("Inbox");
            folder->setPath("Inbox/");
            folder->setSyncKey(kSyncKey);
            folder->addToContext(c);
            folder->insertObject(rw);
            storeMails(rw, stored);
        });
    return context;
}

std::shared_ptr<wan::Folder> folderOf(const std::shared_ptr<gem::Context>& context) {
    std::shared_ptr<wan::Folder> row;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Folder::queryWithCondition("folderID = ?", c);
        q->bind(std::string(kFolderId));
        if (q->next()) row = wan::Folder::objectFromQuery(q, 0, false);
    });
    return row;
}

// The answer applied in one write job as the sync service applies it.
void applyThroughEntities(const std::shared_ptr<gem::Context>& context) {
    auto parent = std::make_shared<wan::MailFolderSyncEntity>();
    parent->InitWithFolder(folderOf(context));
    auto params =
        std::make_shared<wan::SyncV1Param>(kSyncKey, kFolderId, "", "", 1, 0, kMails, 0, 100, 0, false, false, false);
    std::string parseError;
    auto response = std::make_shared<wan::ApiSyncItemV1Response>(json11::Json::parse(answerText(), parseError),
                                                                 wan::SyncV1ParamList{params});
    response->typeName = wan::MailSyncEntity::kItemType;
    if (response->results.size() != 1 || response->results[0]->items.size() != kMails) {
        std::fprintf(stderr, "the answer holds %zu folders\n", response->results.size());
        std::abort();
    }
    wan::SyncServiceV1 service("bench@bench.test");
    size_t created = 0;
    std::string failure;
    auto result = context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto store = std::make_shared<wan::SyncBizStoreContext>(c, context);
        service.SyncServiceV1::ProcessApiResponse(
            {parent}, response,
            [&](bool, int32_t, const std::string&, const wan::SyncEntityList& entities, bool) {
                created += entities.size();
            },
            store);
        if (store->failed()) failure = store->failure();
    });
    if (!result.committed() || created != kMails) {
        std::fprintf(stderr, "the answer was not applied (%zu mails): %s %s\n", created, result.message.c_str(),
                     failure.c_str());
        std::abort();
    }
}

using Value = quenrak::bench::StoredValue;
struct Table {
    std::string insert;
    std::vector<std::vector<Value>> rows;
    int keyColumn = -1;  // the column naming the mail (or the address)
};

// The rows the entities wrote for the answer, by table, recorded once from
// an application into an empty database.
struct Recorded {
    std::map<std::string, Table> tables;
    // Per mail: its itemID, row and the rows of it in the other tables.
    struct Mail {
        std::string itemId;
        int64_t rid = 0;
    };
    std::vector<Mail> mails;
};

const char* const kKeys[][2] = {{"Mail", "rid"},
                                {"MailBody", "rid"},
                                {"MailAttendeeRelation", "mailRid"},
                                {"Attachment", "parentRID"},
                                {"MailTagRelation", "mailRid"},
                                {"Attendee", "email"}};

const Recorded& recorded() {
    static const Recorded r = [] {
        Recorded out;
        auto context = openDatabase("record.db", 0);
        applyThroughEntities(context);
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            for (const auto& key : kKeys) {
                Table table;
                sqlite3_stmt* s = nullptr;
                sqlite3_prepare_v2(c->handle(), (std::string("SELECT * FROM ") + key[0] + " ORDER BY rid").c_str(), -1,
                                   &s, nullptr);
                std::string columns;
                std::string marks;
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const std::string name = sqlite3_column_name(s, i);
                    if (name == key[1]) table.keyColumn = i;
                    columns += (i ? ", [" : "[") + name + "]";
                    marks += i ? ", ?" : "?";
                }
                table.insert = std::string("INSERT INTO ") + key[0] + " (" + columns + ") VALUES (" + marks + ")";
                while (sqlite3_step(s) == SQLITE_ROW) {
                    table.rows.push_back(quenrak::bench::storedRowOf(s));
                }
                sqlite3_finalize(s);
                if (table.keyColumn < 0) {
                    std::fprintf(stderr, "no column %s in %s\n", key[1], key[0]);
                    std::abort();
                }
                out.tables[key[0]] = std::move(table);
            }
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(), "SELECT itemID, rid FROM Mail WHERE itemID LIKE 'b-%' ORDER BY rid", -1, &s,
                               nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                out.mails.push_back(
                    {reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1)});
            }
            sqlite3_finalize(s);
        });
        if (out.mails.size() != kMails) {
            std::fprintf(stderr, "recorded %zu mails\n", out.mails.size());
            std::abort();
        }
        return out;
    }();
    return r;
}

using Statement = quenrak::bench::RawStatement;

// The recorded rows written with prepared statements in one transaction:
// per mail the look-up by server id, the mail, its body, each address
// looked up (and stored when new), the relations, attachments and tags.
void applyRaw(const std::shared_ptr<gem::Context>& context) {
    const Recorded& r = recorded();
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3* db = c->handle();
        Statement findMail(db, "SELECT rid FROM Mail WHERE itemID = ?");
        Statement findAddress(db, "SELECT rid FROM Attendee WHERE email = ?");
        std::map<std::string, std::unique_ptr<Statement>> inserts;
        for (const auto& [name, table] : r.tables) inserts[name] = std::make_unique<Statement>(db, table.insert);
        // The rows of each table by the mail (or address) they belong to.
        std::map<std::string, std::multimap<std::string, const std::vector<Value>*>> byKey;
        for (const auto& [name, table] : r.tables) {
            for (const auto& row : table.rows) {
                const Value& key = row[static_cast<size_t>(table.keyColumn)];
                byKey[name].emplace(key.type == SQLITE_INTEGER ? std::to_string(key.integer) : key.bytes, &row);
            }
        }
        int emailColumn = -1;
        {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT * FROM MailAttendeeRelation LIMIT 0", -1, &s, nullptr);
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (std::string(sqlite3_column_name(s, i)) == "email") emailColumn = i;
            }
            sqlite3_finalize(s);
        }
        for (const auto& mail : r.mails) {
            sqlite3_bind_text(findMail.s, 1, mail.itemId.c_str(), -1, SQLITE_STATIC);
            findMail.step();
            const std::string rid = std::to_string(mail.rid);
            auto writeAll = [&](const char* table) {
                auto range = byKey[table].equal_range(rid);
                for (auto it = range.first; it != range.second; ++it) {
                    if (std::string(table) == "MailAttendeeRelation") {
                        const std::string& email = (*it->second)[static_cast<size_t>(emailColumn)].bytes;
                        sqlite3_bind_text(findAddress.s, 1, email.c_str(), -1, SQLITE_STATIC);
                        if (!findAddress.step()) {
                            auto address = byKey["Attendee"].find(email);
                            if (address != byKey["Attendee"].end()) {
                                inserts["Attendee"]->bind(*address->second);
                                inserts["Attendee"]->step();
                            }
                        }
                    }
                    inserts[table]->bind(*it->second);
                    inserts[table]->step();
                }
            };
            for (const char* table : {"Mail", "MailBody", "MailAttendeeRelation", "Attachment", "MailTagRelation"}) {
                writeAll(table);
            }
        }
        execOrAbort(c, std::string("UPDATE Folder SET syncKey = '") + kSyncKey + "' WHERE folderID = '1'");
    });
}

// Back to the state before the answer: the triggers take the bodies,
// relations and attachments with the mails.
void forgetAnswer(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        execOrAbort(c, "DELETE FROM Mail WHERE itemID LIKE 'b-%'");
        execOrAbort(c, "DELETE FROM Attendee WHERE email LIKE '%@bench.test'");
    });
}

void checkApplied(benchmark::State& state, const std::shared_ptr<gem::Context>& context, int stored) {
    const auto mails = quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM Mail WHERE itemID LIKE 'b-%'");
    const auto relations = quenrak::bench::firstValueOf(
        context,
        "SELECT COUNT(*) FROM MailAttendeeRelation r JOIN Mail m ON m.rid = r.mailRid WHERE m.itemID LIKE 'b-%'");
    if (mails != kMails) state.SkipWithError("the answer's mails are not all stored");
    state.counters["relations"] = static_cast<double>(relations);
    state.counters["stored"] = stored;
}

// Each benchmark's database, made once per program: the library calls a
// benchmark's function again for each of its trial runs, and each call
// stored the 50,000 mails again. Every iteration leaves the database as it
// found it.
std::shared_ptr<gem::Context> sharedDatabase(const std::string& file, int stored) {
    // Kept to the end: the databases' queues outlive main's locals.
    static auto* const made = new std::map<std::string, std::shared_ptr<gem::Context>>;
    auto& context = (*made)[file];
    if (!context) context = openDatabase(file, stored);
    return context;
}

template <bool kRaw>
void runApply(benchmark::State& state, const char* file, int stored) {
    auto context = sharedDatabase(file, stored);
    recorded();
    for (auto _ : state) {
        if (kRaw) {
            applyRaw(context);
        } else {
            applyThroughEntities(context);
        }
        state.PauseTiming();
        checkApplied(state, context, stored);
        forgetAnswer(context);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMails);
}

void BM_Apply200_Entities_Empty(benchmark::State& state) { runApply<false>(state, "entities-empty.db", 0); }
void BM_Apply200_Raw_Empty(benchmark::State& state) { runApply<true>(state, "raw-empty.db", 0); }
void BM_Apply200_Entities_50k(benchmark::State& state) { runApply<false>(state, "entities-50k.db", kStored); }
void BM_Apply200_Raw_50k(benchmark::State& state) { runApply<true>(state, "raw-50k.db", kStored); }
BENCHMARK(BM_Apply200_Entities_Empty)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Apply200_Raw_Empty)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Apply200_Entities_50k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Apply200_Raw_50k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    answerText();
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_Apply200_Entities_Empty", "BM_Apply200_Raw_Empty",
                                "200 mails into an empty database, sync entities / raw statements", "at most 3");
    reporter.printRealTimeRatio("BM_Apply200_Entities_50k", "BM_Apply200_Raw_50k",
                                "200 mails beside 50,000, sync entities / raw statements", "at most 3");
    reporter.printRealTimeRatio("BM_Apply200_Entities_50k", "BM_Apply200_Entities_Empty",
                                "sync entities, beside 50,000 mails / into an empty database", "at most 1.5");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
