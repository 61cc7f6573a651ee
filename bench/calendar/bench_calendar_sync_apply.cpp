// One calendar folder's sync answer of 500 new items applied by the calendar
// sync entities in one write job, with the account's twelve cached months of
// 2025 expanded as the items are stored, next to raw prepared statements
// that write exactly the rows the entities wrote (recorded from a first
// application: items, events, rules, attendees, local times and every
// occurrence) with the same look-up (the item by folder and item id) in one
// transaction on the same kind of database in the same run.
//
// Of the 500 items, 300 are series in Berlin (daily on weekdays, weekly on
// two days with two deleted dates, monthly on the last Friday), every third
// of them with a moved occurrence as a second event; 200 are single events,
// half of them with two attendees. After every iteration the items are
// deleted again, untimed. The entities' side includes reading the answer's
// JSON, as a sync does; the raw side gets its values ready-made.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timezone_provider.h"
#include "account_config.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recorded_rows.h"
#include "bench/support/recording_reporter.h"
#include "calendar/service/calendar_persistent_service.h"
#include "calendar/sync/calendar_sync_entity.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/registry/sync_entity_factory.h"

namespace {

constexpr int kItems = 500;
// Items with an index below this become series. The choice by index modulo 3 then gives 100 of
// each rule, and the 100 of the first kind carry a second event, so the answer holds 600 events in
// 500 items.
constexpr int kSeries = 300;
// applyRaw repeats this id as a literal in its UPDATE, so the two have to change together.
constexpr const char* kFolderId = "cal";
// The stored folder, the request parameters and the answer all carry this one key. An application
// therefore leaves the folder's key as it was, and forgetAnswer has no need to restore it.
constexpr const char* kSyncKey = "key-1";
constexpr const char* kZone = "Europe/Berlin";
constexpr const char* kEmail = "bench-calendar-sync@example.com";
// The tables a calendar item's rows live in, in the order they are written
// back raw.
constexpr const char* kTables[] = {"LocalTime",     "CalendarRecurrence", "CalendarAttendee",
                                   "CalendarEvent", "Calendar",           "CalendarInstance"};
using quenrak::bench::execOrAbort;

// Fixes the system zone reported to the SDK, so that it does not depend on the setting of the
// machine the benchmark runs on.
class BerlinZone final : public zorvel_gen::PlatformTimezoneProvider {
public:
    std::string CurrentSystemTimeZoneID() override { return kZone; }
};

// The folder is created on the first call and its path kept, so the databases opened later land
// beside each other and main can remove them together.
std::string benchDir() {
    static const std::string dir = quenrak::bench::freshBenchFolder("quenrak-bench-calendar-sync");
    return dir;
}

// Milliseconds of a Berlin wall-clock time in 2025. The cast comes before the multiplication, so
// the product is a 64-bit integer: 1 January, 08:00 is 07:00 UTC, 1735714800 s, and gives
// 1735714800000.
long long millis(int month, int day, int hour) {
    return static_cast<long long>(zorvel::DateTime(2025, month, day, hour, 0, 0, kZone).secSince1970()) * 1000;
}

// The wall-clock form of what millis gives as an instant. eventAt passes the same month, day and
// hour to both, which keeps the two forms of a start or end in agreement.
json11::Json::object localTime(int month, int day, int hour) {
    return {{"year", 2025}, {"month", month}, {"day", day}, {"hour", hour}, {"minute", 0}, {"second", 0},
            {"tzId", kZone}};
}

// A one-hour event. Callers pass hours from 8 to 17, so hour + 1 is at most 18 and the end stays
// on the same day.
json11::Json::object eventAt(const std::string& subject, int month, int day, int hour) {
    return {{"subject", subject},
            {"startTime", millis(month, day, hour)},
            {"endTime", millis(month, day, hour + 1)},
            {"dtStart", localTime(month, day, hour)},
            {"dtEnd", localTime(month, day, hour + 1)},
            {"organizerEmail", kEmail},
            {"location", "Room " + std::to_string(day)}};
}

// Built once and kept as text. main calls this before the benchmarks run, so generating the answer
// is not timed, while parsing it is part of each application.
const std::string& answerText() {
    static const std::string text = [] {
        json11::Json::array items;
        for (int i = 0; i < kItems; ++i) {
            const std::string n = std::to_string(i);
            // For series the month follows the same remainder as the rule: daily ones start in
            // January, weekly ones in February, monthly ones in March. Item 4 starts on 5 February
            // at 12:00.
            const int month = 1 + i % 3;
            // Stops at 28 so that the day exists in February 2025 as well.
            const int day = 1 + i % 28;
            const int hour = 8 + i % 9;
            json11::Json::array events;
            if (i < kSeries) {
                auto event = eventAt("Series " + n, month, day, hour);
                // The rule has neither a count nor an end date, so the series itself sets no limit
                // to its occurrences; the cached months stored by openDatabase matter for how many
                // rows result.
                json11::Json::object rule{{"interval", 1}};
                switch (i % 3) {
                    case 0:
                        rule["freq"] = "DAILY";
                        rule["byDayListOfWeek"] = json11::Json::array{
                            json11::Json::object{{"weekday", "MO"}}, json11::Json::object{{"weekday", "TU"}},
                            json11::Json::object{{"weekday", "WE"}}, json11::Json::object{{"weekday", "TH"}},
                            json11::Json::object{{"weekday", "FR"}}};
                        break;
                    case 1:
                        rule["freq"] = "WEEKLY";
                        rule["byDayListOfWeek"] = json11::Json::array{json11::Json::object{{"weekday", "TU"}},
                                                                      json11::Json::object{{"weekday", "TH"}}};
                        // 6 May and 10 June 2025 are both Tuesdays, and the hour is that of the
                        // series, so both instants fall on occurrences. They are worked out in
                        // summer time: for item 1, 09:00 on 6 May is 07:00 UTC, although its
                        // February start is at 08:00 UTC.
                        event["exceptionDateList"] =
                            json11::Json::array{json11::Json::object{{"dateTime", millis(5, 6, hour)}},
                                                json11::Json::object{{"dateTime", millis(6, 10, hour)}}};
                        break;
                    default:
                        rule["freq"] = "MONTHLY";
                        // A number of -1 counts from the end of the month, so FR with -1 is the
                        // last Friday, for example 28 March 2025. The number is passed as a
                        // string.
                        rule["byDayListOfWeek"] =
                            json11::Json::array{json11::Json::object{{"weekday", "FR"}, {"number", "-1"}}};
                        break;
                }
                event["recurRuleList"] = json11::Json::array{rule};
                events.push_back(event);
                if (i % 3 == 0) {
                    // One occurrence moved an hour later, as an exception.
                    auto moved = eventAt("Series " + n + " moved", 7, 1 + i % 28, hour + 1);
                    // recurId holds the original start, while the event's own times hold the new
                    // one. For item 0 that is 08:00 on 1 July, moved to 09:00.
                    moved["recurId"] = json11::Json::object{{"dateTime", millis(7, 1 + i % 28, hour)}};
                    events.push_back(moved);
                }
            } else {
                // Single events are spread over all twelve months and so stay within the cached
                // year. Item 300 falls on 21 January at 11:00.
                auto event = eventAt("Meeting " + n, 1 + i % 12, day, hour);
                // The even indices from 300 to 498 give 100 events with two attendees, 200
                // attendees in all. The index in the address keeps them distinct between items.
                if (i % 2 == 0) {
                    event["attendeeList"] = json11::Json::array{
                        json11::Json::object{{"address", "ada" + n + "@example.com"}, {"alias", "Ada"},
                                             {"role", "REQ-PARTICIPANT"}, {"status", "NEEDS-ACTION"}},
                        json11::Json::object{{"address", "bob" + n + "@example.com"}, {"alias", "Bob"},
                                             {"role", "OPT-PARTICIPANT"}, {"status", "ACCEPTED"}}};
                }
                events.push_back(event);
            }
            // The item id has to be unique within the folder, because items are looked up by
            // folder and item id.
            items.push_back(json11::Json::object{
                {"action", 1}, {"itemId", "item-" + n}, {"folderId", kFolderId}, {"eventList", events}});
        }
        json11::Json folder = json11::Json::object{{"folderId", kFolderId}, {"folderType", 200}, {"syncKey", kSyncKey},
                                                   {"items", items},        {"more", false},     {"forceFullSync", false},
                                                   {"oldestItemId", ""}};
        return json11::Json(
                   json11::Json::object{{"resultCode", 200},
                                        {"data", json11::Json::object{{"folders", json11::Json::array{folder}}}}})
            .dump();
    }();
    return text;
}

// Opens a database holding the calendar tables, one folder row and one account configuration, but
// no items. The recording and both benchmark sides start from this same state, which is what lets
// row ids recorded in one database be used in another.
std::shared_ptr<gem::Context> openDatabase(const std::string& file) {
    // A static initialiser, so the factory is registered once per process however many databases
    // are opened.
    static bool registered = [] {
        wan::ISyncEntityFactory::Register(wan::CalendarSyncEntity::kItemType, new wan::CalendarSyncEntityFactory());
        return true;
    }();
    (void)registered;
    auto context = quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, kEmail,
        [](const std::shared_ptr<gem::Context>& c) { wan::CalendarPersistentService().RegisterTables(c); },
        [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::CalendarPersistentService().SetupTables(c, rw);
            // This row has to exist before an answer is applied: folderOf finds it by its folder
            // id, and the recorded items refer to its row id.
            auto folder = std::make_shared<wan::MutableFolder>(c);
            folder->setFolderID(kFolderId);
            folder->setType(200);
            folder->setName("Calendar");
            folder->setSyncKey(kSyncKey);
            folder->insertObject(rw);
            auto config = std::make_shared<wan::MutableAccountConfig>(c);
            // Month starts are Berlin midnights in seconds, not milliseconds. January 2025 is
            // 1735686000, which is 23:00 UTC on 31 December 2024.
            std::set<int64_t> months;
            for (int m = 1; m <= 12; ++m) months.insert(zorvel::DateTime(2025, m, 1, 0, 0, 0, kZone).secSince1970());
            config->setCachedMonths(months);
            config->insertObject(rw);
        });
    return context;
}

