#include "src/mail/tag/tag_util.h"

#include "gem/sql_query.h"
#include "mail_tag_relation.h"

namespace wan {

std::shared_ptr<Tag> TagUtil::tagWithValue(const std::shared_ptr<gem::Connection>& connection,
                                           const std::string& value) {
    if (!connection) return nullptr;
    auto query = Tag::queryWithCondition("tagValue = ? LIMIT 1", connection);
    if (!query) return nullptr;
    query->bind(value);
    return query->next() ? Tag::objectFromQuery(query, 0, true) : nullptr;
}

bool TagUtil::addTagToMail(const std::shared_ptr<gem::ReadWriteConnection>& connection, int64_t mailRid,
                           const std::string& value, bool* added) {
    if (added) *added = false;
    if (!connection) return false;
    // Cached: every stored mail asks this once per tag.
    auto query = gem::SQLQuery::prepare(
        connection, "SELECT 1 FROM MailTagRelation WHERE mailRid = ? AND tagValue = ? LIMIT 1", true);
    if (!query) return false;
    query->bind(mailRid);
    query->bind(value);
    if (query->next()) return true;
    auto relation = std::make_shared<MutableMailTagRelation>(connection->getContext());
    relation->setTagValue(value);
    relation->setMailRid(mailRid);
    if (!relation->insertObject(connection)) return false;
    if (added) *added = true;
    return true;
}

}  // namespace wan
