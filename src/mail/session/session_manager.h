// The conversation rebuild: every write job that changes mails locally ends
// by handing the changed mails to `RebuildSessions`, which brings the
// conversation rows (Session) and their folder and tag relations back in
// line with the mails, in the same job and so in the same transaction.
//
// The mails' conversation ids are sorted into the ordinary and calendar
// groups and each group is handed to a builder of its kind
// (session_builder.h). The action mask says which summary columns are
// recomputed (`SessionRebuildAction`).
//
// Reached through `zorvel::Singleton<SessionManager>::sharedInstance()`.
// Threads: `RebuildSessions` runs on the database's write queue inside the
// caller's job and uses only the connection it is given. The folder type
// cache is shared by every open user database, whose write queues run at
// the same time, so it is locked; so is the test replacement below. It
// holds each database weakly and forgets its types once another database
// opens under the same name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gem/connection.h"

namespace wan {

class Mail;
class Session;

// The groups of Session columns a rebuild recomputes; the columns every
// rebuild sets are listed with the normal builder.
struct SessionRebuildAction {
    enum : int32_t {
        ReadState = 0x02,
        Senders = 0x04,
        Tags = 0x08,
        MoxbinTags = 0x10,
        MailCount = 0x20,
        LastMail = 0x40,
        Folders = 0x80,
        Attachments = 0x100,
        Replied = 0x200,
        Forwarded = 0x400,
        All = 0xffff,
    };
};

class SessionManager {
public:
    // The masks of the callers: every group after a sync batch, moves,
    // deletes and the start of a folder's full sync; the read state after a
    // read change; tags after flag and tag changes.
    static constexpr int32_t kMaskRead = SessionRebuildAction::ReadState;
    static constexpr int32_t kMaskFlags = SessionRebuildAction::Tags;
    static constexpr int32_t kMaskAll = SessionRebuildAction::All;

    using Rebuilder = std::function<void(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                         const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask)>;

    // Rebuilds the conversations of `mails` on `connection`, with the
    // replacement when a test installed one.
    void RebuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                         const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask);
    // The builders' rebuild, whatever is installed: a test's replacement
    // that only watches the calls hands them on here.
    void RebuildWithBuilders(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                             const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask);
    // For tests: replaces the rebuild; null brings the builders back.
    void SetRebuilder(Rebuilder rebuilder);

    // The type of the mail's folder, -1 when that folder row is missing
    // (logged each time: such a mail counts for no conversation).
    int32_t FolderTypeOfMail(const std::shared_ptr<gem::Connection>& connection, const Mail& mail);
    // Whether the conversation has a mail of the parent's business type in
    // a folder other than drafts, sent, trash, outbox or a missing one.
    bool HasLiveBizMail(const std::shared_ptr<gem::Connection>& connection, const std::string& sessionID,
                        const Session& parent);

private:
    // The folder types of the database open under one name now. Entries are
    // dropped when that database is replaced: a user database moved aside,
    // or cleared at sign-out and made again at the next sign-in, starts its
    // row ids again, and a stale type would route invitations wrongly.
    struct DatabaseFolderTypes {
        std::weak_ptr<gem::Context> database;
        // "<database name>-<folder rid>" -> folder type; found folders only.
        std::unordered_map<std::string, int32_t> types;
    };

    std::mutex mutex_;
    std::shared_ptr<const Rebuilder> rebuilder_;
    // By database name.
    std::unordered_map<std::string, DatabaseFolderTypes> folderTypes_;
};

}  // namespace wan
