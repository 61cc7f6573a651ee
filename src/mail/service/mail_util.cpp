#include "src/mail/service/mail_util.h"

#include <utility>

#include "account.h"
#include "gem/sql_query.h"
#include "src/mail_common/tables/attendee_conversions.h"

namespace wan {

namespace {

using Conn = std::shared_ptr<gem::Connection>;

template <class... Values>
std::shared_ptr<gem::SQLQuery> mailQuery(const Conn& connection, const char* condition, bool cached,
                                         const Values&... values) {
    if (!connection) return nullptr;
    auto query = Mail::queryWithCondition(condition, connection, cached);
    if (query) (query->bind(values), ...);
    return query;
}

std::shared_ptr<Mail> first(const std::shared_ptr<gem::SQLQuery>& query) {
    return query && query->next() ? Mail::objectFromQuery(query, 0, true) : nullptr;
}

std::vector<std::shared_ptr<Mail>> all(const std::shared_ptr<gem::SQLQuery>& query) {
    return Mail::objectsFromQuery(query);
}

// `readState`, when given, is bound after the folder's rid. The statement is
// the connection's cached one (also beyond `mailsInSession`): the folder sync
// counts every folder of an answer with it, in one transaction.
int32_t count(const Conn& connection, const char* sql, int64_t folderRid, const int64_t* readState = nullptr) {
    if (!connection) return 0;
    auto query = gem::SQLQuery::prepare(connection, sql, true);
    if (!query) return 0;
    query->bind(folderRid);
    if (readState) query->bind(*readState);
    return query->next() ? query->int32ValueAtIndex(0) : 0;
}

// Recounts a folder's unread mails sent after `visitDate`; `storeVisit` also
// writes the date, in the same update. Cached, as the counts are.
void recountSinceVisit(const Conn& connection, int64_t folderRid, const int64_t* visitDate) {
    auto folder = Folder::objectWithRID(static_cast<uint64_t>(folderRid), connection);
    if (!folder) return;
    auto copy = folder->mutableCopy();
    const int64_t since = visitDate ? *visitDate : folder->lastVisitDate();
    auto query = gem::SQLQuery::prepare(
        connection, "SELECT COUNT(*) FROM Mail WHERE folderRID = ? and sendDate > ? and isRead = ?", true);
    if (!query) return;
    query->bind(folderRid);
    query->bind(since);
    query->bind(int64_t{0});
    if (!query->next()) return;
    // A setter marks its column even for the same value: only changes are
    // set, so that an unchanged folder is not written.
    const int32_t unread = query->int32ValueAtIndex(0);
    if (unread != folder->unreadCountSinceLastVisit()) copy->setUnreadCountSinceLastVisit(unread);
    if (visitDate && *visitDate != folder->lastVisitDate()) copy->setLastVisitDate(*visitDate);
    if (copy->changeBits() != 0) copy->updateObject(connection);
}

}  // namespace

std::shared_ptr<Mail> MailUtil::mailWithItemId(const Conn& connection, const std::string& itemId) {
    if (itemId.empty()) return nullptr;
    // Cached: the mail sync looks every item of an answer up with it.
    return first(mailQuery(connection, "itemID = ?", true, itemId));
}

std::shared_ptr<Mail> MailUtil::mailWithItemId(const std::shared_ptr<gem::Context>& context,
                                               const std::string& itemId) {
    if (!context || itemId.empty()) return nullptr;
    std::shared_ptr<Mail> found;
    context->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& connection) { found = mailWithItemId(connection, itemId); });
    return found;
}

std::shared_ptr<Mail> MailUtil::mailWithLocalId(const Conn& connection, const std::string& localId) {
    if (localId.empty()) return nullptr;
    return first(mailQuery(connection, "localID = ?", false, localId));
}