// Reads the folder row anew on each call and returns null if there is none. applyThroughEntities
// calls it, so this read counts towards the entities' time.
std::shared_ptr<wan::Folder> folderOf(const std::shared_ptr<gem::Context>& context) {
    std::shared_ptr<wan::Folder> row;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Folder::queryWithCondition("folderID = ?", c);
        q->bind(std::string(kFolderId));
        if (q->next()) row = wan::Folder::objectFromQuery(q, 0, false);
    });
    return row;
}

// Applies the whole answer in one write job and aborts unless the job commits and exactly kItems
// entities are reported, so a partial result is neither recorded nor timed.
void applyThroughEntities(const std::shared_ptr<gem::Context>& context) {
    auto parent = std::make_shared<wan::FolderSyncEntity>();
    parent->InitWithFolder(folderOf(context));
    auto params = std::make_shared<wan::SyncV1Param>(kSyncKey, kFolderId, "", "", 200, 7, kItems, 0, 100, 0, false,
                                                     false, false);
    std::string parseError;
    auto response = std::make_shared<wan::ApiSyncItemV1Response>(json11::Json::parse(answerText(), parseError),
                                                                 wan::SyncV1ParamList{params});
    // This must be the type under which openDatabase registered the calendar entity factory.
    response->typeName = wan::CalendarSyncEntity::kItemType;
    wan::SyncServiceV1 service(kEmail);
    size_t created = 0;
    std::string failure;
    // The job captures the locals here by reference. That holds because the call waits for the job
    // to end before they are read or go out of scope.
    auto result = context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto store = std::make_shared<wan::SyncBizStoreContext>(c, context);
        service.SyncServiceV1::ProcessApiResponse(
            {parent}, response,
            [&](bool, int32_t, const std::string&, const wan::SyncEntityList& entities, bool) {
                // Added up rather than assigned, so the total is also right if the callback is
                // called for several batches.
                created += entities.size();
            },
            store);
        // The store lives only inside the job, so its message is copied out for the report below.
        if (store->failed()) failure = store->failure();
    });
    if (!result.committed() || created != kItems) {
        std::fprintf(stderr, "the answer was not applied (%zu items): %s %s\n", created, result.message.c_str(),
                     failure.c_str());
        std::abort();
    }
}

