#include "gem/database_maintenance.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/engine.h"

namespace gem {

namespace {

std::shared_ptr<zorvel_gen::PlatformFileManager> files() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
}

bool fileExists(const std::string& path) { return files()->IsFileExist(path); }

void removeFileIfPresent(const std::string& path) {
    if (fileExists(path)) files()->DeleteTheFile(path);
}

// `quote` as the dump uses it: the character, the text with that character
// doubled, the character.
std::string quoteWith(const std::string& text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out.push_back(c);
        if (c == quote) out.push_back(c);
    }
    out.push_back(quote);
    return out;
}

bool allDigits(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

class Dumper {
public:
    explicit Dumper(sqlite3* db) : db_(db) {}

    std::string& out() { return out_; }
    bool wroteVirtualTable() const { return writable_schema_; }

    // Runs one schema query, falling back to the reverse row order when the
    // first pass hits corruption (the shell's way of reading past a bad page).
    int schemaQuery(const std::string& query) {
        int rc = runSchema(query);
        if (rc == SQLITE_CORRUPT) {
            out_ += "/****** CORRUPTION ERROR *******/\n";
            const char* message = sqlite3_errmsg(db_);
            if (message != nullptr && *message != '\0') out_ += formatText("/****** %s ******/\n", message);
            rc = runSchema(query + " ORDER BY rowid DESC");
            if (rc != SQLITE_OK) out_ += formatText("/****** ERROR: %s ******/\n", sqlite3_errmsg(db_));
        }
        return rc;
    }

    // Writes each statement of `query`'s single text column.
    int plainQuery(const std::string& query) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, query.c_str(), -1, &statement, nullptr);
        if (rc != SQLITE_OK || statement == nullptr) {
            out_ += formatText("/**** ERROR: (%d) %s *****/\n", rc, sqlite3_errmsg(db_));
            return rc;
        }
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            if (sql == nullptr) continue;
            out_ += sql;
            out_ += std::strstr(sql, "--") != nullptr ? "\n;\n" : ";\n";
        }
        rc = sqlite3_finalize(statement);
        if (rc != SQLITE_OK) out_ += formatText("/**** ERROR: (%d) %s *****/\n", rc, sqlite3_errmsg(db_));
        return rc;
    }

