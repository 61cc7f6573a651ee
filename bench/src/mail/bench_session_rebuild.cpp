// The conversation rebuild that ends the write job of one mail sync page:
// 100 new mails of 50 conversations (two each, one in the inbox and the
// answer in the sent folder, three tags each) rebuilt with every action bit
// in one write job,
// - into a database holding 50,000 other mails in 12,500 conversations,
//   with 200,000 MailTagRelation, 50,000 SessionTagRelation and 12,500
//   SessionFolderRelation rows;
// - next to raw prepared statements, each prepared once per job, doing the
//   rebuild's reads and writes on the same database in the same run (the
//   rows they write are those the rebuild wrote, recorded from a first
//   rebuild into an empty database);
// - next to the same page rebuilt into an empty database;
// - and, to show what the relation indexes buy, into the full database with
//   the indexes that serve the by-conversation and by-mail lookups of the
//   relation tables dropped.
// The page's mails are stored once, before the runs; after every iteration
// the conversations the run wrote are deleted again, untimed, so that each
// iteration rebuilds the same new conversations. Times are real times (the
// write jobs run on the database's own thread). Before the runs the program
// prints what the rebuild ran, statement by statement, once; the ratios of
// the times follow the figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "account_profile.h"
#include "attendee.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recorded_rows.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/stored_mails.h"
#include "folder.h"
#include "gem/context.h"
#include "mail.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail/session/session_manager.h"