using Value = quenrak::bench::StoredValue;
using Row = std::vector<Value>;

// The insert statement has one placeholder per column in the order of SELECT *, and the rows hold
// their values in that order. The rid column is among them, so replaying a row also restores its
// row id and the references to it.
struct Table {
    std::string name;
    std::string insert;
    std::vector<Row> rows;
};

// What the entities wrote, recorded once from a database with no item:
// the rows of each table above the largest row id it held before.
struct Recorded {
    std::vector<Table> tables;
    // Taken from the recording database but also used by forgetAnswer on the other two, which is
    // valid because openDatabase fills them all alike.
    std::map<std::string, int64_t> before;
    std::vector<std::string> itemIds;
    int64_t folderRid = 0;
    size_t instances = 0;
};

// Needs a prepared statement but no row, since the names come from its column list. Columns rid
// and itemID of Calendar give INSERT INTO Calendar ([rid], [itemID]) VALUES (?, ?). The brackets
// let a column bear the name of an SQL keyword.
std::string insertOf(sqlite3_stmt* s, const std::string& table) {
    std::string columns;
    std::string marks;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        columns += std::string(i ? ", [" : "[") + sqlite3_column_name(s, i) + "]";
        marks += i ? ", ?" : "?";
    }
    return "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
}

std::map<std::string, int64_t> largestRids(const std::shared_ptr<gem::Context>& context) {
    std::map<std::string, int64_t> out;
    for (const char* table : kTables) {
        // MAX over an empty table is NULL. Turned into 0, it makes the later condition rid > 0
        // match every row.
        const std::string sql = std::string("SELECT IFNULL(MAX(rid), 0) FROM ") + table;
        out[table] = quenrak::bench::firstValueOf(context, sql.c_str());
    }
    return out;
}

