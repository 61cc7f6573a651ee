// The module's one-off row reads for the user interface: each runs one
// function on a read connection of the account's database and blocks its
// caller until it has run. None logs or reports an error: a failed read
// and an absent row both give the empty value.
#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "account.h"
#include "gem/context.h"
#include "session_folder_relation.h"
#include "src/mail/agent/mail_update_handler.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/task/send_mail_task.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/session/session_util.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail/tag/tags_globle_cache.h"

namespace wan {

namespace {

// The type that login gives to the local folder localIDForGlobalUnread; mailsInFolder treats it as
// covering the whole account.
constexpr int32_t kMailModuleReadsUnreadFolderType = 11;
constexpr int32_t kCalendarBizType = 1;

// Runs `read` on a read connection of `db` and answers what it stored in
// the result, which starts as `empty`.
template <class Result, class Read>
Result readAndWait(const std::shared_ptr<gem::Context>& db, Result empty, Read&& read) {
    // The fallback is in place before anything can fail, so a missing database and a read that
    // stores nothing both return it unchanged.
    Result result = std::move(empty);
    if (!db) return result;
    // The lambda writes into a local variable by reference, which works only because this call
    // waits for the read to finish.
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) { read(connection, result); });
    return result;
}

// Drops null rows. The set compares pointers, not row contents, so two objects loaded from the
// same row would both be kept.
template <class Row>
void insertAll(std::unordered_set<std::shared_ptr<Row>>& into, const std::vector<std::shared_ptr<Row>>& rows) {
    for (const auto& row : rows) {
        if (row) into.insert(row);
    }
}

// A prepared read of SessionFolderRelation rows under `condition`.
std::shared_ptr<gem::SQLQuery> relationQuery(const std::shared_ptr<gem::Connection>& connection,
                                             const char* condition) {
    // The condition is pasted into the SQL text, so pass fixed text with placeholders and bind the
    // values afterwards, as the callers here do. They also check for a null query before binding.
    return gem::SQLQuery::prepare(connection,
                                  "SELECT * FROM " + SessionFolderRelation::tableName() + " WHERE " + condition, true);
}

}  // namespace

// Null stands for a missing database as well as for an unknown session id.
std::shared_ptr<Session> MailModule::readSession(const std::shared_ptr<Account>& account,
                                                 const std::string& sessionId) {
    return readAndWait(database(account), std::shared_ptr<Session>(),
                       [&](const std::shared_ptr<gem::ReadConnection>& c, std::shared_ptr<Session>& found) {
                           found = SessionUtil::sessionWithSessionID(c, sessionId);
                       });
}

std::shared_ptr<Mail> MailModule::readMailWithItemID(const std::shared_ptr<Account>& account,
                                                     const std::string& itemId) {
    return readAndWait(database(account), std::shared_ptr<Mail>(),
                       [&](const std::shared_ptr<gem::ReadConnection>& c, std::shared_ptr<Mail>& found) {
                           found = MailUtil::mailWithItemId(c, itemId);
                       });
}

// The session id and key are looked up together. Mind the order: this method takes the key first,
// the helper takes the session first.
std::shared_ptr<Mail> MailModule::readmailWithBizKey(const std::string& bizKey, const std::string& sessionId,
                                                     const std::shared_ptr<Account>& account) {
    return readAndWait(database(account), std::shared_ptr<Mail>(),
                       [&](const std::shared_ptr<gem::ReadConnection>& c, std::shared_ptr<Mail>& found) {
                           found = MailUtil::mailWithSessionAndBizKey(c, sessionId, bizKey);
                       });
}

// A count of 0 can mean an empty folder, a null folder or no database, so it doesn't prove that
// the folder is empty.
int64_t MailModule::readMailCountsInFolder(const std::shared_ptr<Folder>& folder,
                                           const std::shared_ptr<Account>& account) {
    if (!folder) return 0;
    const auto rid = static_cast<int64_t>(folder->rid());
    return readAndWait(database(account), int64_t{0},
                       [&](const std::shared_ptr<gem::ReadConnection>& c, int64_t& count) {
                           count = MailUtil::mailCountInFolder(c, rid);
                       });
}