private:
    int runSchema(const std::string& query) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, query.c_str(), -1, &statement, nullptr);
        if (rc != SQLITE_OK) return rc;
        // Collect first: dumping a table runs other statements.
        struct Entry {
            std::string name, type, sql;
        };
        std::vector<Entry> entries;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            auto text = [&](int i) {
                const auto* value = sqlite3_column_text(statement, i);
                return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
            };
            entries.push_back({text(0), text(1), text(2)});
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) return rc;
        for (const auto& entry : entries) tableEntry(entry.name, entry.type, entry.sql);
        return SQLITE_OK;
    }

    void tableEntry(const std::string& name, const std::string& type, const std::string& sql) {
        std::string prefix;
        if (name == "sqlite_sequence") {
            prefix = "DELETE FROM sqlite_sequence;\n";
        } else if (sqlite3_strglob("sqlite_stat?", name.c_str()) == 0) {
            out_ += "ANALYZE sqlite_master;\n";
        } else if (name.compare(0, 7, "sqlite_") == 0) {
            return;
        } else if (sql.compare(0, 20, "CREATE VIRTUAL TABLE") == 0) {
            if (!writable_schema_) {
                out_ += "PRAGMA writable_schema=ON;\n";
                writable_schema_ = true;
            }
            char* insert = sqlite3_mprintf(
                "INSERT INTO sqlite_master(type,name,tbl_name,rootpage,sql)VALUES('table','%q','%q',0,'%q');",
                name.c_str(), name.c_str(), sql.c_str());
            if (insert != nullptr) {
                out_ += insert;
                out_ += "\n";
                sqlite3_free(insert);
            }
            return;
        } else {
            out_ += sql;
            out_ += ";\n";
        }
        if (type != "table") return;
        const std::string select = rowQuery(name);
        if (select.empty()) return;
        // One set for both passes: the reverse pass reads back over rows a
        // damaged tree may already have given the first one, and a row
        // written twice would fail the whole reload.
        std::unordered_set<int64_t> written;
        int rc = rows(select, prefix, written);
        if (rc == SQLITE_CORRUPT) rows(select + " ORDER BY rowid DESC", std::string(), written);
    }

    std::string rowQuery(const std::string& table) {
        std::vector<std::string> columns;
        sqlite3_stmt* info = nullptr;
        const std::string pragma = "PRAGMA table_info(" + quoteWith(table, '"') + ");";
        if (sqlite3_prepare_v2(db_, pragma.c_str(), -1, &info, nullptr) != SQLITE_OK) return {};
        while (sqlite3_step(info) == SQLITE_ROW) {
            const auto* column = sqlite3_column_text(info, 1);
            columns.emplace_back(column ? reinterpret_cast<const char*>(column) : "");
        }
        sqlite3_finalize(info);
        if (columns.empty()) return {};
        std::string select = "SELECT 'INSERT INTO ' || " + quoteWith(quoteWith(table, '"'), '\'') + " || ' VALUES(' || ";
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) select += "), ";
            select += "quote(" + quoteWith(columns[i], '"');
        }
        select += ") || ')' FROM  " + quoteWith(table, '"');
        return select;
    }

    // Writes the INSERT of every row `select` reads whose leading integer
    // value (the rid) is not in `written` yet, and adds it there.
    int rows(const std::string& select, const std::string& prefix, std::unordered_set<int64_t>& written) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, select.c_str(), -1, &statement, nullptr);
        if (rc != SQLITE_OK || statement == nullptr) {
            out_ += formatText("/**** ERROR: (%d) %s *****/\n", rc, sqlite3_errmsg(db_));
            return rc;
        }
        bool first = true;
        const int columns = sqlite3_column_count(statement);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* head = sqlite3_column_text(statement, 0);
            const std::string column0 = head ? reinterpret_cast<const char*>(head) : "";
            const size_t open = column0.rfind('(');
            if (open != std::string::npos) {
                const std::string value = column0.substr(open + 1);
                if (allDigits(value)) {
                    const int64_t rid = std::strtoll(value.c_str(), nullptr, 10);
                    if (!written.insert(rid).second) {
                        // The id only, without the row's text: its values are
                        // the user's mail data, and log files leave the
                        // machine in archives.
                        zorvel::Logger::warning(
                            formatText("duplicate rid detected %lld", static_cast<long long>(rid)));
                        continue;
                    }
                }
            }
            if (first) {
                out_ += prefix;
                first = false;
            }
            out_ += column0;
            for (int i = 1; i < columns; ++i) {
                const auto* value = sqlite3_column_text(statement, i);
                out_ += ",";
                out_ += value ? reinterpret_cast<const char*>(value) : "";
            }
            out_ += column0.find("--") != std::string::npos ? "\n;\n" : ";\n";
        }
        const int step_rc = rc;
        rc = sqlite3_finalize(statement);
        if (step_rc == SQLITE_CORRUPT) return SQLITE_CORRUPT;
        if (rc != SQLITE_OK) {
            out_ += formatText("/**** ERROR: (%d) %s *****/\n", rc, sqlite3_errmsg(db_));
            return rc;
        }
        return SQLITE_OK;
    }

private:
    sqlite3* db_;
    std::string out_;
    bool writable_schema_ = false;
};

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// base + "_backup.db" for "base.ext"; the dot must be in the file name and
// not lead it, else the whole path is the base.
std::string rebuiltPathFor(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const bool has_extension = dot != std::string::npos && dot > name_start;
    return (has_extension ? path.substr(0, dot) : path) + "_backup.db";
}

}  // namespace