namespace {

constexpr int kPageMails = 100;
constexpr int kPageSessions = 50;
constexpr int kStoredMails = 50000;
constexpr int kMailsPerStoredSession = 4;
constexpr int kTagsPerStoredRow = 4;
// Rows stored before the runs get rids far above those the runs hand out.
constexpr int64_t kStoredRidBase = 10000000;
constexpr int32_t kAllActions = 0xffff;
constexpr const char* kAccount = "bench@bench.test";

const std::string& benchDir() {
    static const std::string dir = quenrak::bench::freshBenchFolder("quenrak-bench-session-rebuild");
    return dir;
}

using quenrak::bench::execOrAbort;

// The stored mailbox, made with set-based statements: mails four to a
// conversation, four tags on each mail and each conversation, one folder
// relation per conversation.
void storeMailbox(const std::shared_ptr<gem::ReadWriteConnection>& c, int64_t inboxRid) {
    const std::string base = std::to_string(kStoredRidBase);
    const std::string mails = std::to_string(kStoredMails);
    const std::string sessions = std::to_string(kStoredMails / kMailsPerStoredSession);
    const std::string perSession = std::to_string(kMailsPerStoredSession);
    const std::string inbox = std::to_string(inboxRid);
    quenrak::bench::storeFolderMails(c, kStoredRidBase, kStoredMails, inboxRid, kMailsPerStoredSession, "pre-");
    // Tag values: the red flag, the server's important tag and two of fifty
    // user tags, as a mailbox that uses tags has them.
    const char* tagOf[kTagsPerStoredRow] = {"'1'", "'6'", "'t' || (i % 50)", "'t' || ((i + 7) % 50)"};
    for (int t = 0; t < kTagsPerStoredRow; ++t) {
        const std::string offset = std::to_string(kStoredRidBase + int64_t{t} * kStoredMails);
        execOrAbort(c, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + mails +
                           " - 1) INSERT INTO MailTagRelation (rid, tagValue, mailRid) SELECT " + offset + " + i, " +
                           tagOf[t] + ", " + base + " + i FROM k");
        execOrAbort(c, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + sessions +
                           " - 1) INSERT INTO SessionTagRelation (rid, tagValue, sessionRid) SELECT " + offset +
                           " + i, " + tagOf[t] + ", " + base + " + i FROM k");
    }
    execOrAbort(c, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + sessions +
                       " - 1) INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, isRead, sendDate, "
                       "subject, brief, bizType, lastMailRID) SELECT " +
                       base + " + i, 'pre-session-' || i, '', " + perSession +
                       ", 0, 1600000000 + i * 4, 'stored mail', 'brief', 0, " + base + " + i * 4 FROM k");
    execOrAbort(c, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + sessions +
                       " - 1) INSERT INTO SessionFolderRelation (rid, sessionRid, folderRid) SELECT " + base +
                       " + i, " + base + " + i, " + inbox + " FROM k");
}

std::shared_ptr<wan::Attendee> person(const std::string& name, const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(name);
    row->setEmail(email);
    return row;
}

// The page's mails, as a sync writes them: conversation k holds a mail from
// a correspondent in the inbox and the account's answer in the sent folder.
void storePage(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c,
               int64_t inboxRid, int64_t sentRid) {
    auto me = person("Bench", kAccount);
    for (int i = 0; i < kPageMails; ++i) {
        const int k = i / 2;
        const bool answer = i % 2 == 1;
        auto them = person("Correspondent " + std::to_string(k), "person" + std::to_string(k) + "@bench.test");
        auto mail = std::make_shared<wan::MutableMail>(context);
        mail->setItemID("page-" + std::to_string(i));
        mail->setSessionID("page-session-" + std::to_string(k));
        mail->setSubject("Subject of conversation " + std::to_string(k));
        mail->setBrief("brief of page mail " + std::to_string(i));
        mail->setSendDate(1700000000 + i * 60);
        mail->setIsRead(answer);
        mail->setPriority(3);
        mail->setFolderRID(static_cast<uint64_t>(answer ? sentRid : inboxRid));
        mail->setSender(answer ? me : them);
        mail->setFrom(answer ? me : them);
        mail->setToRecipients({answer ? them : me});
        mail->setTags(answer ? std::set<std::string>{"t3"} : std::set<std::string>{"1", "6", "t3"});
        mail->setHasAttachment(i % 4 == 0);
        if (!mail->insertObject(c)) {
            std::fprintf(stderr, "page mail %d was not stored\n", i);
            std::abort();
        }
    }
}

struct Database {
    std::shared_ptr<gem::Context> context;
    std::vector<std::shared_ptr<wan::Mail>> page;
};

std::shared_ptr<wan::MutableFolder> folder(const std::shared_ptr<gem::Context>& context, const char* id, int32_t type,
                                           const char* name) {
    auto row = std::make_shared<wan::MutableFolder>(context);
    row->setFolderID(id);
    row->setType(type);
    row->setAncestorType(type);
    row->setName(name);
    row->setPath(std::string(name) + "/");
    return row;
}

// Drops the indexes that serve the relation tables' lookups by conversation
// and by mail: every index of SessionTagRelation and MailTagRelation but the
// ones on tagValue, and SessionFolderRelation's on sessionRid.
void dropRelationIndexes(const std::shared_ptr<gem::ReadWriteConnection>& c) {
    std::vector<std::string> names;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c->handle(),
                       "SELECT m.name FROM sqlite_master m WHERE m.type = 'index' AND m.sql IS NOT NULL AND "
                       "((m.tbl_name IN ('SessionTagRelation', 'MailTagRelation') AND NOT EXISTS (SELECT 1 FROM "
                       "pragma_index_info(m.name) WHERE name = 'tagValue')) OR m.name = "
                       "'SessionFolderRelation_sessionRid_idx')",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const auto& name : names) execOrAbort(c, "DROP INDEX [" + name + "]");
}