// Works in two steps: collect the mail rids from the stored send tasks, then load those rows in a
// single read. Payloads with rids 5, 5, 0 and 9, all marked as drafts, give the rows 5 and 9, in
// stored order.
std::vector<std::shared_ptr<Mail>> MailModule::unsentDrafts(const std::shared_ptr<Account>& account) {
    std::vector<int64_t> rids;
    for (const json11::Json& payload : OfflineTaskManager::StoredPayloads(account, SendMailTask::kClassName)) {
        // A rid of 0 is treated as no mail and skipped below.
        const int64_t rid = payload["mailRid"].longLong_value();
        // A later save of the same draft may have a row of its own.
        if (payload["isDraft"].bool_value() && rid != 0 && std::find(rids.begin(), rids.end(), rid) == rids.end()) {
            rids.push_back(rid);
        }
    }
    // With nothing to look up, the blocking database read is avoided.
    if (rids.empty()) return {};
    return readAndWait(database(account), std::vector<std::shared_ptr<Mail>>(),
                       [&](const std::shared_ptr<gem::ReadConnection>& c, std::vector<std::shared_ptr<Mail>>& drafts) {
                           for (const int64_t rid : rids) {
                               // A payload can outlast its mail row; such a rid is left out, so
                               // the result may be shorter than the list of rids.
                               if (auto mail = Mail::objectWithRID(static_cast<uint64_t>(rid), c)) drafts.push_back(mail);
                           }
                       });
}

// Adds up the mails listed in stored update tasks, without reading the mail table. Two payloads
// with 2 and 3 mails give 5, and a mail listed in both is counted twice.
int64_t MailModule::unsentMailChangeCount(const std::shared_ptr<Account>& account) {
    int64_t count = 0;
    for (const json11::Json& payload : OfflineTaskManager::StoredPayloads(account, UpdateItemsTask::kClassName)) {
        // Update tasks can carry other kinds of items, so only payloads under the mail handler's
        // name are counted.
        if (payload[UpdateItemsTask::kItemNameKey].string_value() != MailUpdateHandler::kItemName) continue;
        // A payload without a "mails" array adds 0, because json11 answers an empty array for it.
        count += static_cast<int64_t>(payload[UpdateItemsTask::kHandlerKey]["mails"].array_items().size());
    }
    return count;
}

// Queries the database on every call, whereas getTagWithTagValue below answers from the account's
// tag cache.
std::shared_ptr<Tag> MailModule::readTag(const std::shared_ptr<Account>& account, const std::string& tagValue) {
    return readAndWait(database(account), std::shared_ptr<Tag>(),
                       [&](const std::shared_ptr<gem::ReadConnection>& c, std::shared_ptr<Tag>& found) {
                           found = TagUtil::tagWithValue(c, tagValue);
                       });
}

// The database check comes first, so the cache isn't asked for when the account has none. An empty
// map may therefore mean no cache as well as no tags. Logout drops the account's cache, so don't
// hold on to one across sign-ins.
MailModule::TagMap MailModule::getAllTags(const std::shared_ptr<Account>& account) {
    auto cache = database(account) ? TagsGlobleCache::GetInstance(context_, account) : nullptr;
    return cache ? cache->allTags() : TagMap();
}

// Null means either that the cache doesn't know the value or that there is no cache to ask.
std::shared_ptr<Tag> MailModule::getTagWithTagValue(const std::string& tagValue,
                                                    const std::shared_ptr<Account>& account) {
    auto cache = database(account) ? TagsGlobleCache::GetInstance(context_, account) : nullptr;
    return cache ? cache->tagWithValue(tagValue) : nullptr;
}

// Answers session rids taken from the relation rows, without loading the sessions. The set folds
// repeated relations into one entry.
std::unordered_set<int64_t> MailModule::sessionsInFolder(const std::shared_ptr<Account>& account,
                                                         const std::shared_ptr<Folder>& folder) {
    if (!folder) return {};
    const auto rid = static_cast<int64_t>(folder->rid());
    return readAndWait(database(account), std::unordered_set<int64_t>(),
                       [&](const std::shared_ptr<gem::ReadConnection>& c, std::unordered_set<int64_t>& rids) {
                           auto query = relationQuery(c, "folderRid = ?");
                           if (!query) return;
                           query->bind(rid);
                           for (const auto& relation : SessionFolderRelation::objectsFromQuery(query)) {
                               if (relation) rids.insert(relation->sessionRid());
                           }
                       });
}

// For an ordinary folder, the mails whose read status matches. For type 11 the folder's rid plays
// no part: with isRead false the result is every unread mail of the account, with isRead true
// every read one.
MailModule::MailSet MailModule::mailsInFolder(const std::shared_ptr<Account>& account,
                                              const std::shared_ptr<Folder>& folder, bool isRead) {
    if (!folder) return {};
    const auto rid = static_cast<int64_t>(folder->rid());
    // Only the type decides: the account-wide unread folder is local, but a
    // folder of type 11 is read account-wide whatever its local mark says.
    const bool accountWide = folder->type() == kMailModuleReadsUnreadFolderType;
    return readAndWait(database(account), MailSet(),
                       [&](const std::shared_ptr<gem::ReadConnection>& c, MailSet& mails) {
                           if (!accountWide) {
                               insertAll(mails, MailUtil::mailsInFolderWithReadStatus(c, rid, isRead));
                               return;
                           }
                           auto query = Mail::queryWithCondition("isRead = ?", c, true);
                           if (!query) return;
                           // The read flag is compared as a number, so the bool is bound as 1 or
                           // 0.
                           query->bind(int64_t{isRead ? 1 : 0});
                           insertAll(mails, Mail::objectsFromQuery(query));
                       });
}