// Runs the entities once on a database of its own and keeps the result for the rest of the
// process. main makes the first call, so the recording does not fall into a timed loop.
const Recorded& recorded() {
    static const Recorded r = [] {
        Recorded out;
        auto context = openDatabase("record.db");
        // Has to come before the application: taken afterwards, the limits would include the new
        // rows and the queries below would find nothing.
        out.before = largestRids(context);
        out.folderRid = static_cast<int64_t>(folderOf(context)->rid());
        applyThroughEntities(context);
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            for (const char* name : kTables) {
                Table table;
                table.name = name;
                sqlite3_stmt* s = nullptr;
                const std::string sql = "SELECT * FROM " + table.name + " WHERE rid > ? ORDER BY rid";
                sqlite3_prepare_v2(c->handle(), sql.c_str(), -1, &s, nullptr);
                sqlite3_bind_int64(s, 1, out.before[table.name]);
                table.insert = insertOf(s, table.name);
                while (sqlite3_step(s) == SQLITE_ROW) table.rows.push_back(quenrak::bench::storedRowOf(s));
                sqlite3_finalize(s);
                out.tables.push_back(std::move(table));
            }
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(), "SELECT itemID FROM Calendar ORDER BY rid", -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                out.itemIds.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            }
            sqlite3_finalize(s);
        });
        out.instances = static_cast<size_t>(quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM CalendarInstance"));
        // Without occurrences the comparison would leave out the expansion of series, so a
        // recording with none is refused just like one with items missing.
        if (out.itemIds.size() != kItems || out.instances == 0) {
            std::fprintf(stderr, "recorded %zu items, %zu occurrences\n", out.itemIds.size(), out.instances);
            std::abort();
        }
        return out;
    }();
    return r;
}