Database openDatabase(const std::string& file, bool stored, bool relationIndexes) {
    Database db;
    int64_t inboxRid = 0;
    int64_t sentRid = 0;
    // Each database under its own name: the rebuild's folder-type cache is
    // keyed by it.
    db.context = quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, file + "@" + kAccount,
        [](const std::shared_ptr<gem::Context>& c) {
            wan::MailPersistentService().RegisterTables(c);
            wan::AccountProfile::registerClass(c);
        },
        [&](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::MailPersistentService().SetupTables(c, rw);
            wan::AccountProfile::setupTable(c, rw);
            auto profile = std::make_shared<wan::MutableAccountProfile>(c);
            profile->setEmail(kAccount);
            profile->setAliases({"alias@bench.test"});
            profile->insertObject(rw);
            auto inbox = folder(c, "1", 0, "Inbox");
            auto sent = folder(c, "3", 4, "Sent");
            inbox->insertObject(rw);
            sent->insertObject(rw);
            inboxRid = static_cast<int64_t>(inbox->rid());
            sentRid = static_cast<int64_t>(sent->rid());
            if (stored) storeMailbox(rw, inboxRid);
            storePage(c, rw, inboxRid, sentRid);
            if (!relationIndexes) dropRelationIndexes(rw);
        });
    db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Mail::queryWithCondition("itemID LIKE 'page-%' ORDER BY rid", c);
        while (q && q->next()) db.page.push_back(wan::Mail::objectFromQuery(q, 0, false));
    });
    if (db.page.size() != kPageMails) {
        std::fprintf(stderr, "%s holds %zu page mails\n", file.c_str(), db.page.size());
        std::abort();
    }
    return db;
}

void rebuild(const Database& db) {
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        zorvel::Singleton<wan::SessionManager>::sharedInstance()->RebuildSessions(c, db.page, kAllActions);
    });
}

// Back to the state before the rebuild: the page's conversations and their
// relations are deleted.
void forgetRebuild(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        const std::string page = "(SELECT rid FROM Session WHERE sessionID LIKE 'page-%')";
        execOrAbort(c, "DELETE FROM SessionTagRelation WHERE sessionRid IN " + page);
        execOrAbort(c, "DELETE FROM SessionFolderRelation WHERE sessionRid IN " + page);
        execOrAbort(c, "DELETE FROM Session WHERE sessionID LIKE 'page-%'");
    });
}

// ---- what the rebuild wrote, recorded once

using Value = quenrak::bench::StoredValue;
using Row = quenrak::bench::StoredRow;

struct RecordedSession {
    std::string sessionID;
    int64_t rid = 0;
    Row row;
    std::vector<std::pair<int64_t, std::string>> tags;  // relation rid, tag value
    std::vector<std::pair<int64_t, int64_t>> folders;   // relation rid, folder rid
};

struct Recorded {
    std::string insertSession;
    std::vector<RecordedSession> sessions;
    // Each statement text the rebuild ran and how often.
    std::map<std::string, int> statements;
};

// A statement prepared once and run many times, as a raw caller keeps it.
struct Statement {
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
    }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int64_t value) {
        sqlite3_bind_int64(s, ++at, value);
        return *this;
    }
    Statement& bind(const std::string& value) {
        sqlite3_bind_text(s, ++at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& bind(const Row& row) {
        for (const Value& v : row) {
            ++at;
            switch (v.type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(s, at, v.integer);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(s, at, v.real);
                    break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(s, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(s, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                default:
                    sqlite3_bind_null(s, at);
            }
        }
        return *this;
    }
    // Steps through every row, reading each column as a row reader does;
    // answers the number of rows.
    int rows() {
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const int type = sqlite3_column_type(s, i);
                if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                    benchmark::DoNotOptimize(sqlite3_column_blob(s, i));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(s, i));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_int64(s, i));
                }
            }
        }
        reset();
        return n;
    }
    void run() {
        if (sqlite3_step(s) != SQLITE_DONE) {
            std::fprintf(stderr, "%s: %s\n", sqlite3_sql(s), sqlite3_errmsg(sqlite3_db_handle(s)));
            std::abort();
        }
        reset();
    }
    void reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        at = 0;
    }
    sqlite3_stmt* s = nullptr;
    int at = 0;
};

