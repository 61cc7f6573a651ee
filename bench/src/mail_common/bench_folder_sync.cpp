// One full folder-list answer of 2,000 folders (five system folders, 100
// top-level user folders with 19 children each), from its body text in hand
// to the task's callback on "main": parsed, applied by the folder-list sync
// task as one write job (the full sync's clean-up, per folder its look-ups
// and insert, the parents' child flags, the unread folder, the tree order,
// the key), reported. Next to it, in the same run, the raw baseline: the same
// work written by hand with prepared statements in one transaction on the
// same kind of database (the clean-up, per folder the same look-ups and one
// insert, the parents' flags from one read of the parent ids, the unread count, the display order computed
// in memory and written per row, the key). Each iteration of both replaces
// the folders the previous one wrote, as a repeated full sync does; the
// ratio of the two times is printed after the figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "account.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/folder/sync_folder_task.h"
#include "src/mail_common/requests/api_folder_sync_request.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kAccount = "bench@example.com";
constexpr int kTopLevel = 100;
constexpr int kChildren = 19;
// Marks a folder without an order of its own. The answer text leaves the field out for it, the
// baseline stores this number when the field is missing, and the display sort puts such folders
// after the ordered ones.
constexpr int64_t kNoOrder = 9999999;

// The folder is made on the first call and its path kept for the process. The process id in the
// name keeps two runs at the same time out of each other's databases; `main` removes the folder at
// the end.
std::string benchDir() {
    static const std::string dir = [] {
        auto path = fs::temp_directory_path() / ("folder-sync-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path.string();
    }();
    return dir;
}

struct Item {
    std::string id;
    int serverType;
    int localType;
    std::string name;
    int level;
    std::string parentId;
    int64_t order;
    int64_t unread;
};

// The folders of the answer, in answer order (parents before children).
const std::vector<Item>& items() {
    // Gives 5 + 100 + 100 * 19 = 2005 entries.
    static const std::vector<Item> all = [] {
        std::vector<Item> out = {{"1", 2, 0, "Inbox", 0, "", kNoOrder, 3}, {"2", 5, 4, "Sent", 0, "", kNoOrder, 0},
                                 {"3", 4, 5, "Trash", 0, "", kNoOrder, 1}, {"4", 3, 3, "Drafts", 0, "", kNoOrder, 0},
                                 {"5", 6, 6, "Spam", 0, "", kNoOrder, 2}};
        // Top-level ids run from 100 to 199 and child ids from 10000 in blocks of 100, so the ids
        // stay distinct: child 5 of project 2 is 10205, and the last one is 19918.
        for (int t = 0; t < kTopLevel; ++t) {
            const std::string top = std::to_string(100 + t);
            out.push_back({top, 12, 8, "Project " + std::to_string(t), 0, "", t % 3 == 0 ? kNoOrder : t, 1});
            for (int c = 0; c < kChildren; ++c) {
                // Odd children carry no order, even ones count down from 19 (child 0) to 1 (child
                // 18). The display order therefore differs from the answer order and the sort has
                // real work to do.
                out.push_back({std::to_string(10000 + t * 100 + c), 12, 8, "Part " + std::to_string(c), 1, top,
                               c % 2 ? kNoOrder : kChildren - c, 0});
            }
        }
        return out;
    }();
    return all;
}

// Built once, so both benchmarks parse the same text.
const std::string& answerText() {
    static const std::string text = [] {
        std::string body = R"({"resultCode":200,"resultMsg":"success","data":{"syncKey":"1:2000","syncType":0,)"
                           R"("shouldContinue":false,"folders":[)";
        bool first = true;
        for (const Item& i : items()) {
            if (!first) body += ",";
            first = false;
            // Ids and names go in without JSON escaping. That holds while `items()` uses only
            // letters, digits and spaces; a quote or backslash in a name would break the text.
            body += R"({"action":1,"folderId":")" + i.id + R"(","type":)" + std::to_string(i.serverType) +
                    R"(,"name":")" + i.name + R"(","level":)" + std::to_string(i.level) + R"(,"parentId":")" +
                    i.parentId + R"(","unread":)" + std::to_string(i.unread) + R"(,"isSystem":true)";
            if (i.order != kNoOrder) body += R"(,"order":)" + std::to_string(i.order);
            body += "}";
        }
        return body + "]}}";
    }();
    return text;
}

