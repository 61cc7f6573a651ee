// Fixed look-ups of conversation rows (Session) and their folder relations,
// and the two copy rules that fill a writable conversation row from a mail
// or from a child conversation.
//
// Every look-up binds its values and reads through the connection's row
// cache. Threads: each runs on the thread of the connection it is given (a
// read queue or the write queue of the user's mail database); on a write
// job's connection it sees that job's uncommitted rows. No state is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gem/connection.h"
#include "mail.h"
#include "session.h"
#include "session_folder_relation.h"

namespace wan {

class SessionUtil {
public:
    // The first row whose sessionID is `sessionID`, or null.
    static std::shared_ptr<Session> sessionWithSessionID(const std::shared_ptr<gem::Connection>& connection,
                                                         const std::string& sessionID);
    // Every row under the parent `parentSessionID`, newest sendDate first.
    static std::vector<std::shared_ptr<Session>> sessionsWithParentSessionID(
        const std::shared_ptr<gem::Connection>& connection, const std::string& parentSessionID);
    // The aggregate row of `bizType`: the first row of that kind with an
    // empty parentSessionID, or null. Children carry their parent's id, so
    // they never answer here.
    static std::shared_ptr<Session> parentSessionWithBizType(const std::shared_ptr<gem::Connection>& connection,
                                                             int32_t bizType);
    static std::vector<std::shared_ptr<SessionFolderRelation>> folderRelationsOfSession(
        const std::shared_ptr<gem::Connection>& connection, int64_t sessionRid);
    // The relation of the conversation to the folder, or null.
    static std::shared_ptr<SessionFolderRelation> folderRelation(const std::shared_ptr<gem::Connection>& connection,
                                                                 int64_t sessionRid, int64_t folderRid);
    // The unread conversations with mails in the folder, each once.
    static std::vector<std::shared_ptr<Session>> unreadSessionsInFolder(
        const std::shared_ptr<gem::Connection>& connection, int64_t folderRid);

    // The newest mail's summary: lastMailRID, bizExtension, bizKey, brief,
    // sendDate, subject, from, sender and mailfrom, empty values included.
    // Nothing is saved.
    static void copyLastMailFields(MutableSession& row, const Mail& mail);
    // A child's summary into its aggregate row: bizExtension, bizKey and
    // brief when the child's are not empty, sendDate when the child's is
    // newer, subject always. Nothing is saved.
    static void mergeChildSession(MutableSession& parent, const Session& child);
};

}  // namespace wan