const Recorded& recorded() {
    static const Recorded r = [] {
        Recorded out;
        Database db = openDatabase("record.db", false, true);
        db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3_trace_v2(
                c->handle(), SQLITE_TRACE_STMT,
                [](unsigned, void* statements, void* stmt, void* text) {
                    // Statements of triggers come as comments; count the
                    // statements the rebuild itself ran.
                    const char* sql = static_cast<const char*>(text);
                    if (sql && sql[0] != '-') {
                        (*static_cast<std::map<std::string, int>*>(statements))[sqlite3_sql(
                            static_cast<sqlite3_stmt*>(stmt))]++;
                    }
                    return 0;
                },
                &out.statements);
            zorvel::Singleton<wan::SessionManager>::sharedInstance()->RebuildSessions(c, db.page, kAllActions);
            sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr);
        });
        db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            Statement sessions(c->handle(), "SELECT * FROM Session WHERE sessionID LIKE 'page-%' ORDER BY rid");
            std::string columns;
            std::string marks;
            int sessionIdColumn = -1;
            for (int i = 0; i < sqlite3_column_count(sessions.s); ++i) {
                const std::string name = sqlite3_column_name(sessions.s, i);
                if (name == "sessionID") sessionIdColumn = i;
                columns += (i ? ", [" : "[") + name + "]";
                marks += i ? ", ?" : "?";
            }
            out.insertSession = "INSERT INTO Session (" + columns + ") VALUES (" + marks + ")";
            while (sqlite3_step(sessions.s) == SQLITE_ROW) {
                RecordedSession session;
                session.row = quenrak::bench::storedRowOf(sessions.s);
                session.rid = session.row[0].integer;
                session.sessionID = session.row[static_cast<size_t>(sessionIdColumn)].bytes;
                out.sessions.push_back(std::move(session));
            }
            Statement tags(c->handle(), "SELECT rid, tagValue FROM SessionTagRelation WHERE sessionRid = ? ORDER BY rid");
            Statement folders(c->handle(),
                              "SELECT rid, folderRid FROM SessionFolderRelation WHERE sessionRid = ? ORDER BY rid");
            for (auto& session : out.sessions) {
                tags.bind(session.rid);
                while (sqlite3_step(tags.s) == SQLITE_ROW) {
                    session.tags.emplace_back(sqlite3_column_int64(tags.s, 0),
                                              reinterpret_cast<const char*>(sqlite3_column_text(tags.s, 1)));
                }
                tags.reset();
                folders.bind(session.rid);
                while (sqlite3_step(folders.s) == SQLITE_ROW) {
                    session.folders.emplace_back(sqlite3_column_int64(folders.s, 0),
                                                 sqlite3_column_int64(folders.s, 1));
                }
                folders.reset();
            }
        });
        return out;
    }();
    return r;
}

void printRecorded() {
    const Recorded& r = recorded();
    int total = 0;
    std::printf("The rebuild of the page ran, in an empty database:\n");
    for (const auto& [sql, count] : r.statements) {
        std::printf("%6d  %s\n", count, sql.c_str());
        total += count;
    }
    std::printf("%6d  statements; %zu conversations written\n\n", total, r.sessions.size());
}