// Each call sets up a database with the two rows that the sync updates but the answer does not
// bring: the account, with an empty sync key, and the local unread folder of type 11.
std::shared_ptr<gem::Context> freshDatabase(const std::string& file) {
    auto context = quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, kAccount, [](const auto& ctx) { wan::Account::registerClass(ctx); },
        [](const auto& ctx, const auto& c) { wan::Account::setupTable(ctx, c); });
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The unread folder is marked local, so the baseline's clean-up keeps it. Its high rid
        // stays clear of the baseline's own rids, which count up from 1 by 2005 per iteration and
        // would need almost a million iterations to reach it.
        const std::string sql = std::string("INSERT INTO Account (rid, email, folderSyncKey) VALUES (1, '") +
                                kAccount +
                                "', ''); INSERT INTO Folder (rid, folderID, type, name, isLocalFolder, spaceRID, "
                                "unreadCount) VALUES (2000000000, '', 11, 'Unread', 1, 0, 0)";
        sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, nullptr);
    });
    return context;
}

void BM_FolderListAnswer_ToCallback(benchmark::State& state) {
    auto context = freshDatabase("task.sqlite");
    auto sdk = wan::SDKContext::sharedInstance();
    // The context is registered under the same address that the account carries.
    sdk->SetDataContext(kAccount, context);
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(kAccount);
    auto task = std::make_shared<wan::SyncFolderTask>(sdk, account);
    auto loop = zorvel::platform::MainLoop::instance();
    int failures = 0;
    task->failureCallback = [&](const wan::ErrorPtr&) { failures++; };
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::string error;
        auto response = std::make_shared<wan::ApiFolderSyncResponse>(json11::Json::parse(answerText(), error));
        // Parsing the text is part of the measured time here, as it is in the baseline. The
        // callback only sets the flag that ends the wait below.
        task->processFolderSyncResponse(response, [&done] { done = true; });
        // Runs the main loop on this thread until the flag is set. If 60 seconds pass first, the
        // iteration counts as a failure instead of hanging the benchmark.
        loop->runUntil([&] { return done.load(); }, std::chrono::seconds(60));
        if (!done) failures++;
    }
    // The limit on the type leaves out the unread folder (type 11), so one fully stored answer
    // shows as 2005.
    state.counters["folders"] =
        static_cast<double>(quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM Folder WHERE type <= 8"));
    state.counters["failures"] = failures;
    // The SDK context is shared and outlives this function, which the library may call more than
    // once for one benchmark, each time with a fresh database.
    sdk->RemoveDataContext(kAccount);
}
// The minimum time and the real-time setting become part of the reported name, which `main` uses
// to find the result. Real time also counts work done on other threads while this one waits.
BENCHMARK(BM_FolderListAnswer_ToCallback)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Prepared statements of the raw baseline.
struct Statement {
    // One object owns one prepared statement and must not be copied, since each copy would
    // finalize it. Preparing happens outside the measured loop; an iteration only binds, steps and
    // resets.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement& text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string, such as the one
        // made from `kAccount`, may be passed.
        sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int i, int64_t v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    // True only when a row is ready to read. A write that completes returns SQLITE_DONE and so
    // gives false, as an error does.
    bool step() { return sqlite3_step(s) == SQLITE_ROW; }
    // Needed before new values can be bound to a statement that has been stepped. It also ends the
    // life of column pointers read from the row.
    void reset() { sqlite3_reset(s); }
    sqlite3_stmt* s = nullptr;
};

