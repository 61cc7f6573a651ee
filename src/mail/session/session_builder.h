// The conversation builders. A builder recomputes conversation rows from
// their mails; `Create` hands out the builder of a kind (the bizType its
// conversations carry: 0 ordinary, 1 calendar, 3 important).
//
// Shared by every builder: the read of a conversation's live mails (mails
// in drafts, trash, outbox or a folder whose row is gone count for
// nothing), a folder type cache that lives as long as the builder (one
// rebuild call), and the rewrite of a conversation's folder relations.
//
// Threads: a builder is made, used and dropped inside one write job, on the
// user database's write queue, with that job's read-write connection.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gem/connection.h"
#include "mail.h"

namespace wan {

class SessionBuilder : public std::enable_shared_from_this<SessionBuilder> {
public:
    virtual ~SessionBuilder() = default;

    // Rebuilds the conversation `sessionID`.
    virtual void BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                              const std::string& sessionID, int32_t actions) = 0;
    // Rebuilds each conversation of the set once.
    virtual void BuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               const std::set<std::string>& sessionIDs, int32_t actions);

    // A new builder of the kind (never null): 3 important; 1 calendar while
    // the calendar helper is on; anything else the normal builder.
    static std::shared_ptr<SessionBuilder> Create(int32_t kind);

    // The conversation's live mails, newest first.
    std::vector<std::shared_ptr<Mail>> MailsOfSession(const std::shared_ptr<gem::Connection>& connection,
                                                      const std::string& sessionID);
    // The type of the mail's folder, -1 when its row is missing.
    int32_t FolderTypeOfMail(const std::shared_ptr<gem::Connection>& connection, const Mail& mail);
    // Makes the conversation's SessionFolderRelation rows equal to `folders`
    // (an empty set removes them all; equal sets write nothing).
    static void RebuildFolderRelations(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                       int64_t sessionRid, const std::set<int64_t>& folders);

    // Whether a mail in a folder of this type counts for its conversation.
    static bool IsLiveFolderType(int32_t type) { return type != -1 && type != 3 && type != 5 && type != 7; }

private:
    std::unordered_map<std::string, int32_t> folderTypes_;
};

// The folder type of the mail through `cache` (key: database name and
// folder rid); logs a mail whose folder row is gone and caches nothing then.
int32_t LookUpFolderType(const std::shared_ptr<gem::Connection>& connection, const Mail& mail,
                         std::unordered_map<std::string, int32_t>& cache);

// Log lines of the builders: "<ZorvelSDK> <MailModule> " and the text.
void LogSessionBuild(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace wan
