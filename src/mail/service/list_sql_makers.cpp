#include "src/mail/service/list_sql_makers.h"

#include <algorithm>

namespace {

std::string ridList(const std::set<int64_t>& rids) {
    std::string text = "(";
    bool first = true;
    for (int64_t rid : rids) {
        if (!first) text += ",";
        text += std::to_string(rid);
        first = false;
    }
    return text + ")";
}

// The changed rids that the list shows now, ascending.
std::set<int64_t> listedOf(const std::set<int64_t>& changed, const acd::LoadedRidMap* listed) {
    std::set<int64_t> kept;
    if (!listed) return kept;
    for (int64_t rid : changed) {
        if (listed->count(rid)) kept.insert(rid);
    }
    return kept;
}

// A tag value in the text matches exactly itself: a quote inside it is
// doubled, so it cannot end the literal.
std::string tagLiteral(const std::string& value) {
    std::string text = "'";
    for (char c : value) {
        text += c;
        if (c == '\'') text += '\'';
    }
    return text + "'";
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// The window of the rows of one tag: the rows joined with their relation
// rows of the tag, after the anchor, one row per rid.
std::string tagWindowSQL(const acd::SQLMaker& maker, const std::string& relationTable,
                         const std::string& relationColumn, const std::string& tagValue, int64_t limit,
                         const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    std::string sql = "SELECT T.rowid, * FROM [" + maker.tableName() + "] T JOIN [" + relationTable + "] R" +
                      " ON R." + relationColumn + " = T.rid WHERE R.tagValue = " + tagLiteral(tagValue);
    if (!maker.filterCondition().empty()) sql += " AND " + maker.filterCondition();
    if (anchor) sql += " AND (" + maker.positionPredicateAfter(*anchor, "T", parameters) + ")";
    const std::string order = maker.orderByClause("T.");
    if (!order.empty()) sql += " GROUP BY T.rid ORDER BY " + order;
    if (limit >= 0) sql += " LIMIT " + std::to_string(limit);
    return sql;
}

}  // namespace

namespace wan {

// ---- conversations of a folder

// A window is chosen among all the folder's conversations that follow the
// anchor: the sort for it carries only row ids and sort keys, and only the
// rows chosen are then read whole. Sorting whole rows made every window of
// a large folder cost as much as reading the folder.
std::string SessionInFolderSQLMaker::windowSQL(const std::shared_ptr<gem::ReadConnection>&, int64_t limit,
                                               const acd::ACDVariant* anchor,
                                               std::vector<acd::ACDVariant>& parameters) {
    std::string chosen = "SELECT DISTINCT T.rowid FROM [" + tableName_ + "] T JOIN [SessionFolderRelation] R" +
                         " ON R.sessionRid = T.rid WHERE R.folderRid = " + std::to_string(folderRid_);
    if (!filterCondition_.empty()) chosen += " AND " + filterCondition_;
    if (anchor) chosen += " AND (" + positionPredicateAfter(*anchor, "T", parameters) + ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) chosen += " ORDER BY " + order;
    if (limit >= 0) chosen += " LIMIT " + std::to_string(limit);
    std::string sql = "SELECT T.rowid, * FROM [" + tableName_ + "] T WHERE T.rowid IN (" + chosen + ")";
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

std::string SessionInFolderSQLMaker::refreshSQL(const std::set<int64_t>& rids,
                                                const std::shared_ptr<gem::ReadConnection>&,
                                                const acd::ACDVariant* anchor,
                                                std::vector<acd::ACDVariant>& parameters) {
    std::string sql = "SELECT T.rowid, * FROM [" + tableName_ + "] T JOIN [SessionFolderRelation] R" +
                      " ON T.rowid IN " + ridList(rids) + " AND R.sessionRid = T.rid WHERE R.folderRid = " +
                      std::to_string(folderRid_);
    if (!filterCondition_.empty()) sql += " AND " + filterCondition_;
    if (anchor) sql += " AND (" + positionPredicateBefore(*anchor, "T", parameters) + ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

// ---- rows of a tag

MailTagSQLMaker::MailTagSQLMaker(const std::string& tableName, const std::string& filterCondition,
                                 const std::string& sortTerms, const std::string& tagValue)
    : acd::SQLMaker(tableName, filterCondition, sortTerms),
      tagValue_(tagValue),
      relationTable_(tableName + "TagRelation"),
      relationColumn_(lowercased(tableName) + "Rid") {}

std::string MailTagSQLMaker::windowSQL(const std::shared_ptr<gem::ReadConnection>&, int64_t limit,
                                       const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    return tagWindowSQL(*this, relationTable_, relationColumn_, tagValue_, limit, anchor, parameters);
}

std::string MailTagSQLMaker::refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>&,
                                        const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    std::string sql = "SELECT T.rowid, * FROM [" + tableName_ + "] T JOIN [" + relationTable_ + "] R" +
                      " ON T.rowid IN " + ridList(rids) + " AND R." + relationColumn_ +
                      " = T.rid WHERE R.tagValue = " + tagLiteral(tagValue_);
    if (!filterCondition_.empty()) sql += " AND " + filterCondition_;
    if (anchor) sql += " AND (" + positionPredicateBefore(*anchor, "T", parameters) + ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) sql += " GROUP BY T.rid ORDER BY " + order;
    return sql;
}

}  // namespace wan