void BM_RawStatements_OneTransaction(benchmark::State& state) {
    auto context = freshDatabase("raw.sqlite");
    // The context was needed only to create the tables and the two starting rows; the baseline
    // then works on the file through its own handle.
    context.reset();
    sqlite3* db = nullptr;
    sqlite3_open((benchDir() + "/raw.sqlite").c_str(), &db);
    // As the database layer opens its files (WAL, default synchronous).
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    {
        // The statements live in this inner block so that they are finalized before
        // `sqlite3_close`, which refuses to close a connection that still has open ones.
        Statement clearFolders(db, "DELETE FROM Folder WHERE isLocalFolder = 0 and spaceRID = 0");
        Statement clearAttendees(db, "DELETE FROM Attendee WHERE 1=1");
        // The unary plus keeps SQLite from using an index on `type` for this look-up.
        Statement existing(db, "SELECT rid FROM Folder WHERE folderID = ? AND +type = ?");
        Statement parentOf(db, "SELECT ancestorType, path, type FROM Folder WHERE folderID = ? AND spaceRID = ? LIMIT 1");
        Statement insert(db,
                         "INSERT INTO Folder (rid, spaceRID, folderID, type, groupName, name, parentID, level, "
                         "shouldPush, isLocalFolder, ancestorType, path, ownerEmail, unreadCount, pop, \"order\") "
                         "VALUES (?, 0, ?, ?, 'default', ?, ?, ?, ?, 0, ?, ?, '', ?, 0, ?)");
        Statement parentIds(db, "SELECT DISTINCT parentID FROM Folder");
        Statement childFlag(db, "UPDATE Folder SET hasChildFolder = ? WHERE folderID = ?");
        // Drafts, trash and spam (3, 5, 6) do not count. For this answer the sum is 3 for the
        // inbox plus 1 for each of 100 projects, 103.
        Statement unread(db,
                         "UPDATE Folder SET unreadCount = (SELECT ifnull(sum(unreadCount), 0) FROM Folder WHERE type "
                         "<= 8 AND type >= 0 AND isLocalFolder = 0 AND type NOT IN (3, 5, 6)) WHERE type = 11");
        Statement mailFolders(db,
                              "SELECT rid, folderID, parentID, \"order\" FROM Folder WHERE type <= 8 AND type >= 0");
        Statement writeOrder(db, "UPDATE Folder SET calculatedOrder = ?, hasChildFolder = ? WHERE rid = ?");
        Statement key(db, "UPDATE Account SET folderSyncKey = ? WHERE email = ?");
        // Declared outside the loop, so rids are not reused after the clean-up: the second
        // iteration starts at 2006.
        int64_t nextRid = 1;
        for (auto _ : state) {
            std::string error;
            const auto answer = json11::Json::parse(answerText(), error);
            // Takes the write lock at once and holds everything up to COMMIT in one transaction,
            // so the answer costs one commit and not one per row.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            clearFolders.step();
            clearFolders.reset();
            clearAttendees.step();
            clearAttendees.reset();
            std::unordered_set<std::string> parents;
            // Relies on parents coming before their children: the parent look-up below reads a row
            // inserted earlier in this same loop.
            for (const auto& item : answer["data"]["folders"].array_items()) {
                const std::string id = item["folderId"].string_value();
                const int serverType = item["type"].int_value();
                const int type = serverType == 2 ? 0 : serverType == 5 ? 4 : serverType == 4 ? 5 : serverType == 3 ? 3
                                                   : serverType == 6 ? 6 : 8;
                const std::string name = item["name"].string_value();
                const std::string parentId = item["parentId"].string_value();
                int level = item["level"].int_value();
                const int64_t order = item["order"].is_null() ? kNoOrder : item["order"].int_value();
                // Run for its cost alone; nothing below depends on whether a row was found.
                existing.text(1, id).integer(2, type).step();
                existing.reset();
                std::string path = name + "/";
                int64_t ancestor = type;
                if (level != 0) {
                    if (parentOf.text(1, parentId).integer(2, 0).step()) {
                        ancestor = sqlite3_column_int64(parentOf.s, 0);
                        // The pointer is valid only until the statement is reset, so the text is
                        // copied into `path` first. "Part 3" below "Project 7" gets "Project
                        // 7/Part 3/".
                        const auto* text = sqlite3_column_text(parentOf.s, 1);
                        path = std::string(text ? reinterpret_cast<const char*>(text) : "") + name + "/";
                        // Only a parent of type 8 may hold children; below another type the folder
                        // is stored as a top-level one. The parents in this answer are all of type
                        // 8.
                        if (sqlite3_column_int(parentOf.s, 2) != 8) {
                            path = name + "/";
                            level = 0;
                        }
                    }
                    parentOf.reset();
                }
                // Parameter numbers count only the question marks of the statement, not its
                // literal values, so they run from 1 to 11.
                insert.integer(1, nextRid++).text(2, id).integer(3, type).text(4, name).text(5, parentId);
                insert.integer(6, level).integer(7, serverType == 2 ? 1 : 0).integer(8, ancestor).text(9, path);
                insert.integer(10, item["unread"].int_value()).integer(11, order).step();
                insert.reset();
                if (!parentId.empty()) parents.insert(parentId);
            }
            std::unordered_set<std::string> withChildren;
            // One pass collects the parent ids in use, so the flag of each parent is decided in
            // memory without a query of its own.
            while (parentIds.step()) {
                const auto* t = sqlite3_column_text(parentIds.s, 0);
                withChildren.insert(t ? reinterpret_cast<const char*>(t) : "");
            }
            parentIds.reset();
            for (const auto& parent : parents) {
                childFlag.integer(1, withChildren.count(parent) ? 1 : 0).text(2, parent).step();
                childFlag.reset();
            }
            unread.step();
            unread.reset();

            // Display order: a pre-order walk over the mail folders, siblings
            // by order (ordered first), then by numeric id.
            struct Node {
                int64_t rid;
                std::string id;
                std::string parent;
                int64_t order;
            };
            std::vector<Node> nodes;
            while (mailFolders.step()) {
                auto column = [&](int i) {
                    const auto* t = sqlite3_column_text(mailFolders.s, i);
                    return std::string(t ? reinterpret_cast<const char*>(t) : "");
                };
                nodes.push_back({sqlite3_column_int64(mailFolders.s, 0), column(1), column(2),
                                 sqlite3_column_int64(mailFolders.s, 3)});
            }
            mailFolders.reset();
            std::unordered_map<std::string, std::vector<size_t>> children;
            std::unordered_set<std::string> ids;
            for (const auto& n : nodes) ids.insert(n.id);
            for (size_t i = 0; i < nodes.size(); ++i) {
                // A folder whose parent is empty, unknown or itself goes under the empty key,
                // where the walk starts; otherwise the walk would not reach it.
                const bool top = nodes[i].parent.empty() || !ids.count(nodes[i].parent) || nodes[i].parent == nodes[i].id;
                children[top ? std::string() : nodes[i].parent].push_back(i);
            }
            // Ids compare as numbers, so "5" comes before "100". With this data the 66 ordered
            // projects and their children take positions 0 to 1319, and the inbox follows at 1320.
            auto before = [&](size_t a, size_t b) {
                const bool oa = nodes[a].order != kNoOrder, ob = nodes[b].order != kNoOrder;
                if (oa && ob) return nodes[a].order < nodes[b].order;
                if (oa != ob) return oa;
                return std::strtoll(nodes[a].id.c_str(), nullptr, 10) < std::strtoll(nodes[b].id.c_str(), nullptr, 10);
            };
            std::vector<size_t> display;
            std::unordered_set<std::string> visited;
            std::function<void(const std::string&)> walk = [&](const std::string& id) {
                auto found = children.find(id);
                if (found == children.end()) return;
                std::stable_sort(found->second.begin(), found->second.end(), before);
                for (size_t i : found->second) {
                    // An id is listed once, which also ends the recursion should parents form a
                    // loop.
                    if (!visited.insert(nodes[i].id).second) continue;
                    display.push_back(i);
                    walk(nodes[i].id);
                }
            };
            walk(std::string());
            for (size_t position = 0; position < display.size(); ++position) {
                const Node& n = nodes[display[position]];
                // `walk` looks up with `find`, which adds no empty entries, so a key in `children`
                // means that the folder has at least one child.
                writeOrder.integer(1, static_cast<int64_t>(position)).integer(2, children.count(n.id) ? 1 : 0);
                writeOrder.integer(3, n.rid).step();
                writeOrder.reset();
            }
            key.text(1, "1:2000").text(2, kAccount).step();
            key.reset();
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        Statement folders(db, "SELECT COUNT(*) FROM Folder WHERE type <= 8");
        folders.step();
        state.counters["folders"] = sqlite3_column_int(folders.s, 0);
        state.counters["failures"] = 0;
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawStatements_OneTransaction)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both names must match the registered ones exactly, settings included: `MinTime(3.0)` appears
    // as "min_time:3.000".
    reporter.printRealTimeRatio("BM_FolderListAnswer_ToCallback/min_time:3.000/real_time",
                                "BM_RawStatements_OneTransaction/min_time:3.000/real_time",
                                "folder-list answer to callback / raw statements of the same work", "at most 2");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
