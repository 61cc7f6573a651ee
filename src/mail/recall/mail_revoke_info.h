// What the user interface reads of one mail's recall: `MailRevokeInfo`
// over the service's recall task as a `MailRevokeTaskInfo` row, with the
// recipients whose copy was recalled and those for whom it failed, and
// `RevokeFailedRecipient` for one of the latter.
//
// The rows are in-memory only (no database context): the recall cache
// keeps them, nothing writes them.
//
// Threads: built and filled on "main" (the recall cache and the executor
// live there); once handed out the values are only read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "failed_revoke_info.h"
#include "mail.h"
#include "mail_revoke_task_info.h"
#include "src/mail/zorvel_gen/mail_revoke.h"

namespace wan {

class RevokeFailedRecipient final : public zorvel_gen::RevokeFailedRecipient {
public:
    // Reason for a status the service did not (or could not) give.
    static constexpr int32_t kUnknownReason = 6;

    explicit RevokeFailedRecipient(std::shared_ptr<FailedRevokeInfo> row);

    int32_t reason() override;
    std::string email() override;
    std::string name() override;

private:
    const std::shared_ptr<FailedRevokeInfo> row_;
};

class MailRevokeInfo final : public zorvel_gen::MailRevokeInfo {
public:
    explicit MailRevokeInfo(std::shared_ptr<MailRevokeTaskInfo> row);

    int32_t status() override;
    int32_t successReovkeRecipientCount() override;
    int32_t totalRecipientCount() override;
    std::vector<std::shared_ptr<zorvel_gen::RevokeFailedRecipient>> failedRevokeRecipients() override;
    std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> successRevokeRecipients() override;

    // Fills both lists once from the row and the recalled mail: every failed
    // entry of the row, and every To, Cc and Bcc recipient of the mail whose
    // address is not among the failed ones (listed as often as it appears).
    void BuildRecipients(const std::shared_ptr<Mail>& mail);

    const std::shared_ptr<MailRevokeTaskInfo>& row() const { return row_; }

private:
    const std::shared_ptr<MailRevokeTaskInfo> row_;
    std::vector<std::shared_ptr<zorvel_gen::RevokeFailedRecipient>> failed_;
    std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> recalled_;
};

}  // namespace wan