// The rebuild's reads and writes, per conversation in the order the
// builders run them: the conversation by id, the sent folder, the account
// profile, the conversation's mails (and once per job each of their
// folders), the tag relations replaced pair by pair after a look-up, the
// row inserted, the folder relations read and each new pair looked up and
// inserted.
void rebuildRaw(const Database& db) {
    const Recorded& r = recorded();
    db.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3* h = c->handle();
        Statement sessionById(h, "SELECT * FROM Session WHERE sessionID = ?");
        Statement folderOfType(h, "SELECT * FROM Folder WHERE type = ?");
        Statement profile(h, "SELECT * FROM AccountProfile");
        Statement mailsOfSession(h, "SELECT * FROM Mail WHERE sessionID = ? ORDER BY sendDate DESC");
        Statement folderByRid(h, "SELECT * FROM Folder WHERE rid = ?");
        Statement deleteTags(h, "DELETE FROM SessionTagRelation WHERE sessionRid = ?");
        Statement tagPair(h, "SELECT 1 FROM SessionTagRelation WHERE tagValue = ? and sessionRid = ? LIMIT 1");
        Statement insertTag(h, "INSERT INTO SessionTagRelation ('rid', 'tagValue', 'sessionRid') VALUES(?, ?, ?)");
        Statement insertSession(h, r.insertSession);
        Statement folderRelations(h, "SELECT * FROM SessionFolderRelation WHERE sessionRid = ?");
        Statement folderPair(h, "SELECT * FROM SessionFolderRelation WHERE sessionRid = ? AND folderRid = ?");
        Statement insertFolder(h,
                               "INSERT INTO SessionFolderRelation ('rid', 'sessionRid', 'folderRid') VALUES(?, ?, ?)");
        std::set<int64_t> foldersRead;
        for (const auto& session : r.sessions) {
            sessionById.bind(session.sessionID).rows();
            folderOfType.bind(int64_t{4}).rows();
            profile.rows();
            mailsOfSession.bind(session.sessionID).rows();
            for (const auto& mail : db.page) {
                if (mail->sessionID() != session.sessionID) continue;
                if (foldersRead.insert(static_cast<int64_t>(mail->folderRID())).second) {
                    folderByRid.bind(static_cast<int64_t>(mail->folderRID())).rows();
                }
            }
            deleteTags.bind(session.rid).run();
            for (const auto& [rid, value] : session.tags) {
                tagPair.bind(value).bind(session.rid).rows();
                insertTag.bind(rid).bind(value).bind(session.rid).run();
            }
            insertSession.bind(session.row).run();
            folderRelations.bind(session.rid).rows();
            for (const auto& [rid, folderRid] : session.folders) {
                folderPair.bind(session.rid).bind(folderRid).rows();
                insertFolder.bind(rid).bind(session.rid).bind(folderRid).run();
            }
        }
    });
}

void check(benchmark::State& state, const std::shared_ptr<gem::Context>& context) {
    const auto written =
        quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM Session WHERE sessionID LIKE 'page-%'");
    if (written != kPageSessions) state.SkipWithError("the page's conversations were not all written");
}

// Each benchmark's database, made once per program: the library calls a
// benchmark's function again for each of its trial runs, and each call
// stored the 50,000 mails again. Every iteration leaves the database as it
// found it.
const Database& sharedDatabase(const std::string& file, bool stored, bool relationIndexes) {
    // Kept to the end: the databases' queues outlive main's locals.
    static auto* const made = new std::map<std::string, Database>;
    auto found = made->find(file);
    if (found == made->end()) found = made->emplace(file, openDatabase(file, stored, relationIndexes)).first;
    return found->second;
}

template <bool kRaw>
void run(benchmark::State& state, const char* file, bool stored, bool relationIndexes) {
    recorded();
    const Database& db = sharedDatabase(file, stored, relationIndexes);
    for (auto _ : state) {
        if (kRaw) {
            rebuildRaw(db);
        } else {
            rebuild(db);
        }
        state.PauseTiming();
        check(state, db.context);
        forgetRebuild(db.context);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPageSessions);
}

void BM_Rebuild_50k(benchmark::State& state) { run<false>(state, "rebuild-50k.db", true, true); }
void BM_Raw_50k(benchmark::State& state) { run<true>(state, "raw-50k.db", true, true); }
void BM_Rebuild_Empty(benchmark::State& state) { run<false>(state, "rebuild-empty.db", false, true); }
void BM_Rebuild_50k_NoRelationIndexes(benchmark::State& state) {
    run<false>(state, "rebuild-50k-noindex.db", true, false);
}
BENCHMARK(BM_Rebuild_50k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Raw_50k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Rebuild_Empty)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Rebuild_50k_NoRelationIndexes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    printRecorded();
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_Rebuild_50k", "BM_Raw_50k",
                                "rebuild of 50 conversations beside 50,000 mails, rebuild / raw statements",
                                "at most 2");
    reporter.printRealTimeRatio("BM_Rebuild_50k", "BM_Rebuild_Empty",
                                "rebuild of 50 conversations, beside 50,000 mails / in an empty database",
                                "at most 1.5");
    reporter.printRealTimeRatio("BM_Rebuild_50k_NoRelationIndexes", "BM_Rebuild_Empty",
                                "the same without the relation indexes / in an empty database");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
