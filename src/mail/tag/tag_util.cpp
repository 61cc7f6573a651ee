/*
 * Keeps tag data in three tables in step: the tag rows themselves and the two tables that tie a
 * tag value to a mail or to a conversation. The two add methods share one template that looks the
 * pair up before inserting it, and the two favourite methods share one helper that sets both
 * favourite columns together. The writing methods open no transaction of their own, so a caller
 * that needs several changes to stand or fall together has to run them in one job.
 */
#include "src/mail/tag/tag_util.h"

#include <type_traits>

#include "gem/sql_query.h"
#include "mail_tag_relation.h"
#include "session_tag_relation.h"

namespace wan {

namespace {

// Inserts (value, rid) into a relation table unless the pair is there. The
// look-up and the insert run on the one read-write connection of the
// database, so no other writer can come between them.
template <class Relation>
bool addRelation(const std::shared_ptr<gem::ReadWriteConnection>& connection, const char* condition, int64_t rid,
                 const std::string& value, bool* added) {
    // Cleared before the first early return, so a caller that reads it after a failure or an
    // existing pair finds false.
    if (added) *added = false;
    if (!connection) return false;
    // Cached: every stored mail or rebuilt conversation asks this per tag.
    auto query = Relation::queryWithCondition(condition, connection, true);
    if (!query) return false;
    // The bind order must follow the placeholders: both callers' conditions name tagValue first
    // and the rid second.
    query->bind(value);
    query->bind(rid);
    // An existing pair counts as success. Adding "11" to mail 7 twice returns true both times,
    // with `added` true and then false.
    if (query->next()) return true;
    auto relation = std::make_shared<Relation>(connection->getContext());
    relation->setTagValue(value);
    // The branch not taken is discarded at compile time, so each relation class needs only its own
    // rid setter.
    if constexpr (std::is_same_v<Relation, MutableMailTagRelation>) {
        relation->setMailRid(rid);
    } else {
        relation->setSessionRid(rid);
    }
    if (!relation->insertObject(connection)) return false;
    if (added) *added = true;
    return true;
}

void applyFavorite(MutableTag& row, bool favorite, int64_t order) {
    // With favorite false and order 5 the row gets -1 and false, so no old position outlives the
    // mark.
    row.setOrderAtFavorite(favorite ? order : -1);
    row.setIsFavorited(favorite);
}

}  // namespace

bool TagUtil::isReservedTagValue(const std::string& value) {
    return value == kRedFlagTagValue || value == kCompleteFlagTagValue || value == kServerImportantTagValue ||
           value == kImportantTagValue;
}

std::shared_ptr<Tag> TagUtil::tagWithValue(const std::shared_ptr<gem::Connection>& connection,
                                           const std::string& value) {
    if (!connection) return nullptr;
    auto query = Tag::queryWithCondition("tagValue = ?", connection);
    if (!query) return nullptr;
    query->bind(value);
    return query->next() ? Tag::objectFromQuery(query, 0, true) : nullptr;
}

std::shared_ptr<Tag> TagUtil::tagWithValue(const std::shared_ptr<gem::Context>& database, const std::string& value) {
    if (!database) return nullptr;
    std::shared_ptr<Tag> found;
    // Capturing `found` and `value` by reference is sound only because this call waits for the job
    // to end.
    database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& connection) { found = tagWithValue(connection, value); });
    return found;
}

bool TagUtil::addTagToMail(const std::shared_ptr<gem::ReadWriteConnection>& connection, int64_t mailRid,
                           const std::string& value, bool* added) {
    return addRelation<MutableMailTagRelation>(
        connection, "tagValue = ? and mailRid = ?", mailRid, value, added);
}

bool TagUtil::addTagToSession(const std::shared_ptr<gem::ReadWriteConnection>& connection, int64_t sessionRid,
                              const std::string& value, bool* added) {
    return addRelation<MutableSessionTagRelation>(
        connection, "tagValue = ? and sessionRid = ?", sessionRid, value, added);
}

bool TagUtil::removeTagRelations(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                 const std::string& value) {
    if (!connection) return false;
    auto bindValue = [&](gem::SQLQuery& statement) { statement.bind(value); };
    // Both deletes run before their results are joined; calling them inside one && would skip the
    // conversations once the mails failed.
    const bool mails = MailTagRelation::deleteWithCondition("tagValue = ?", connection, bindValue);
    const bool sessions = SessionTagRelation::deleteWithCondition("tagValue = ?", connection, bindValue);
    return mails && sessions;
}

bool TagUtil::setFavorite(const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& value,
                          bool favorite, int64_t order) {
    if (!connection) return false;
    // Looking the value up first keeps one row per value: a stored row is changed in place, and
    // false then means that nothing was inserted.
    if (auto stored = tagWithValue(connection, value)) {
        setFavoriteOnRow(connection, stored, favorite, order);
        return false;
    }
    auto row = std::make_shared<MutableTag>(connection->getContext());
    row->setTagValue(value);
    applyFavorite(*row, favorite, order);
    return row->insertObject(connection);
}

bool TagUtil::setFavoriteOnRow(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               const std::shared_ptr<Tag>& row, bool favorite, int64_t order) {
    if (!connection || !row) return false;
    auto copy = row->mutableCopy();
    applyFavorite(*copy, favorite, order);
    copy->updateObject(connection);
    return false;
}

}  // namespace wan
