/*
 * Reads conversation rows and folder relations with fixed queries, and copies summary values into
 * a writable conversation row. The look-ups prepare a query, bind its values in the order of the
 * question marks, and return one object or a list. A query that can't be prepared gives the same
 * null or empty list as a search without a match, so callers can't tell the two apart. The two
 * copy functions change only the row object they are given, and saving it is up to the caller.
 */
#include "src/mail/session/session_util.h"

#include "gem/sql_query.h"

namespace wan {

namespace {

template <class Row>
std::shared_ptr<Row> first(const std::shared_ptr<gem::SQLQuery>& query) {
    // The query must be stepped onto a row before an object can be read from it; a null query or
    // an empty result ends in null.
    return query && query->next() ? Row::objectFromQuery(query, 0, true) : nullptr;
}

}  // namespace

std::shared_ptr<Session> SessionUtil::sessionWithSessionID(const std::shared_ptr<gem::Connection>& connection,
                                                           const std::string& sessionID) {
    auto query = Session::queryWithCondition("sessionID = ?", connection, true);
    if (!query) return nullptr;
    query->bind(sessionID);
    return first<Session>(query);
}

std::vector<std::shared_ptr<Session>> SessionUtil::sessionsWithParentSessionID(
    const std::shared_ptr<gem::Connection>& connection, const std::string& parentSessionID) {
    // The condition text also carries the ordering, so the list arrives sorted and needs no sort
    // in memory.
    auto query = Session::queryWithCondition("parentSessionID = ? ORDER BY sendDate DESC", connection, true);
    if (!query) return {};
    query->bind(parentSessionID);
    return Session::objectsFromQuery(query);
}

std::shared_ptr<Session> SessionUtil::parentSessionWithBizType(const std::shared_ptr<gem::Connection>& connection,
                                                               int32_t bizType) {
    auto query = Session::queryWithCondition("bizType = ? and ParentSessionID = ?", connection);
    if (!query) return nullptr;
    query->bind(bizType);
    query->bind(std::string());
    return first<Session>(query);
}

std::vector<std::shared_ptr<SessionFolderRelation>> SessionUtil::folderRelationsOfSession(
    const std::shared_ptr<gem::Connection>& connection, int64_t sessionRid) {
    auto query = SessionFolderRelation::queryWithCondition("sessionRid = ?", connection, true);
    if (!query) return {};
    query->bind(sessionRid);
    return SessionFolderRelation::objectsFromQuery(query);
}

std::shared_ptr<SessionFolderRelation> SessionUtil::folderRelation(const std::shared_ptr<gem::Connection>& connection,
                                                                   int64_t sessionRid, int64_t folderRid) {
    // A session has a few folder relations, a folder one per conversation:
    // the unary plus keeps SQLite from walking the folder's index, which
    // made building the conversations of a large folder quadratic.
    auto query = SessionFolderRelation::queryWithCondition("sessionRid = ? AND +folderRid = ?", connection);
    if (!query) return nullptr;
    query->bind(sessionRid);
    query->bind(folderRid);
    return first<SessionFolderRelation>(query);
}

std::vector<std::shared_ptr<Session>> SessionUtil::unreadSessionsInFolder(
    const std::shared_ptr<gem::Connection>& connection, int64_t folderRid) {
    // The folder is tested with a subquery instead of a join, so a conversation with two relation
    // rows to the same folder still comes back once.
    auto query = gem::SQLQuery::prepare(connection,
                                        "SELECT * from " + Session::tableName() +
                                            " WHERE rid in (select sessionrid from sessionFolderRelation where "
                                            "folderRid = ?) and isRead = ?",
                                        false);
    if (!query) return {};
    query->bind(folderRid);
    query->bind(int32_t{0});
    return Session::objectsFromQuery(query);
}

void SessionUtil::copyLastMailFields(MutableSession& row, const Mail& mail) {
    // All these values come from one mail and overwrite without a test. Skipping empty ones would
    // leave, say, the previous mail's subject beside the new mail's sender.
    row.setLastMailRID(static_cast<int64_t>(mail.rid()));
    row.setBizExtension(mail.bizExtension());
    row.setBizKey(mail.bizKey());
    row.setBrief(mail.brief());
    row.setSendDate(mail.sendDate());
    row.setSubject(mail.subject());
    row.setFrom(mail.from());
    row.setSender(mail.sender());
    row.setMailfrom(mail.mailfrom());
}

void SessionUtil::mergeChildSession(MutableSession& parent, const Session& child) {
    // Empty values are skipped so that a child without them doesn't erase what an earlier child
    // supplied. When several children are merged, their order decides the text, since a later
    // child's non-empty brief wins whatever its date.
    if (!child.bizExtension().empty()) parent.setBizExtension(child.bizExtension());
    if (!child.bizKey().empty()) parent.setBizKey(child.bizKey());
    if (!child.brief().empty()) parent.setBrief(child.brief());
    // The date only moves forward, independently of the text. With the parent at 100 and a child
    // at 90, the date stays 100 while the child's subject, and its brief if not empty, are still
    // taken.
    if (parent.sendDate() < child.sendDate()) parent.setSendDate(child.sendDate());
    parent.setSubject(child.subject());
}

}  // namespace wan
