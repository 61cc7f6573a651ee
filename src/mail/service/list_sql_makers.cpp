#include "src/mail/service/list_sql_makers.h"

#include <utility>

namespace wan {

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

std::string loadedList(const acd::LoadedRidMap* loaded) {
    if (!loaded) return "()";
    return acd::SQLMaker::ridListString(*loaded);
}

}  // namespace

// ---- conversations of a folder

std::string SessionInFolderSQLMaker::windowSQL(const std::shared_ptr<gem::ReadConnection>&, int64_t limit,
                                               const acd::ACDVariant* anchor,
                                               std::vector<acd::ACDVariant>& parameters) {
    std::string sql = "SELECT T.rowid, * FROM [" + tableName_ + "] T JOIN [SessionFolderRelation] R" +
                      " ON R.sessionRid = T.rid WHERE R.folderRid = " + std::to_string(folderRid_);
    if (!filterCondition_.empty()) sql += " AND " + filterCondition_;
    if (anchor) sql += " AND (" + positionPredicateAfter(*anchor, "T", parameters) + ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) sql += " ORDER BY " + order;
    if (limit >= 0) sql += " LIMIT " + std::to_string(limit);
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
                                 const std::string& sortTerms, std::string tagValue)
    : acd::SQLMaker(tableName, filterCondition, sortTerms), tagValue_(std::move(tagValue)) {
    if (tableName == "Session") {
        relationTable_ = "SessionTagRelation";
        relationColumn_ = "sessionRid";
    } else {
        relationTable_ = "MailTagRelation";
        relationColumn_ = "mailRid";
    }
}

std::string MailTagSQLMaker::joined(const std::string& rowFilter, const std::string& positionFilter) const {
    // EXISTS rather than a join: a row related twice is listed once.
    std::string sql = "SELECT T.rowid, T.* FROM [" + tableName_ + "] T WHERE EXISTS (SELECT 1 FROM [" +
                      relationTable_ + "] R WHERE R." + relationColumn_ + " = T.rid AND R.tagValue = ?)";
    if (!rowFilter.empty()) sql += " AND " + rowFilter;
    if (!filterCondition_.empty()) sql += " AND " + filterCondition_;
    if (!positionFilter.empty()) sql += " AND (" + positionFilter + ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

std::string MailTagSQLMaker::windowSQL(const std::shared_ptr<gem::ReadConnection>&, int64_t limit,
                                       const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    parameters.insert(parameters.begin(), acd::ACDVariant(tagValue_));
    std::string sql = joined("", anchor ? positionPredicateAfter(*anchor, "T", parameters) : std::string());
    if (limit >= 0) sql += " LIMIT " + std::to_string(limit);
    return sql;
}

std::string MailTagSQLMaker::refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>&,
                                        const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    parameters.insert(parameters.begin(), acd::ACDVariant(tagValue_));
    return joined("T.rowid IN " + ridList(rids),
                  anchor ? positionPredicateBefore(*anchor, "T", parameters) : std::string());
}

// ---- unread lists

UnreadMailSQLMaker::UnreadMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms)
    : acd::SQLMaker("Mail", filterCondition, sortTerms) {}

UnreadMailSQLMaker::UnreadMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms,
                                       std::string tagValue)
    : acd::SQLMaker("Mail", filterCondition, sortTerms), tagValue_(std::move(tagValue)) {}

std::string UnreadMailSQLMaker::from(std::vector<acd::ACDVariant>& parameters) const {
    std::string sql = "SELECT T.rowid, T.* FROM [Mail] T WHERE ";
    if (!tagValue_.empty()) {
        parameters.insert(parameters.begin(), acd::ACDVariant(tagValue_));
        sql += "EXISTS (SELECT 1 FROM [MailTagRelation] R WHERE R.mailRid = T.rid AND R.tagValue = ?) AND ";
    }
    return sql;
}

std::string UnreadMailSQLMaker::windowSQL(const std::shared_ptr<gem::ReadConnection>&, int64_t limit,
                                          const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    std::string sql = from(parameters) + (filterCondition_.empty() ? std::string("1=1") : filterCondition_);
    if (anchor) sql += " AND (" + positionPredicateAfter(*anchor, "T", parameters) + ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) sql += " ORDER BY " + order;
    if (limit >= 0) sql += " LIMIT " + std::to_string(limit);
    return sql;
}

std::string UnreadMailSQLMaker::refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>&,
                                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) {
    // A changed row is (still) listed when it meets the filter, or when it
    // was listed and meets the base condition.
    const std::string filter = filterCondition_.empty() ? std::string("1=1") : filterCondition_;
    std::string sql = from(parameters) + "T.rowid IN " + ridList(rids) + " AND (" + filter + " OR ((" +
                      baseCondition_ + ") AND T.rowid IN " + loadedList(loadedRidMap()) + "))";
    if (anchor) sql += " AND (" + positionPredicateBefore(*anchor, "T", parameters) + ")";
    const std::string order = orderByClause("T.");
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

}  // namespace wan
