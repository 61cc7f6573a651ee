// The builder of ordinary conversations (kind 0, and kind 1 while the
// calendar helper is off): recomputes one Session row from the
// conversation's live mails, rewrites its tag relations, saves or deletes
// the row and rewrites its folder relations.
//
// A mail the account sent to itself exists twice, in the sent folder and in
// the inbox; the sent copy is not counted and becomes the last mail only
// when no other mail can.
//
// Threads: as every builder (session_builder.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account_profile.h"
#include "src/mail/session/session_builder.h"

namespace wan {

class NormalSessionBuilder : public SessionBuilder {
public:
    void BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& sessionID,
                      int32_t actions) override;

    // Whether the mail lies in the sent folder and is addressed (to, cc or
    // bcc) to one of the account's own addresses.
    static bool IsSelfCopyInSent(const Mail& mail, const std::shared_ptr<AccountProfile>& profile,
                                 uint64_t sentFolderRid);
    static size_t CountSelfCopies(const std::vector<std::shared_ptr<Mail>>& mails,
                                  const std::shared_ptr<AccountProfile>& profile, uint64_t sentFolderRid);
    // The account's email or one of its aliases, compared byte for byte.
    static bool IsAccountAddress(const std::string& email, const std::shared_ptr<AccountProfile>& profile);
};

}  // namespace wan
