// Static operations on the account's Tag rows and on the two tag relation
// tables (MailTagRelation, SessionTagRelation), shared by tag sync, the
// conversation builders, mail sync, the mail module, the shortcut list and
// the tag tasks; and the four tag values with a fixed meaning.
//
// Tags are identified by their value everywhere, never by row id. Every
// outside value reaches SQL bound, never pasted into the statement.
//
// Threads: the connection forms run on the thread of the connection they
// are given, inside a job of that connection's queue. The context form of
// `tagWithValue` waits for the database's write queue and so must never be
// called from that queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gem/connection.h"
#include "gem/context.h"
#include "tag.h"

namespace wan {

class TagUtil {
public:
    // The red flag (a mail's flag type 1) and the completed flag (type 2).
    static constexpr const char* kRedFlagTagValue = "1";
    static constexpr const char* kCompleteFlagTagValue = "2";
    // The service's importance tag, which has no Tag row; wherever a mail or
    // conversation carries it, it also carries the local important tag.
    static constexpr const char* kServerImportantTagValue = "6";
    static constexpr const char* kImportantTagValue = "11";
    // Older names of the last two, kept for the mail sync's callers.
    static constexpr const char* kServerImportantTag = kServerImportantTagValue;
    static constexpr const char* kImportantTag = kImportantTagValue;

    // Whether `value` is one of the four values above (never a user tag).
    static bool isReservedTagValue(const std::string& value);

    // The first Tag row whose tagValue is `value`, or null (also when the
    // query cannot run).
    static std::shared_ptr<Tag> tagWithValue(const std::shared_ptr<gem::Connection>& connection,
                                             const std::string& value);
    // The same, run as a job of the database's write queue so that it sees
    // every write queued before it; the caller waits.
    static std::shared_ptr<Tag> tagWithValue(const std::shared_ptr<gem::Context>& database, const std::string& value);

    // Inserts the relation (tagValue, mailRid) unless the pair exists.
    // `added` (when given) says whether a row was written; false is returned
    // only when a statement failed, so that the caller's job can roll back.
    static bool addTagToMail(const std::shared_ptr<gem::ReadWriteConnection>& connection, int64_t mailRid,
                             const std::string& value, bool* added = nullptr);
    // The same for a conversation (tagValue, sessionRid).
    static bool addTagToSession(const std::shared_ptr<gem::ReadWriteConnection>& connection, int64_t sessionRid,
                                const std::string& value, bool* added = nullptr);
    // Deletes every MailTagRelation and SessionTagRelation row of the value:
    // a tag that is gone must not stay on mails or conversations. False when
    // a statement failed.
    static bool removeTagRelations(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                   const std::string& value);

    // Marks the tag as a favourite at `order` (or not: its orderAtFavorite
    // becomes -1 whatever `order` says). A value without a Tag row gets a
    // new row holding only the value and the two favourite columns. True
    // when a row was inserted.
    static bool setFavorite(const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& value,
                            bool favorite, int64_t order);
    // The same change on a writable copy of `row`; always false (no row is
    // ever inserted).
    static bool setFavoriteOnRow(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                 const std::shared_ptr<Tag>& row, bool favorite, int64_t order);
};

}  // namespace wan