// Goes by the folder's rid whatever its type; the account-wide handling of type 11 in
// mailsInFolder isn't applied here.
MailModule::SessionSet MailModule::unreadSessionsInFolder(const std::shared_ptr<Folder>& folder,
                                                          const std::shared_ptr<Account>& account) {
    if (!folder) return {};
    const auto rid = static_cast<int64_t>(folder->rid());
    return readAndWait(
        database(account), SessionSet(), [&](const std::shared_ptr<gem::ReadConnection>& c, SessionSet& sessions) {
            insertAll(sessions, SessionUtil::unreadSessionsInFolder(c, rid));
        });
}

// Takes no read status, unlike mailsInFolder, and has no special case for type 11.
MailModule::MailSet MailModule::allMailsInFolder(const std::shared_ptr<Folder>& folder,
                                                 const std::shared_ptr<Account>& account) {
    if (!folder) return {};
    const auto rid = static_cast<int64_t>(folder->rid());
    return readAndWait(database(account), MailSet(), [&](const std::shared_ptr<gem::ReadConnection>& c, MailSet& mails) {
        insertAll(mails, MailUtil::mailsInFolder(c, rid));
    });
}

MailModule::MailSet MailModule::mailsInSession(const std::shared_ptr<Account>& account,
                                               const std::shared_ptr<Session>& session) {
    if (!session) return {};
    // Mails are looked up by the session's text id here, while the relation table used elsewhere
    // in these reads goes by the numeric rid.
    const std::string id = session->sessionID();
    return readAndWait(database(account), MailSet(), [&](const std::shared_ptr<gem::ReadConnection>& c, MailSet& mails) {
        insertAll(mails, MailUtil::mailsInSession(c, id));
    });
}

// Goes from each session to its relation rows and from there to the folders, all in one read.
// Sessions in folders A and B, and in B and C, give A, B and C, without saying which session is in
// which folder.
std::unordered_set<std::string> MailModule::folderIdsOfSessions(const std::shared_ptr<Account>& account,
                                                                const SessionRows& sessions) {
    return readAndWait(
        database(account), std::unordered_set<std::string>(),
        [&](const std::shared_ptr<gem::ReadConnection>& c, std::unordered_set<std::string>& ids) {
            for (const auto& session : sessions) {
                if (!session) continue;
                auto query = relationQuery(c, "sessionRid = ?");
                // Ends the whole read, not just this session; ids gathered from earlier sessions
                // are still returned.
                if (!query) return;
                query->bind(static_cast<int64_t>(session->rid()));
                for (const auto& relation : SessionFolderRelation::objectsFromQuery(query)) {
                    if (!relation) continue;
                    auto folder = Folder::objectWithRID(static_cast<uint64_t>(relation->folderRid()), c);
                    // A relation can name a folder row that no longer loads; it then adds nothing.
                    if (folder) ids.insert(folder->folderID());
                }
            }
        });
}

// This one writes, so it runs on a read-write connection and blocks until the update has run. The
// caller's session object keeps its old date and sort index.
void MailModule::updateSessionVisitDate(const std::shared_ptr<Account>& account,
                                        const std::shared_ptr<Session>& session) {
    auto db = database(account);
    if (!db || !session) return;
    auto copy = session->mutableCopy();
    // Only a conversation without a parent counts. A calendar session at sort index 5 goes to 0,
    // while one inside another session, or of another type, keeps its 5.
    const bool topCalendar = copy->parentSessionID().empty() && copy->bizType() == kCalendarBizType;
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        copy->setLastVisitDate(zorvel::date::now_time_interval());
        // A calendar conversation pinned by its sort index drops back among
        // the others once the user has seen it.
        if (topCalendar && copy->sortIndex() > 0) copy->setSortIndex(0);
        // The date and the sort index are both set before this single update, so one write carries
        // them together.
        copy->updateObject(connection);
    });
}

// False also covers a null argument, a missing database and a query that couldn't be prepared, so
// it doesn't prove absence.
bool MailModule::isSessionInFolder(const std::shared_ptr<Account>& account, const std::shared_ptr<Session>& session,
                                   const std::shared_ptr<Folder>& folder) {
    if (!session || !folder) return false;
    const auto folderRid = static_cast<int64_t>(folder->rid());
    const auto sessionRid = static_cast<int64_t>(session->rid());
    return readAndWait(database(account), false, [&](const std::shared_ptr<gem::ReadConnection>& c, bool& found) {
        auto query = relationQuery(c, "folderRid = ? AND sessionRid = ?");
        if (!query) return;
        query->bind(folderRid);
        query->bind(sessionRid);
        // One matching relation row is enough; nothing is read from it.
        found = query->next();
    });
}

}  // namespace wan