// ---- unread lists

UnreadMailSQLMaker::UnreadMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms)
    : acd::SQLMaker("Mail", filterCondition, sortTerms) {}

// AND binds tighter than OR: the anchor limits only the changed rows that
// must meet the whole condition; a listed row that meets the keep condition
// comes back wherever it now sorts.
std::string UnreadMailSQLMaker::refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>&,
                                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    const std::set<int64_t> kept = listedOf(rids, loadedRidMap());
    std::string keep;
    if (!kept.empty()) keep = "(rowid IN " + ridList(kept) + " AND " + keepCondition + ") ";

    std::string filter;
    if (!keep.empty()) filter += keep + " OR (";
    filter += "rowid IN " + ridList(rids);
    if (!filterCondition_.empty()) filter += " AND " + filterCondition_;
    if (!keep.empty()) filter += ")";
    if (anchor) filter += " AND (" + positionPredicateBefore(*anchor, "", parameters) + ")";

    std::string sql = "SELECT rowid, * FROM " + tableName_;
    if (!filter.empty()) sql += " WHERE " + filter;
    const std::string order = orderByClause("");
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

UnreadTagMailSQLMaker::UnreadTagMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms,
                                             const std::string& tagValue)
    : acd::SQLMaker("Mail", filterCondition, sortTerms), tagValue_(tagValue) {}

std::string UnreadTagMailSQLMaker::windowSQL(const std::shared_ptr<gem::ReadConnection>&, int64_t limit,
                                             const acd::ACDVariant* anchor,
                                             std::vector<acd::ACDVariant>& parameters) {
    return tagWindowSQL(*this, "MailTagRelation", "mailRid", tagValue_, limit, anchor, parameters);
}

// Everything sits in the join's ON clause: a listed mail that still carries
// the tag comes back whatever its read state and place; any other changed
// mail only when it carries the tag, meets the condition and lies within
// the window.
std::string UnreadTagMailSQLMaker::refreshSQL(const std::set<int64_t>& rids,
                                              const std::shared_ptr<gem::ReadConnection>&,
                                              const acd::ACDVariant* anchor,
                                              std::vector<acd::ACDVariant>& parameters) {
    const std::string literal = tagLiteral(tagValue_);
    const std::set<int64_t> kept = listedOf(rids, loadedRidMap());
    std::string keep;
    if (!kept.empty()) {
        keep = "(T.rowid IN " + ridList(kept) + " AND R.mailRid = T.rid AND " + "R.tagValue=" + literal + ") ";
    }

    std::string sql = "SELECT T.rowid, * FROM [Mail] T JOIN [MailTagRelation] R ON ";
    if (!keep.empty()) sql += keep + "OR (";
    sql += " T.rowid IN " + ridList(rids) + " AND R.mailRid = T.rid AND R.tagValue = " + literal;
    if (!filterCondition_.empty()) sql += " AND " + filterCondition_;
    if (anchor) sql += " AND (" + positionPredicateBefore(*anchor, "T", parameters) + ")";
    if (!keep.empty()) sql += ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) sql += " GROUP BY T.rid ORDER BY " + order;
    return sql;
}
