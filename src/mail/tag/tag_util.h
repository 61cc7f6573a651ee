// The tag look-ups the mail kit needs while it stores mails: a Tag row by its
// value, and a mail's relation to a tag value (MailTagRelation).
//
// Threads: each runs on the thread of the connection it is given, inside a
// job of that connection's queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gem/connection.h"
#include "tag.h"

namespace wan {

class TagUtil {
public:
    // The server's importance tag and the local one that goes with it.
    static constexpr const char* kServerImportantTag = "6";
    static constexpr const char* kImportantTag = "11";

    // The first Tag row whose tagValue is `value`, or null.
    static std::shared_ptr<Tag> tagWithValue(const std::shared_ptr<gem::Connection>& connection,
                                             const std::string& value);
    // Inserts the relation (tagValue, mailRid) unless the pair exists.
    // `added` (when given) says whether a row was written; false is returned
    // only when a statement failed.
    static bool addTagToMail(const std::shared_ptr<gem::ReadWriteConnection>& connection, int64_t mailRid,
                             const std::string& value, bool* added = nullptr);
};

}  // namespace wan
