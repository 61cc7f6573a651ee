#include "acd/sql_maker.h"

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "acd/sort_terms.h"
#include "acd/values/acd_value.h"
#include "gem/sql_query.h"

namespace acd {

SQLMaker::SQLMaker(const std::string& tableName, const std::string& filterCondition, const std::string& sortTerms)
    : tableName_(tableName), sortTerms_(sortTerms) {
    setFilterCondition(filterCondition);
    parseSortTerms(sortTerms);
}

void SQLMaker::setFilterCondition(const std::string& filterCondition) {
    filterCondition_ = filterCondition.empty() ? std::string() : "(" + filterCondition + ")";
}

bool SQLMaker::parseSortTerms(const std::string& sortTerms) {
    SortTerms terms = acd::parseSortTerms(sortTerms);
    sortColumns_ = std::move(terms.keys);
    ascending_ = std::move(terms.ascending);
    if (!terms.complete) {
        zorvel::Logger::error(zorvel::GenerateLogPrefix("SQLMaker", "parseSortTerms",
                                                        "malformed sort term \"" + terms.badTerm + "\" for table " +
                                                            tableName_ + "; later terms ignored"));
    }
    // Without the final rid a window has no defined order, and a query with
    // an anchor would have an empty predicate.
    sortColumns_.push_back("rid");
    ascending_.push_back(true);
    return terms.complete;
}

std::string SQLMaker::orderByClause(const std::string& prefix) const {
    std::string clause;
    for (size_t i = 0; i < sortColumns_.size(); ++i) {
        if (i > 0) clause += ", ";
        clause += prefix + sortColumns_[i];
        if (!ascending_[i]) clause += " DESC";
    }
    return clause;
}

// In SQLite's order NULL comes before every value: first in an ascending
// column, last in a descending one. A comparison with NULL is never true, so
// the NULL cases are written out: for "sorts after the anchor's value X in
// this column" and "sorts before it".
std::string SQLMaker::positionPredicate(const ACDVariant& anchor, const std::string& prefix, bool after,
                                        std::vector<ACDVariant>& parameters) const {
    const std::string p = (prefix.empty() ? tableName_ : prefix) + ".";
    std::string text;
    const size_t n = sortColumns_.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& column = sortColumns_[i];
        const ACDVariant value = anchor.valueForKey(column);
        const bool is_null = value.type() == ACDVariant::Null;
        // The last alternative of the before-predicate includes equality on
        // the final tie-break column: the anchor's own place belongs to the
        // rows that sort no later than it.
        const bool inclusive = !after && i + 1 == n;
        // Whether the rows wanted have greater values in this column.
        const bool greater = (after == ascending_[i]);

        // "rid" is the integer primary key: never NULL.
        const bool nullable = column != "rid";
        const std::string c = p + column;
        std::string comparison;
        if (greater) {
            if (is_null) {
                comparison = inclusive ? "1" : c + " IS NOT NULL";
            } else {
                comparison = c + (inclusive ? ">=?" : ">?");
            }
        } else {
            if (is_null) {
                comparison = inclusive ? c + " IS NULL" : "0";
            } else {
                comparison = c + (inclusive ? "<=?" : "<?");
                if (nullable) comparison = "(" + comparison + " OR " + c + " IS NULL)";
            }
        }

        if (i > 0) text += " OR ";
        text += "(";
        for (size_t j = 0; j < i; ++j) {
            const ACDVariant earlier = anchor.valueForKey(sortColumns_[j]);
            if (earlier.type() == ACDVariant::Null) {
                text += p + sortColumns_[j] + " IS NULL";
            } else {
                text += p + sortColumns_[j] + "=?";
                parameters.push_back(earlier);
            }
            text += " AND ";
        }
        text += comparison;
        if (!is_null) parameters.push_back(value);
        text += ")";
    }
    return text;
}

std::string SQLMaker::positionPredicateAfter(const ACDVariant& anchor, const std::string& prefix,
                                             std::vector<ACDVariant>& parameters) const {
    return positionPredicate(anchor, prefix, true, parameters);
}

std::string SQLMaker::positionPredicateBefore(const ACDVariant& anchor, const std::string& prefix,
                                              std::vector<ACDVariant>& parameters) const {
    return positionPredicate(anchor, prefix, false, parameters);
}

std::string SQLMaker::ridListString(const LoadedRidMap& loadedRids) {
    std::string text = "(";
    bool first = true;
    for (const auto& entry : loadedRids) {
        if (!first) text += ",";
        text += std::to_string(entry.first);
        first = false;
    }
    return text + ")";
}

std::string SQLMaker::windowSQL(const std::shared_ptr<gem::ReadConnection>&, int64_t limit, const ACDVariant* anchor,
                                std::vector<ACDVariant>& parameters) {
    std::string sql = "SELECT rowid, * FROM " + tableName_;
    if (anchor || !filterCondition_.empty()) {
        sql += " WHERE " + filterCondition_;
        if (anchor) {
            if (!filterCondition_.empty()) sql += " AND ";
            sql += '(';
            sql += positionPredicateAfter(*anchor, "", parameters);
            sql += ')';
        }
    }
    const std::string order = orderByClause("");
    if (!order.empty()) sql += " ORDER BY " + order;
    if (limit >= 0) sql += " LIMIT " + std::to_string(limit);
    return sql;
}

std::string SQLMaker::refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>&,
                                 const ACDVariant* anchor, std::vector<ACDVariant>& parameters) {
    std::string rowids = "rowid IN (";
    if (!rids.empty() && rids.size() <= kMaxBoundRids) {
        // Bound, in as many places as the next power of two, the last rid
        // repeated (IN ignores the repeats): a change of one row and the next
        // one of another row read with the same text, which the model keeps
        // compiled instead of compiling a new text for every change.
        size_t places = 1;
        while (places < rids.size()) places *= 2;
        for (int64_t rid : rids) parameters.emplace_back(rid);
        for (size_t i = rids.size(); i < places; ++i) parameters.emplace_back(*rids.rbegin());
        for (size_t i = 0; i < places; ++i) rowids += i == 0 ? "?" : ",?";
    } else {
        bool first = true;
        for (int64_t rid : rids) {
            if (!first) rowids += ",";
            rowids += std::to_string(rid);
            first = false;
        }
    }
    rowids += ") ";
    if (anchor) rowids += " AND (" + positionPredicateBefore(*anchor, "", parameters) + ")";
    std::string where = filterCondition_.empty() ? rowids : filterCondition_ + " AND " + rowids;
    // Only the rows named are read: without NOT INDEXED the planner may
    // prefer an index that serves the condition or the order and scan the
    // whole table for a handful of rids. Rowid lookups stay allowed.
    std::string sql = "SELECT rowid, * FROM " + tableName_ + " NOT INDEXED WHERE " + where;
    const std::string order = orderByClause("");
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

void SQLMaker::bindParameters(gem::SQLQuery& query, const std::vector<ACDVariant>& parameters) {
    for (const ACDVariant& value : parameters) {
        switch (value.type()) {
            case ACDVariant::Number:
                if (dynamic_cast<const ACDDouble*>(value.valueObject())) {
                    query.bind(value.doubleValue());
                } else {
                    query.bind(value.longLongValue());
                }
                break;
            case ACDVariant::Boolean:
                query.bind(static_cast<int64_t>(value.boolValue() ? 1 : 0));
                break;
            case ACDVariant::String:
                query.bind(value.stringValue());
                break;
            default:
                query.bindNull();
                break;
        }
    }
}

}  // namespace acd
