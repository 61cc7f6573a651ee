// Schema versions and table migration of gem::Context.

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "gem/context.h"
#include "gem/engine.h"
#include "gem/sql_query.h"

namespace gem {

namespace {

// An identifier read from the file, made safe for a statement.
std::string quotedIdentifier(const std::string& name) {
    // The name is wrapped in double quotes and each double quote inside it is doubled, which is
    // SQL's escape within an identifier: a"b becomes "a""b". Without the doubling, a name holding
    // a quote would end the identifier early and the rest would be read as SQL.
    std::string out = "\"";
    for (char c : name) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    out.push_back('"');
    return out;
}

bool run(const std::shared_ptr<ReadWriteConnection>& connection, const std::string& sql) {
    // A statement that can't be prepared and one that fails while executing both answer false, so
    // callers can chain calls with && and stop at the first failure.
    auto statement = SQLQuery::prepare(connection, sql, false);
    return statement && statement->execute();
}

std::vector<std::string> names(const std::shared_ptr<ReadWriteConnection>& connection, const std::string& sql) {
    // The whole list is read before the caller acts on it, so the schema isn't changed while
    // sqlite_master is still being stepped through. A failed query gives an empty or short list,
    // which looks like "nothing there"; callers have to compare the connection's failure count to
    // tell the two apart.
    std::vector<std::string> out;
    if (auto query = SQLQuery::prepare(connection, sql, false)) {
        while (query->next()) out.push_back(query->stringValueAtIndex(0));
    }
    return out;
}

}  // namespace

// The map keeps steps in ascending version order whatever order they are added in. A second step
// for the same version is ignored, since emplace leaves an existing key alone.
void Context::addMigration(int32_t version, MigrationStep step) { migrations_.emplace(version, std::move(step)); }

bool Context::runSetup(const std::shared_ptr<ReadWriteConnection>& connection, const TableCallback& tableCallback,
                       TransactionResult& failure, bool& writesVersion) {
    // The table callback and the upgrade steps return nothing, so a failure inside them is
    // detected by the connection's failure count moving away from this starting value. Any
    // statement that fails on this connection during the set-up therefore counts, even if the
    // callback itself ignored it.
    const uint64_t failures_before = connection->statementFailures();
    auto failed = [&] { return connection->statementFailures() != failures_before; };
    auto fail = [&](const char* phase) {
        failure.code = connection->lastFailureCode();
        failure.message = std::string(phase) + ": " + connection->lastFailureMessage();
        zorvel::Logger::error(formatText(
            "<Context> schema set-up failed while %s (code %d); rolled back, stored version %d kept", phase,
            failure.code, stored_version_.load()));
        return false;
    };

    // The minimum may not exceed the latest version. With latest 3 and minimum 5, a file stamped 3
    // would otherwise count as too old, and its tables would be dropped again at each set-up.
    if (latest_version_ < minimum_version_) minimum_version_ = latest_version_;
    int32_t stored = 0;
    if (auto query = SQLQuery::prepare(connection, "PRAGMA user_version", false)) {
        if (query->next()) stored = query->int32ValueAtIndex(0);
    }
    if (failed()) return fail("reading the stored version");
    // This records the version found in the file before the upgrade, and it isn't changed once the
    // new version has been written. Any difference from the latest version sets the changed flag,
    // including a file stamped with a higher version.
    stored_version_ = stored;
    if (stored != latest_version_) version_changed_ = true;

    const bool too_old = stored < minimum_version_;
    // The drop has to come before the table callback, so that the callback finds no old tables and
    // creates them in their declared form.
    if (too_old && !dropSchema(connection)) return fail("dropping the old schema");
    if (tableCallback) {
        tableCallback(connection);
        if (failed()) return fail("migrating the tables");
    }
    // After a drop there are no old rows to upgrade, so the steps are skipped. Otherwise the steps
    // above the stored version run in ascending order, after the tables have been reconciled, so a
    // step can rely on the new columns. With stored version 3 and steps 2, 4 and 6, step 2 is
    // skipped, then 4 and 6 run.
    if (!too_old) {
        for (const auto& [version, step] : migrations_) {
            if (version <= stored || !step) continue;
            step(connection);
            if (failed()) return fail("running an upgrade step");
        }
    }
    if (stored != latest_version_) {
        // SQLite keeps user_version in the database header, so this write belongs to the
        // transaction and is undone with it. It comes last so that the new number is only stored
        // when everything before it succeeded.
        if (!run(connection, "PRAGMA user_version = " + std::to_string(latest_version_)) || failed()) {
            return fail("storing the version");
        }
        writesVersion = true;
    }
    return true;
}

TransactionResult Context::setupWithTableMigrationCB(const TableCallback& tableCallback) {
    auto connection = readWriteConn();
    if (!connection) return TransactionResult::notRun("no read-write connection");
    TransactionResult failure;
    bool writes_version = false;
    // The lambda may capture locals by reference because this call waits for the job to end. The
    // asynchronous form below can't do that and shares its state instead.
    TransactionResult result = connection->runWaiting(
        [&](bool& rollback, TransactionCompletion&) {
            if (!runSetup(connection, tableCallback, failure, writes_version)) rollback = true;
        },
        nullptr);
    // A rollback for a failed statement says which step failed; one for a
    // callback that threw keeps the job's own message.
    if (result.outcome == TransactionOutcome::kRolledBack && !failure.message.empty()) {
        result.code = failure.code;
        result.message = failure.message;
    }
    // Set only after the commit: runSetup can report a version write that a failed commit then
    // takes back.
    if (result.committed() && writes_version) version_written_ = true;
    return result;
}

void Context::asyncSetupWithTableMigrationCB(TableCallback tableCallback, TransactionCompletion completion) {
    auto connection = readWriteConn();
    if (!connection) {
        if (completion) completion(TransactionResult::notRun("no read-write connection"));
        return;
    }
    struct State {
        TransactionResult failure;
        bool writes_version = false;
        bool context_gone = false;
    };
    // The job and its completion run after this function has returned, so what one passes to the
    // other lives in shared state owned by both lambdas.
    auto state = std::make_shared<State>();
    // Held weakly, as every job does: the owner may let go of the context
    // (a sign-in given up) while the set-up waits on the write queue. The
    // job keeps it for as long as it runs.
    std::weak_ptr<Context> weak = weak_from_this();
    std::weak_ptr<Connection> weak_connection = connection;
    connection->runAsync(
        [weak, state, weak_connection, tableCallback = std::move(tableCallback)](bool& rollback,
                                                                                   TransactionCompletion&) {
            auto self = weak.lock();
            // The cast needs no run-time check, as the weak pointer was made from a
            // ReadWriteConnection. It is held weakly so that a job waiting on the connection
            // doesn't keep that same connection alive.
            auto rw = std::static_pointer_cast<ReadWriteConnection>(weak_connection.lock());
            if (!self) state->context_gone = true;
            // The order of the tests matters: the set-up is only reached with both the context and
            // the connection locked, and the two locals keep them alive until it ends. If either
            // is gone, the job rolls back without touching the schema.
            if (!self || !rw || !self->runSetup(rw, tableCallback, state->failure, state->writes_version)) {
                rollback = true;
            }
        },
        [weak, state, completion = std::move(completion)](const TransactionResult& outcome) {
            auto self = weak.lock();
            TransactionResult result = outcome;
            if (!self || state->context_gone) {
                result = TransactionResult::notRun("context gone");
            } else if (result.outcome == TransactionOutcome::kRolledBack && !state->failure.message.empty()) {
                result.code = state->failure.code;
                result.message = state->failure.message;
            }
            if (self && result.committed() && state->writes_version) self->version_written_ = true;
            if (completion) completion(result);
        });
}

void Context::dropAllTables(TransactionCompletion completion) {
    auto connection = readWriteConn();
    if (!connection) {
        if (completion) completion(TransactionResult::notRun("no read-write connection"));
        return;
    }
    std::weak_ptr<Context> weak = weak_from_this();
    std::weak_ptr<Connection> weak_connection = connection;
    // The stored version is in the file header, not in a table, so dropping the tables leaves it
    // as it was.
    connection->runAsync(
        [weak, weak_connection](bool& rollback, TransactionCompletion&) {
            auto self = weak.lock();
            auto rw = std::static_pointer_cast<ReadWriteConnection>(weak_connection.lock());
            if (!self || !rw || !self->dropSchema(rw)) rollback = true;
        },
        [weak, completion = std::move(completion)](const TransactionResult& outcome) {
            if (!completion) return;
            completion(weak.expired() ? TransactionResult::notRun("context gone") : outcome);
        });
}

bool Context::dropSchema(const std::shared_ptr<ReadWriteConnection>& connection) {
    const uint64_t failures_before = connection->statementFailures();
    const auto tables = names(connection, "SELECT name FROM sqlite_master WHERE type = 'table'");
    const auto indexes = names(connection, "SELECT name FROM sqlite_master WHERE type = 'index'");
    for (const auto& table : tables) {
        // SQLite refuses to drop sqlite_sequence, its own table for AUTOINCREMENT counters, so
        // trying would fail the whole drop.
        if (table == "sqlite_sequence") continue;
        // IF EXISTS: dropping a virtual table already removed its shadow tables.
        if (!run(connection, "DROP TABLE IF EXISTS " + quotedIdentifier(table))) return false;
    }
    // Dropping a table takes its indexes along, so most names read above are usually gone by now.
    // IF EXISTS turns those into no-ops instead of failures.
    for (const auto& index : indexes) {
        if (!run(connection, "DROP INDEX IF EXISTS " + quotedIdentifier(index))) return false;
    }
    // Catches a failure while reading the two name lists, which would otherwise pass as an empty
    // schema that was dropped successfully.
    return connection->statementFailures() == failures_before;
}

bool Context::migrateTable(const std::string& table, const std::vector<ColumnSchema>& columns,
                           const std::string& createStatement, const std::vector<IndexSchema>& indexes,
                           const std::shared_ptr<ReadWriteConnection>& connection) {
    if (!connection) return false;
    const uint64_t failures_before = connection->statementFailures();
    auto ok = [&] { return connection->statementFailures() == failures_before; };

    bool exists = false;
    // SQLite table names ignore case but a plain text comparison doesn't. Without NOCASE, a table
    // stored as "message" would be taken as missing when asked for as "Message".
    if (auto query = SQLQuery::prepare(
            connection, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", false)) {
        query->bind(table);
        exists = query->next();
    }
    if (!ok()) return false;
    if (!exists) return run(connection, createStatement) && createIndexes(table, columns, indexes, connection);

    std::unordered_set<std::string> stored;
    // LIMIT 0 yields the column names without reading a row, so it works the same on an empty
    // table.
    if (auto query = SQLQuery::prepare(connection, "SELECT * FROM " + table + " LIMIT 0", false)) {
        for (auto& name : query->columnNames()) stored.insert(std::move(name));
    }
    // A table has at least one column, so an empty set means the names could not be read. Going on
    // would try to add every declared column to a table that may already have them.
    if (!ok() || stored.empty()) return false;
    std::unordered_set<std::string> declared;
    for (const auto& column : columns) declared.insert(column.name);

    for (const auto& column : columns) {
        // `stored` holds the columns from before this loop and isn't updated, so a column added
        // here is never taken as the former one of a later column.
        if (stored.count(column.name) != 0) continue;
        std::string add = "ALTER TABLE " + table + " ADD COLUMN '" + column.name + "' " + column.type;
        if (!column.defaultValue.empty()) add += " DEFAULT " + column.defaultValue;
        if (!run(connection, add)) return false;
        // The first former name found in the file supplies the values, so the order of formerNames
        // is a preference. The copy must happen before any rebuild, which carries over declared
        // columns only. With stored rid and nick, and declared rid and name (formerly nick), name
        // is added and filled from nick, then nick, no longer declared, leads to a rebuild that
        // leaves it out.
        for (const auto& former : column.formerNames) {
            if (stored.count(former) == 0) continue;
            if (!run(connection, "UPDATE " + table + " SET [" + column.name + "] = [" + former + "]")) return false;
            break;
        }
    }

    // Missing columns are already added, so only a stored column that is no longer declared calls
    // for the costly rebuild. Otherwise the table stays in place and just its indexes are brought
    // up to date.
    bool keeps_all = true;
    for (const auto& name : stored) {
        if (declared.count(name) == 0) {
            keeps_all = false;
            break;
        }
    }
    if (keeps_all) return syncIndexes(table, columns, indexes, connection);
    return rebuildTable(table, columns, createStatement, indexes, connection);
}

bool Context::rebuildTable(const std::string& table, const std::vector<ColumnSchema>& columns,
                           const std::string& createStatement, const std::vector<IndexSchema>& indexes,
                           const std::shared_ptr<ReadWriteConnection>& connection) {
    // The same explicit list is used on both sides of the copy, because columns added by ALTER
    // TABLE sit last in the old table but in declared order in the new one. Each declared column
    // must already exist in the old table; migrateTable sees to that before calling here.
    std::string list;
    for (const auto& column : columns) {
        if (!list.empty()) list += ",";
        list += "[" + column.name + "]";
    }
    const std::string backup = table + "_bkp";

    // The table's own triggers go with the backup copy; keep their text to
    // put them back on the rebuilt table.
    std::vector<std::pair<std::string, std::string>> triggers;
    if (auto query = SQLQuery::prepare(
            connection,
            "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE AND sql NOT NULL",
            false)) {
        query->bind(table);
        while (query->next()) triggers.emplace_back(query->stringValueAtIndex(0), query->stringValueAtIndex(1));
    }

    // Without the legacy rule, RENAME would rewrite views and other tables'
    // triggers to point at the backup table, which is dropped below.
    if (!run(connection, "PRAGMA legacy_alter_table=ON")) return false;
    bool ok = true;
    // Trigger names are unique within the database, so the old ones have to go before their saved
    // text can create them again.
    for (const auto& trigger : triggers) {
        if (!(ok = run(connection, "DROP TRIGGER IF EXISTS " + quotedIdentifier(trigger.first)))) break;
    }
    ok = ok && run(connection, "ALTER TABLE " + table + " RENAME TO " + backup);
    ok = ok && run(connection, createStatement);
    if (ok && !run(connection, "INSERT INTO " + table + " (" + list + ") SELECT " + list + " FROM " + backup)) {
        // Never drop the only copy of the rows.
        zorvel::Logger::error(formatText("<Context> copying table %s into its rebuilt form failed; %s kept",
                                         table.c_str(), backup.c_str()));
        ok = false;
    }
    // An index keeps its name when its table is renamed, so the backup must be dropped before the
    // indexes are made. Otherwise CREATE INDEX IF NOT EXISTS would find the old name, do nothing,
    // and the index would then vanish with the backup.
    ok = ok && run(connection, "DROP TABLE " + backup);
    ok = ok && createIndexes(table, columns, indexes, connection);
    // The triggers return only after the copy, so the INSERT doesn't fire them for rows that are
    // merely being moved. Their text was read before the rename and still names the original
    // table.
    for (const auto& trigger : triggers) {
        if (!ok) break;
        ok = run(connection, trigger.second);
    }
    // This runs on failure too: the setting belongs to the connection, not to the transaction, so
    // a rollback would leave it on for later statements.
    const bool restored = run(connection, "PRAGMA legacy_alter_table=OFF");
    return ok && restored;
}

bool Context::createIndexes(const std::string& table, const std::vector<ColumnSchema>& columns,
                            const std::vector<IndexSchema>& indexes,
                            const std::shared_ptr<ReadWriteConnection>& connection) {
    for (const auto& column : columns) {
        // The names formed here, such as message_date_idx for column date of table message, and
        // the exception for rid must match those in syncIndexes. Otherwise the next set-up would
        // drop these indexes as unwanted or create others.
        if (!column.indexed || column.name == "rid") continue;
        if (!run(connection, "CREATE INDEX IF NOT EXISTS " + table + "_" + column.name + "_idx ON '" + table +
                                 "' ('" + column.name + "')")) {
            return false;
        }
    }
    for (const auto& index : indexes) {
        std::string list;
        for (const auto& column : index.columns) {
            if (!list.empty()) list += ",";
            list += "'" + column + "'";
        }
        if (!run(connection,
                 "CREATE INDEX IF NOT EXISTS " + table + "_" + index.name + "_idx ON '" + table + "' (" + list + ")")) {
            return false;
        }
    }
    return true;
}

bool Context::syncIndexes(const std::string& table, const std::vector<ColumnSchema>& columns,
                          const std::vector<IndexSchema>& indexes,
                          const std::shared_ptr<ReadWriteConnection>& connection) {
    const std::string prefix = table + "_";
    const std::string suffix = "_idx";
    // Only names of this layer's own form (table + "_" + name + "_idx") are
    // ours to drop: a kit that adds an index of its own after the set-up
    // (the calendar's look-up indexes) keeps it, rather than having it
    // dropped and rebuilt at every sign-in.
    auto own_name = [&](const std::string& name) {
        // The length test stops prefix and suffix from sharing an underscore. For table "a", the
        // name "a_idx" starts with "a_" and ends with "_idx", but has 5 characters where at least
        // 6 are needed, so it isn't ours.
        return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    std::set<std::string> own;
    if (auto query = SQLQuery::prepare(connection, "PRAGMA INDEX_LIST('" + table + "')", false)) {
        while (query->next()) {
            // In the rows of INDEX_LIST, column 0 is a sequence number and column 1 the index
            // name.
            std::string name = query->stringValueAtIndex(1);
            if (own_name(name)) own.insert(std::move(name));
        }
    }
    std::map<std::string, std::string> wanted_columns;  // index name -> column
    for (const auto& column : columns) {
        if (column.indexed && column.name != "rid") wanted_columns[prefix + column.name + "_idx"] = column.name;
    }
    std::map<std::string, const IndexSchema*> wanted_declared;
    // The pointers refer to elements of the caller's vector, which stays unchanged for the length
    // of this call.
    for (const auto& index : indexes) wanted_declared[prefix + index.name + "_idx"] = &index;

    for (const auto& name : own) {
        if (wanted_columns.count(name) == 0 && wanted_declared.count(name) == 0) {
            // The name comes from the file: quoted, it names an index and
            // nothing else.
            if (!run(connection, "DROP INDEX IF EXISTS " + quotedIdentifier(name))) return false;
        }
    }
    for (const auto& [name, column] : wanted_columns) {
        // Indexes are matched by name alone, so one that exists under a wanted name is kept with
        // the columns it has. Changing the columns of a declared index takes a new name for it.
        if (own.count(name) != 0) continue;
        if (!run(connection, "CREATE INDEX IF NOT EXISTS " + name + " ON '" + table + "' ('" + column + "')")) {
            return false;
        }
    }
    for (const auto& [name, index] : wanted_declared) {
        if (own.count(name) != 0) continue;
        std::string list;
        for (const auto& column : index->columns) {
            if (!list.empty()) list += ",";
            list += "'" + column + "'";
        }
        if (!run(connection, "CREATE INDEX IF NOT EXISTS " + name + " ON '" + table + "' (" + list + ")")) return false;
    }
    return true;
}

std::vector<int32_t> Context::columnsOfTable(const std::string& table, const std::vector<ColumnSchema>& columns,
                                             const std::shared_ptr<Connection>& connection) {
    std::unordered_map<std::string, int32_t> positions;
    if (auto query = SQLQuery::prepare(connection, "SELECT * FROM " + table + " LIMIT 0", false)) {
        const auto stored = query->columnNames();
        for (size_t i = 0; i < stored.size(); ++i) positions.emplace(stored[i], static_cast<int32_t>(i));
    }
    // The result has one entry per declared column, in declared order. With declared rid, name,
    // date and a file holding rid, date, name, it is 0, 2, 1. A 0 can mean the first stored column
    // or a missing one, and if the table can't be read every entry is 0.
    std::vector<int32_t> map;
    map.reserve(columns.size());
    for (const auto& column : columns) {
        auto found = positions.find(column.name);
        map.push_back(found == positions.end() ? 0 : found->second);
    }
    return map;
}

}  // namespace gem