int compareVersions(const std::string& have, const std::string& need) {
    size_t i = 0;
    size_t j = 0;
    while (i < have.size() || j < need.size()) {
        if (i >= have.size()) return -1;
        if (j >= need.size()) return 1;
        const size_t end_have = have.find('.', i);
        const size_t end_need = need.find('.', j);
        const long a = std::strtol(have.substr(i, end_have - i).c_str(), nullptr, 10);
        const long b = std::strtol(need.substr(j, end_need - j).c_str(), nullptr, 10);
        if (a != b) return a < b ? -1 : 1;
        i = end_have == std::string::npos ? have.size() : end_have + 1;
        j = end_need == std::string::npos ? need.size() : end_need + 1;
    }
    return 0;
}

int checkDatabaseIntegrity(const std::string& path, const std::string& key) {
    configureEngine();
    if (!fileExists(path)) return 3;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return 2;
    }
    if (!key.empty()) {
        const int rc = applyKey(db, key);
        if (rc != SQLITE_OK) {
            // Logged, not printed: a desktop program's standard output reaches nobody.
            zorvel::Logger::error(formatText("error set key!: %d", rc));
            sqlite3_close(db);
            return 6;
        }
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    const int rc = sqlite3_step(statement);
    int result = -1;
    if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        if (text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0) result = 0;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

constexpr int kCopyAttempts = 50;
constexpr int kCopyWaitMs = 20;

int copyDatabase(const std::string& source, const std::string& destination) {
    configureEngine();
    if (!fileExists(source)) return 3;
    sqlite3* from = nullptr;
    if (sqlite3_open(source.c_str(), &from) != SQLITE_OK) {
        sqlite3_close(from);
        return 2;
    }
    // The copy is made beside the destination and renamed over it only once
    // it is whole: a copy that fails leaves the destination as it was.
    const std::string partial = destination + ".copying";
    removeFileIfPresent(partial);
    removeFileIfPresent(partial + "-journal");
    sqlite3* to = nullptr;
    if (sqlite3_open(partial.c_str(), &to) != SQLITE_OK) {
        sqlite3_close(to);
        sqlite3_close(from);
        removeFileIfPresent(partial);
        return 2;
    }
    int rc = SQLITE_ERROR;
    if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
        // A source held by a writer is waited for, a little at a time and
        // not for ever.
        for (int attempt = 0;; ++attempt) {
            rc = sqlite3_backup_step(backup, -1);
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            if (attempt + 1 >= kCopyAttempts) break;
            if (rc != SQLITE_OK) sqlite3_sleep(kCopyWaitMs);
        }
        sqlite3_backup_finish(backup);
    }
    const bool copied = rc == SQLITE_DONE && sqlite3_errcode(to) == SQLITE_OK;
    sqlite3_close(to);
    sqlite3_close(from);
    std::error_code failed;
    if (copied) std::filesystem::rename(partial, destination, failed);
    if (!copied || failed) {
        removeFileIfPresent(partial);
        removeFileIfPresent(partial + "-journal");
        return 4;
    }
    return 0;
}

std::string dumpDatabaseToText(sqlite3* db, bool* ok) {
    Dumper dumper(db);
    std::string& out = dumper.out();
    out += "PRAGMA foreign_keys=OFF;\n";
    out += "BEGIN TRANSACTION;\n";
    sqlite3_exec(db, "SAVEPOINT dump; PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    dumper.schemaQuery(
        "SELECT name, type, sql FROM sqlite_master WHERE sql NOT NULL AND type=='table' AND name!='sqlite_sequence'");
    dumper.schemaQuery("SELECT name, type, sql FROM sqlite_master WHERE name=='sqlite_sequence'");
    dumper.plainQuery("SELECT sql FROM sqlite_master WHERE sql NOT NULL AND type IN ('index','trigger','view')");
    if (dumper.wroteVirtualTable()) out += "PRAGMA writable_schema=OFF;\n";
    sqlite3_exec(db, "PRAGMA writable_schema=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "RELEASE dump;", nullptr, nullptr, nullptr);

    sqlite3_stmt* version = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version;", -1, &version, nullptr) != SQLITE_OK) {
        out += formatText("/**** ERROR: (%d) %s *****/\n", sqlite3_errcode(db), sqlite3_errmsg(db));
        if (ok) *ok = false;
        return out;
    }
    const int rc = sqlite3_step(version);
    if (rc == SQLITE_ROW) {
        out += formatText("PRAGMA user_version=%d;\n", sqlite3_column_int(version, 0));
    }
    sqlite3_finalize(version);
    out += "COMMIT;\n";
    // Without the version the source could not even read its header: a
    // wrong key or not a database at all. An empty rebuild must not replace it.
    if (ok) *ok = rc == SQLITE_ROW;
    return out;
}