using Statement = quenrak::bench::RawStatement;

// The recorded rows written with prepared statements in one transaction,
// after one look-up per item of the folder's row for its item id.
void applyRaw(const std::shared_ptr<gem::Context>& context) {
    const Recorded& r = recorded();
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3* db = c->handle();
        // Between iterations the items are deleted, so these look-ups find no row, as is the case
        // for the entities when they look for a new item.
        Statement find(db, "SELECT * FROM Calendar WHERE folderRID = ? AND itemID = ?");
        for (const auto& itemId : r.itemIds) {
            sqlite3_bind_int64(find.s, 1, r.folderRid);
            // SQLITE_STATIC tells SQLite not to copy the text. The ids belong to the static
            // recording, so the pointer outlives the statement.
            sqlite3_bind_text(find.s, 2, itemId.data(), static_cast<int>(itemId.size()), SQLITE_STATIC);
            find.step();
        }
        // One statement is prepared per table and reused for its rows, tables in the order of
        // kTables.
        for (const auto& table : r.tables) {
            Statement insert(db, table.insert);
            for (const auto& row : table.rows) {
                insert.bind(row);
                insert.step();
            }
        }
        execOrAbort(c, std::string("UPDATE Folder SET syncKey = '") + kSyncKey + "' WHERE folderID = 'cal'");
    });
}

// Brings a database back to its state before the answer. The condition is a lower limit, not a
// list of ids, so it also covers entity rows that get other ids in later iterations.
void forgetAnswer(const std::shared_ptr<gem::Context>& context) {
    const auto& before = recorded().before;
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Last table first: the occurrences and events go before their
        // items, so that the trigger deleting an item's occurrences and
        // events with it finds none left to look for.
        for (auto table = std::rbegin(kTables); table != std::rend(kTables); ++table) {
            execOrAbort(c, std::string("DELETE FROM ") + *table + " WHERE rid > " + std::to_string(before.at(*table)));
        }
    });
}

template <bool kRaw>
void runApply(benchmark::State& state, const char* file) {
    // Google Benchmark may call this function several times while it settles the number of
    // iterations. Opening the database stays outside the timed loop.
    auto context = openDatabase(file);
    const size_t instances = recorded().instances;
    for (auto _ : state) {
        if (kRaw) {
            applyRaw(context);
        } else {
            applyThroughEntities(context);
        }
        state.PauseTiming();
        // Both counts cover whole tables, so rows left over from an earlier iteration are noticed
        // as well as missing ones.
        if (quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM CalendarInstance") !=
                static_cast<int64_t>(instances) ||
            quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM Calendar") != kItems) {
            state.SkipWithError("the answer's rows are not all stored");
            break;
        }
        // Must finish before the next iteration: the raw side inserts fixed row ids again, and the
        // entities would otherwise meet items that already exist.
        forgetAnswer(context);
        state.ResumeTiming();
    }
    state.counters["occurrences"] = static_cast<double>(instances);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kItems);
}

void BM_Apply500CalendarItems_Entities(benchmark::State& state) { runApply<false>(state, "entities.db"); }
void BM_Apply500CalendarItems_Raw(benchmark::State& state) { runApply<true>(state, "raw.db"); }
// Real time is used because the work is done in jobs the caller waits for, and the caller's CPU
// time alone need not include them. main names both functions as strings for the ratio, so
// renaming one means changing it there too.
BENCHMARK(BM_Apply500CalendarItems_Entities)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Apply500CalendarItems_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The provider is installed first, because building the answer and the recording already work
    // with zoned dates.
    zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider = std::make_shared<BerlinZone>();
    answerText();
    recorded();
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_Apply500CalendarItems_Entities", "BM_Apply500CalendarItems_Raw",
                                "500 calendar items with series, 12 months expanded, sync entities / raw statements",
                                "at most 3");
    // Comes last, since the databases of the recording and of both sides lie in this folder.
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
