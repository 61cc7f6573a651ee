// The base of the generated table models: typed row access for one table.
//
// For a table X the generator makes X (the read-only row), MutableX (the
// writable row with one change bit per column) and XImp (the stored values),
// and X derives from DAO<X, XImp, MutableX>. The statics here read rows
// through a connection: they must run inside a job on that connection's
// queue. Rows read with the cache on are kept in the connection's row cache,
// so reading one row twice on one connection gives the same object until a
// commit that touched it drops it.
//
// Conditions given to `queryWithCondition` and `deleteWithCondition` are SQL
// text: they must be code constants with "?" placeholders, and every value
// from outside is bound (the caller binds after `queryWithCondition`, or
// through `bind` for the delete).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gem/column_index_map.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/database.h"
#include "gem/database_monitor.h"
#include "gem/row_block.h"
#include "gem/sql_query.h"

namespace gem {

// The base of every stored-values class.
class DAOImp {
public:
    virtual ~DAOImp() = default;
};

template <class Row, class Imp, class MutableRow>
class DAO {
public:
    virtual ~DAO() = default;

    // Called before each insert or update, and after a row object is built.
    virtual void willWrite() {}
    virtual void didLoad() {}

    uint64_t rid() const { return rid_; }
    std::shared_ptr<Context> context() const { return context_.lock(); }
    // Null for a row that was never stored.
    const std::shared_ptr<const Imp>& storedValues() const { return imp_; }

    // Binds a row made without a context (say, from a server answer) to
    // `context` before it is inserted there: the row keeps the context
    // weakly and, when it has no id yet, takes the class's next row id.
    void addToContext(const std::shared_ptr<Context>& context) {
        if (!context) return;
        context_ = context;
        if (rid_ == 0) rid_ = context->nextRID(Row::classID());
    }

    // The lookup runs the connection's point read of this class, compiled
    // once per connection. It asks the database even when the row cache
    // holds the row: only the database knows of a table dropped or rows
    // deleted by another connection since the row was cached.
    static std::shared_ptr<Row> objectWithRID(uint64_t rid, const std::shared_ptr<Connection>& connection) {
        static const std::string* const sql = new std::string("SELECT * FROM " + Row::tableName() + " WHERE rid = ?");
        if (connection) {
            if (auto kept = connection->takePointRead(Row::classID())) {
                SQLQuery::recordOnThread(*sql);
                const uint64_t failures = connection->statementFailures();
                kept->bind(rid);
                const bool found = kept->next();
                if (connection->statementFailures() == failures) {
                    auto row = found ? objectFromQuery(kept, 0, true) : nullptr;
                    connection->keepPointRead(Row::classID(), std::move(kept));
                    return row;
                }
                // The kept statement failed (its table may have gone since it
                // was compiled): a fresh one reads, and reports a failure the
                // way it always has.
            }
        }
        auto query = SQLQuery::prepare(connection, *sql, false);
        if (!query) return nullptr;
        const uint64_t failures = connection->statementFailures();
        query->bind(rid);
        const bool found = query->next();
        const bool failed = connection->statementFailures() != failures;
        auto row = found ? objectFromQuery(query, 0, true) : nullptr;
        if (!failed) connection->keepPointRead(Row::classID(), std::move(query));
        return row;
    }

    // Runs the lookup on a read connection of the context and waits for it.
    static std::shared_ptr<Row> objectWithRID(uint64_t rid, const std::shared_ptr<Context>& context) {
        std::shared_ptr<Row> row;
        if (!context) return row;
        context->executeReadAndWait(
            [&](const std::shared_ptr<ReadConnection>& connection) { row = objectWithRID(rid, connection); });
        return row;
    }

    // Builds the row at the current result row of `query`, whose columns
    // start at `base` (for joins).
    static std::shared_ptr<Row> objectFromQuery(const std::shared_ptr<SQLQuery>& query, int base, bool useCache) {
        if (!query) return nullptr;
        return objectFromRow(*query, base, useCache, RowSource(*query));
    }

    // Builds the rows of `query` from its next result row on and appends
    // them to `rows`, each as `objectFromQuery` builds it, with what is the
    // same for every row (connection, context, column order) looked up once.
    static void appendObjectsFromQuery(const std::shared_ptr<SQLQuery>& query, bool useCache,
                                       std::vector<std::shared_ptr<Row>>& rows) {
        if (!query) return;
        const RowSource source(*query);
        while (query->next()) rows.push_back(objectFromRow(*query, 0, useCache, source));
    }

    static std::vector<std::shared_ptr<Row>> objectsFromQuery(const std::shared_ptr<SQLQuery>& query) {
        std::vector<std::shared_ptr<Row>> rows;
        appendObjectsFromQuery(query, true, rows);
        return rows;
    }