int dumpAndReloadDatabase(const std::string& path, const std::string& folderName, const std::string& key) {
    if (compareVersions(sqlite3_libversion(), "3.8.7") < 0) return 5;
    if (!fileExists(path)) return 3;
    configureEngine();
    const std::string rebuilt = rebuiltPathFor(path);

    sqlite3_initialize();
    sqlite3* source = nullptr;
    if (sqlite3_open(path.c_str(), &source) != SQLITE_OK) {
        zorvel::Logger::error(
            formatText("Error: unable to open database \"%s\": %s", path.c_str(), sqlite3_errmsg(source)));
        sqlite3_close(source);
        return 2;
    }
    if (!key.empty()) {
        const int rc = applyKey(source, key);
        if (rc != SQLITE_OK) {
            zorvel::Logger::error(formatText("error set key!: %d", rc));
            sqlite3_close(source);
            return 2;
        }
    }
    // The dump holds every row in the clear: it lives only in memory.
    bool readable = false;
    std::string dump = dumpDatabaseToText(source, &readable);
    sqlite3_close(source);
    if (!readable) return 2;

    removeFileIfPresent(rebuilt);
    removeFileIfPresent(rebuilt + "-wal");
    removeFileIfPresent(rebuilt + "-shm");
    removeFileIfPresent(rebuilt + "-journal");
    sqlite3* target = nullptr;
    if (sqlite3_open(rebuilt.c_str(), &target) != SQLITE_OK) {
        sqlite3_close(target);
        removeFileIfPresent(rebuilt);
        return 2;
    }
    if (!key.empty()) {
        const int rc = applyKey(target, key);
        if (rc != SQLITE_OK) {
            zorvel::Logger::error(formatText("error set key!: %d", rc));
            sqlite3_close(target);
            removeFileIfPresent(rebuilt);
            return 6;
        }
    }
    const int rc = sqlite3_exec(target, dump.c_str(), nullptr, nullptr, nullptr);
    // Wipe the clear text before the buffer goes back to the allocator.
    std::fill(dump.begin(), dump.end(), '\0');
    if (rc != SQLITE_OK) {
        sqlite3_close(target);
        removeFileIfPresent(rebuilt);
        removeFileIfPresent(rebuilt + "-journal");
        return 4;
    }
    sqlite3_close(target);

    auto fm = files();
    bool kept = false;
    if (!folderName.empty()) {
        const std::string directory = directoryOf(path);
        const std::string keep = (directory.empty() ? std::string(".") : directory) + "/" + folderName + "/";
        if (fm->IsPathDir(keep)) fm->DeleteDirectory(keep);
        if (fm->MakeDir(keep)) {
            std::error_code ignored;
            std::filesystem::permissions(keep, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ignored);
            kept = true;
            for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
                if (fileExists(file)) fm->MoveTheFile(file, keep + fileNameOf(file));
            }
        }
    }
    // Companions of the old file must never be applied to the rebuilt one.
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
        if (!kept || fileExists(file)) removeFileIfPresent(file);
    }
    return fm->MoveTheFile(rebuilt, path) ? 0 : 4;
}

}  // namespace gem
