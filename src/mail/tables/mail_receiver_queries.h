// Reads of the MailReceiver table, and the read summary of a sent mail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gem/connection.h"
#include "mail_receiver.h"
#include "src/mail/zorvel_gen/mail_values.h"

namespace wan {

// Every row whose mailId is `mailId`, in the order the query yields them,
// built through the row cache. Runs inside a job on the connection's queue.
std::vector<std::shared_ptr<MailReceiver>> GetMailReceiversWithMailId(const std::shared_ptr<gem::Connection>& connection,
                                                                      const std::string& mailId);

// How many recipients of a sent mail have not read it, out of how many, and
// whether the service has a per-recipient detail. Never changes: any thread.
class MailRecipientReadStatusImpl : public zorvel_gen::MailRecipientReadStatus {
public:
    MailRecipientReadStatusImpl(int32_t unreadCount, int32_t totalCount, bool shouldDetail)
        : unreadCount_(unreadCount), totalCount_(totalCount), shouldDetail_(shouldDetail) {}

    int32_t unreadCount() override { return unreadCount_; }
    int32_t totalCount() override { return totalCount_; }
    bool shouldDetail() override { return shouldDetail_; }

private:
    const int32_t unreadCount_;
    const int32_t totalCount_;
    const bool shouldDetail_;
};

}  // namespace wan