    // Every row of "SELECT * ... WHERE condition", its values bound by
    // `bind`, read with a statement the connection keeps compiled between
    // jobs (`Connection::takeKeptRead`): for look-ups that run in nearly
    // every job of a kind, where compiling the statement cost as much as
    // reading its rows.
    static std::vector<std::shared_ptr<Row>> objectsWithKeptCondition(const char* condition,
                                                                      const std::shared_ptr<Connection>& connection,
                                                                      const std::function<void(SQLQuery&)>& bind) {
        return objectsWithKeptSelect("SELECT * FROM " + Row::tableName() + " WHERE " + condition, connection, bind);
    }

    // The same for a whole SELECT of the table's columns, in their order
    // (one that names its index, for example).
    static std::vector<std::shared_ptr<Row>> objectsWithKeptSelect(const std::string& sql,
                                                                   const std::shared_ptr<Connection>& connection,
                                                                   const std::function<void(SQLQuery&)>& bind) {
        std::vector<std::shared_ptr<Row>> rows;
        if (!connection) return rows;
        const bool read = connection->readWithKeptStatement(sql, [&](const std::shared_ptr<SQLQuery>& query) {
            const uint64_t failures = connection->statementFailures();
            if (bind) bind(*query);
            rows = objectsFromQuery(query);
            return connection->statementFailures() == failures;
        });
        // Not even a fresh statement compiled: nothing of a kept one that
        // failed is answered.
        if (!read) rows.clear();
        return rows;
    }

    static std::shared_ptr<SQLQuery> queryWithCondition(const std::string& condition,
                                                        const std::shared_ptr<Connection>& connection,
                                                        bool useStatementCache = false) {
        return SQLQuery::prepare(connection, "SELECT * FROM " + Row::tableName() + " WHERE " + condition,
                                 useStatementCache);
    }

    static std::vector<std::shared_ptr<Row>> allObjects(const std::shared_ptr<Connection>& connection) {
        return objectsFromQuery(SQLQuery::prepare(connection, "SELECT * FROM " + Row::tableName(), false));
    }

    static bool deleteWithCondition(const std::string& condition, const std::shared_ptr<Connection>& connection,
                                    const std::function<void(SQLQuery&)>& bind = nullptr) {
        auto statement =
            SQLQuery::prepare(connection, "DELETE FROM " + Row::tableName() + " WHERE " + condition, false);
        if (!statement) return false;
        if (bind) bind(*statement);
        return statement->execute();
    }

protected:
    // What every row a query reads is built with.
    struct RowSource {
        explicit RowSource(const SQLQuery& query)
            : connection(query.connection()),
              context(query.getContext()),
              // The column order of the database being read, not of the one
              // set up last.
              positions(context ? context->columnPositions(Row::classID()) : nullptr) {}
        std::shared_ptr<Connection> connection;
        std::shared_ptr<Context> context;
        std::shared_ptr<const ColumnIndexMap::Positions> positions;
    };

    static std::shared_ptr<Row> objectFromRow(SQLQuery& query, int base, bool useCache, const RowSource& source) {
        const ColumnIndexMap::Positions* positions = source.positions.get();
        const auto rid = static_cast<uint64_t>(
            query.int64ValueAtIndex(static_cast<uint16_t>(base + ColumnIndexMap::at(positions, 0))));
        const auto& connection = source.connection;
        if (connection && useCache) {
            auto cached = connection->getCachedObject(Row::classID(), rid);
            countCacheLookup(connection, cached != nullptr);
            if (cached) return std::static_pointer_cast<Row>(cached);
        }
        // The row and its stored values in one allocation.
        RowBlock block = RowBlock::forRow<Imp, Row>();
        auto values = block.make<Imp>();
        values->rid = rid;
        Row::readColumns(query, base, *values, positions);
        auto row = Row::makeStored(std::move(values), source.context, block);
        row->didLoad();
        // A read that skips the cache leaves it as it was: such reads may
        // hand back thousands of rows, which would push out every row the
        // cache keeps for other readers.
        if (connection && useCache) connection->putCachedObject(Row::classID(), rid, row);
        return row;
    }

    // One row-cache lookup for the monitor's hit rate.
    static void countCacheLookup(const std::shared_ptr<Connection>& connection, bool hit) {
        if (auto database = connection->getDatabase()) {
            if (auto monitor = database->monitor()) monitor->count("DB", "LRUHitRate", hit ? 1.0 : 0.0);
        }
    }

    DAO() = default;
    DAO(uint64_t rid, std::shared_ptr<const Imp> values, std::weak_ptr<Context> context)
        : rid_(rid), imp_(std::move(values)), context_(std::move(context)) {}

    // Whether a write through `connection` may touch this row: it has an id
    // and belongs to the live context that owns the connection.
    bool canWriteThrough(const std::shared_ptr<Connection>& connection) const {
        if (rid_ == 0 || !connection) return false;
        auto own = context_.lock();
        return own && own == connection->getContext();
    }

    uint64_t rid_ = 0;
    std::shared_ptr<const Imp> imp_;
    std::weak_ptr<Context> context_;
};

}  // namespace gem
