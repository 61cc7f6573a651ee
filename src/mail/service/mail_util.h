// The mail look-ups and folder counters the whole mail kit shares.
//
// Every look-up is a constant condition on table Mail with its values bound;
// rows come through the connection's row cache. A server id or local id
// that is empty matches nothing: every mail the service has not seen yet
// has an empty server id, so such a look-up would hand out an unrelated
// unsent mail.
//
// Threads: the operations with a connection run on that connection's queue
// inside the caller's job (the counter writers need the read-write one).
// The three with a context wait for the database's write queue and must not
// be called from it; `updateFolderUnreadSinceLastVisited` with a context
// only posts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "folder.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "mail.h"
#include "session.h"

namespace wan {

class Account;

class MailUtil {
public:
    // Flag types (zorvel_gen::FlagType) and the tag values that carry them.
    static constexpr int32_t kFlagNone = 0;
    static constexpr int32_t kFlagRed = 1;
    static constexpr int32_t kFlagComplete = 2;
    static constexpr const char* kRedFlagTag = "1";
    static constexpr const char* kCompleteFlagTag = "2";

    static std::shared_ptr<Mail> mailWithItemId(const std::shared_ptr<gem::Connection>& connection,
                                                const std::string& itemId);
    static std::shared_ptr<Mail> mailWithItemId(const std::shared_ptr<gem::Context>& context,
                                                const std::string& itemId);
    static std::shared_ptr<Mail> mailWithLocalId(const std::shared_ptr<gem::Connection>& connection,
                                                 const std::string& localId);
    // The newest mail of the conversation with that business key.
    static std::shared_ptr<Mail> mailWithSessionAndBizKey(const std::shared_ptr<gem::Connection>& connection,
                                                          const std::string& sessionId, const std::string& bizKey);
    // Another row than `rid` with the same server id / local id.
    static std::shared_ptr<Mail> mailWithItemId(const std::shared_ptr<gem::Context>& context,
                                                const std::string& itemId, int64_t rid);
    static std::shared_ptr<Mail> mailWithLocalId(const std::shared_ptr<gem::Context>& context,
                                                 const std::string& localId, int64_t rid);

    // Newest first.
    static std::vector<std::shared_ptr<Mail>> mailsInSession(const std::shared_ptr<gem::Connection>& connection,
                                                             const std::string& sessionId);
    static std::vector<std::shared_ptr<Mail>> mailsInFolder(const std::shared_ptr<gem::Connection>& connection,
                                                            int64_t folderRid);
    static std::vector<std::shared_ptr<Mail>> mailsInFolderWithReadStatus(
        const std::shared_ptr<gem::Connection>& connection, int64_t folderRid, bool isRead);
    // Business type 6 means every business type.
    static std::vector<std::shared_ptr<Mail>> mailsWithBizKey(const std::shared_ptr<gem::Connection>& connection,
                                                              const std::string& bizKey, int32_t bizType);
    static std::vector<std::shared_ptr<Mail>> mailsWithBizSessionId(
        const std::shared_ptr<gem::Connection>& connection, const std::string& bizSessionId);
    static std::vector<std::shared_ptr<Mail>> mailsWithBizSessionId(
        const std::shared_ptr<gem::Connection>& connection, const std::string& bizSessionId, int32_t bizType);
    // Conversations with the business key that hang under a parent.
    static std::vector<std::shared_ptr<Session>> childSessionsWithBizKey(
        const std::shared_ptr<gem::Connection>& connection, const std::string& bizKey);

    static int32_t mailCountInFolder(const std::shared_ptr<gem::Connection>& connection, int64_t folderRid);
    static int32_t unreadMailCountInFolder(const std::shared_ptr<gem::Connection>& connection, int64_t folderRid);
    // Recounts and writes only a changed count; answers the count (0 for no
    // folder).
    static int32_t updateFolderMailCount(const std::shared_ptr<gem::Connection>& connection,
                                         const std::shared_ptr<Folder>& folder);
    static void updateFolderUnreadCount(const std::shared_ptr<gem::Connection>& connection, int64_t folderRid);
    // Unread mails sent after the folder's stored last visit.
    static void updateFolderUnreadSinceLastVisited(const std::shared_ptr<gem::Connection>& connection,
                                                   int64_t folderRid);
    // Records a visit at `visitDate` and recounts against it (posted).
    static void updateFolderUnreadSinceLastVisited(const std::shared_ptr<gem::Context>& context, int64_t folderRid,
                                                   int64_t visitDate);
    // The name the sync batch uses.
    static void updateUnreadCountSinceLastVisit(const std::shared_ptr<gem::Connection>& connection,
                                                int64_t folderRid) {
        updateFolderUnreadSinceLastVisited(connection, folderRid);
    }

    // 1 when the set holds "1", else 2 when it holds "2", else 0.
    static int32_t flagTypeFromTags(const std::set<std::string>& tags);
    static std::set<std::string> tagsWithFlagType(const std::set<std::string>& tags, int32_t flagType);
    // Tags "6" or "11".
    static bool isImportantMail(const std::shared_ptr<Mail>& mail);

    // The summary object of one mail for the web pages' mail list.
    static std::map<std::string, json11::Json> parseMailSummary(const std::shared_ptr<Mail>& mail,
                                                                const std::shared_ptr<Account>& account);
};

}  // namespace wan