std::shared_ptr<Mail> MailUtil::mailWithSessionAndBizKey(const Conn& connection, const std::string& sessionId,
                                                         const std::string& bizKey) {
    return first(mailQuery(connection, "sessionID = ? and bizKey = ? ORDER BY sendDate DESC", false, sessionId, bizKey));
}

std::shared_ptr<Mail> MailUtil::mailWithItemId(const std::shared_ptr<gem::Context>& context,
                                               const std::string& itemId, int64_t rid) {
    if (!context || itemId.empty()) return nullptr;
    std::shared_ptr<Mail> found;
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        found = first(mailQuery(connection, "itemID = ? AND rid != ?", false, itemId, rid));
    });
    return found;
}

std::shared_ptr<Mail> MailUtil::mailWithLocalId(const std::shared_ptr<gem::Context>& context,
                                                const std::string& localId, int64_t rid) {
    if (!context || localId.empty()) return nullptr;
    std::shared_ptr<Mail> found;
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        found = first(mailQuery(connection, "localID = ? AND rid != ?", false, localId, rid));
    });
    return found;
}

std::vector<std::shared_ptr<Mail>> MailUtil::mailsInSession(const Conn& connection, const std::string& sessionId) {
    // Every conversation rebuild asks this once per conversation.
    return all(mailQuery(connection, "sessionID = ? ORDER BY sendDate DESC", true, sessionId));
}

std::vector<std::shared_ptr<Mail>> MailUtil::mailsInFolder(const Conn& connection, int64_t folderRid) {
    return all(mailQuery(connection, "folderRID = ? ORDER BY sendDate DESC", false, folderRid));
}

std::vector<std::shared_ptr<Mail>> MailUtil::mailsInFolderWithReadStatus(const Conn& connection, int64_t folderRid,
                                                                         bool isRead) {
    return all(mailQuery(connection, "folderRID = ? and isRead = ? ORDER BY sendDate DESC", false, folderRid,
                         isRead));
}

std::vector<std::shared_ptr<Mail>> MailUtil::mailsWithBizKey(const Conn& connection, const std::string& bizKey,
                                                             int32_t bizType) {
    if (bizType == 6) return all(mailQuery(connection, "bizKey = ? ORDER BY sendDate DESC", false, bizKey));
    return all(mailQuery(connection, "bizKey = ? and bizType = ? ORDER BY sendDate DESC", false, bizKey,
                         static_cast<int64_t>(bizType)));
}

std::vector<std::shared_ptr<Mail>> MailUtil::mailsWithBizSessionId(const Conn& connection,
                                                                   const std::string& bizSessionId) {
    return all(mailQuery(connection, "bizSessionId = ? ORDER BY sendDate DESC", false, bizSessionId));
}

std::vector<std::shared_ptr<Mail>> MailUtil::mailsWithBizSessionId(const Conn& connection,
                                                                   const std::string& bizSessionId, int32_t bizType) {
    return all(mailQuery(connection, "bizSessionId = ? and bizType = ? ORDER BY sendDate DESC", false, bizSessionId,
                         static_cast<int64_t>(bizType)));
}

std::vector<std::shared_ptr<Session>> MailUtil::childSessionsWithBizKey(const Conn& connection,
                                                                        const std::string& bizKey) {
    if (!connection) return {};
    auto query =
        Session::queryWithCondition("bizKey = ? and ParentSessionID != \"\" ORDER BY sendDate DESC", connection);
    if (!query) return {};
    query->bind(bizKey);
    return Session::objectsFromQuery(query);
}

int32_t MailUtil::mailCountInFolder(const Conn& connection, int64_t folderRid) {
    return count(connection, "SELECT COUNT(*) FROM Mail WHERE folderRID = ?", folderRid);
}

int32_t MailUtil::unreadMailCountInFolder(const Conn& connection, int64_t folderRid) {
    const int64_t unread = 0;
    return count(connection, "SELECT COUNT(*) FROM Mail WHERE folderRID = ? and isRead = ?", folderRid, &unread);
}

