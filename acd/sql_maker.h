// `acd::SQLMaker`: writes the SELECT texts with which a live SQL list model
// reads its rows. The window query reads the first rows of a filtered,
// sorted table, optionally only those that sort after an anchor row; the
// refresh query re-reads given rows, optionally only those that sort no
// later than the anchor. Every statement starts its result with the rowid,
// so the row's own columns begin at column index 1.
//
// The table name, the condition and the sort columns are code constants and
// are written into the text as they are; the condition's values are bound by
// the caller through "?" placeholders. The anchor's values are never written
// into the text: each becomes a "?" placeholder, and the values to bind, in
// the order of their placeholders, are appended to `parameters` (the model
// binds them after the condition's own values, which come first in the
// text). The predicates follow SQLite's order, in which NULL sorts before
// every value, so NULL and double sort values neither skip nor repeat rows.
//
// A maker is built on the caller's thread before the first read and then
// used only on its model's read connection queue.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/values/acd_variant.h"

namespace gem {
class ReadConnection;
class SQLQuery;
}  // namespace gem

namespace acd {

// rid -> key of the row in its model's list.
using LoadedRidMap = std::unordered_map<int64_t, uint64_t>;

class SQLMaker {
public:
    SQLMaker(const std::string& tableName, const std::string& filterCondition, const std::string& sortTerms);
    virtual ~SQLMaker() = default;

    // Parses the sort terms (';' or ',' between terms, "column[:direction]").
    // A malformed term ends the parse and is logged (false is returned); the
    // terms before it stay. "rid" ascending is always appended as the last
    // tie-break, so the order and the predicates stay well defined.
    bool parseSortTerms(const std::string& sortTerms);

    // The columns in order, each prefixed, " DESC" after descending ones.
    std::string orderByClause(const std::string& prefix) const;
    // Rows that sort strictly after the anchor.
    std::string positionPredicateAfter(const ACDVariant& anchor, const std::string& prefix,
                                       std::vector<ACDVariant>& parameters) const;
    // Rows that sort no later than the anchor (the anchor's place included).
    std::string positionPredicateBefore(const ACDVariant& anchor, const std::string& prefix,
                                        std::vector<ACDVariant>& parameters) const;
    // "(" + the map's rids joined by "," + ")".
    static std::string ridListString(const LoadedRidMap& loadedRids);

    // `limit` < 0: no LIMIT. `anchor` may be null.
    virtual std::string windowSQL(const std::shared_ptr<gem::ReadConnection>& connection, int64_t limit,
                                  const ACDVariant* anchor, std::vector<ACDVariant>& parameters);
    // `anchor` may be null. Reads the rows by rowid only (NOT INDEXED). Up
    // to `kMaxBoundRids` rids are bound (before the anchor's values), in a
    // number of places rounded up to a power of two, so that the text
    // depends on their count only roughly; more are written into the text.
    static constexpr size_t kMaxBoundRids = 512;
    virtual std::string refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>& connection,
                                   const ACDVariant* anchor, std::vector<ACDVariant>& parameters);

    // Replaces the condition (stored as "(" condition ")", or empty).
    void setFilterCondition(const std::string& filterCondition);
    void setLoadedRidMap(const LoadedRidMap* loadedRids) { loadedRids_ = loadedRids; }
    const LoadedRidMap* loadedRidMap() const { return loadedRids_; }

    const std::string& tableName() const { return tableName_; }
    const std::string& filterCondition() const { return filterCondition_; }
    const std::string& sortTerms() const { return sortTerms_; }
    const std::vector<std::string>& sortColumns() const { return sortColumns_; }
    const std::vector<bool>& ascendingFlags() const { return ascending_; }

    // Binds each parameter by its own type: integers and booleans as 64-bit
    // integers, doubles as doubles, text as text, anything else as NULL.
    static void bindParameters(gem::SQLQuery& query, const std::vector<ACDVariant>& parameters);

protected:
    std::string positionPredicate(const ACDVariant& anchor, const std::string& prefix, bool after,
                                  std::vector<ACDVariant>& parameters) const;

    std::string tableName_;
    std::string filterCondition_;
    std::string sortTerms_;
    std::vector<bool> ascending_;
    std::vector<std::string> sortColumns_;
    const LoadedRidMap* loadedRids_ = nullptr;
};

}  // namespace acd