int32_t MailUtil::updateFolderMailCount(const Conn& connection, const std::shared_ptr<Folder>& folder) {
    if (!folder || !connection) return 0;
    auto copy = folder->mutableCopy();
    const int32_t n = mailCountInFolder(connection, static_cast<int64_t>(folder->rid()));
    if (n != copy->mailsCount()) {
        copy->setMailsCount(n);
        copy->updateObject(connection);
    }
    return n;
}

void MailUtil::updateFolderUnreadCount(const Conn& connection, int64_t folderRid) {
    auto folder = Folder::objectWithRID(static_cast<uint64_t>(folderRid), connection);
    if (!folder) return;
    auto copy = folder->mutableCopy();
    const int32_t unread = unreadMailCountInFolder(connection, folderRid);
    // An unchanged count is not written again: the write would only send a
    // Folder change notice that every live folder list re-reads for nothing.
    if (unread == folder->unreadCount()) return;
    copy->setUnreadCount(unread);
    copy->updateObject(connection);
}

void MailUtil::updateFolderUnreadSinceLastVisited(const Conn& connection, int64_t folderRid) {
    recountSinceVisit(connection, folderRid, nullptr);
}

void MailUtil::updateFolderUnreadSinceLastVisited(const std::shared_ptr<gem::Context>& context, int64_t folderRid,
                                                  int64_t visitDate) {
    if (!context) return;
    context->executeReadWrite([folderRid, visitDate](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        recountSinceVisit(connection, folderRid, &visitDate);
    });
}

int32_t MailUtil::flagTypeFromTags(const std::set<std::string>& tags) {
    if (tags.count(kRedFlagTag)) return kFlagRed;
    if (tags.count(kCompleteFlagTag)) return kFlagComplete;
    return kFlagNone;
}

std::set<std::string> MailUtil::tagsWithFlagType(const std::set<std::string>& tags, int32_t flagType) {
    std::set<std::string> out = tags;
    switch (flagType) {
        case kFlagNone:
            out.erase(kCompleteFlagTag);
            out.erase(kRedFlagTag);
            break;
        case kFlagRed:
            out.erase(kCompleteFlagTag);
            out.insert(kRedFlagTag);
            break;
        case kFlagComplete:
            out.insert(kCompleteFlagTag);
            out.erase(kRedFlagTag);
            break;
        default:
            break;
    }
    return out;
}

bool MailUtil::isImportantMail(const std::shared_ptr<Mail>& mail) {
    if (!mail) return false;
    const auto& tags = mail->tags();
    return tags.count("6") != 0 || tags.count("11") != 0;
}

std::map<std::string, json11::Json> MailUtil::parseMailSummary(const std::shared_ptr<Mail>& mail,
                                                               const std::shared_ptr<Account>& account) {
    std::map<std::string, json11::Json> out;
    if (!mail) return out;
    json11::Json::array to;
    for (const auto& attendee : mail->toRecipients()) to.push_back(AttendeeToSummaryRecipientJson(attendee));
    json11::Json::array tags;
    for (const auto& tag : mail->tags()) tags.emplace_back(tag);
    out["clientExtraInfo"] = json11::Json::object();
    out["encSubject"] = mail->subject();
    out["encSummary"] = mail->brief();
    out["folderId"] = static_cast<int>(static_cast<int32_t>(mail->folderRID()));
    out["from"] = AttendeeToSummarySenderJson(mail->from());
    out["id"] = mail->itemID();
    out["mailId"] = mail->itemID();
    out["markedSubject"] = mail->subject();
    out["owner"] = account ? account->email() : std::string();
    out["read"] = mail->isRead();
    out["sessionId"] = mail->sessionID();
    out["subject"] = mail->subject();
    out["tagList"] = std::move(tags);
    out["timestamp"] = json11::Json(static_cast<long long>(mail->sendDate()));
    out["to"] = std::move(to);
    return out;
}

}  // namespace wan
