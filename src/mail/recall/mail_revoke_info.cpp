/*
 * Presents a recall task's row to the user interface, turning missing rows and unexpected states
 * into fixed defaults. The getters read the row directly, while the two recipient lists stay empty
 * until `BuildRecipients` has split the mail's recipients into failed and recalled.
 */
#include "src/mail/recall/mail_revoke_info.h"

#include <unordered_set>
#include <utility>

#include "attendee.h"
#include "src/mail_common/root/address_entry.h"

namespace wan {

RevokeFailedRecipient::RevokeFailedRecipient(std::shared_ptr<FailedRevokeInfo> row) : row_(std::move(row)) {}

int32_t RevokeFailedRecipient::reason() {
    const int32_t status = row_ ? row_->status() : kUnknownReason;
    // Statuses 0 to 5 pass through; others, such as 9 or -1, become 6, as does a missing row.
    return status >= 0 && status <= 5 ? status : kUnknownReason;
}

std::string RevokeFailedRecipient::email() { return row_ ? row_->displayEmail() : std::string(); }

std::string RevokeFailedRecipient::name() { return row_ ? row_->displayName() : std::string(); }

MailRevokeInfo::MailRevokeInfo(std::shared_ptr<MailRevokeTaskInfo> row) : row_(std::move(row)) {}

int32_t MailRevokeInfo::status() {
    const int32_t state = row_ ? row_->taskStatus() : 0;
    // Here 0 stands for unknown, so a state of 7 and a missing row both give 0.
    return state >= 1 && state <= 5 ? state : 0;
}

int32_t MailRevokeInfo::successReovkeRecipientCount() { return row_ ? row_->succRevokeRcptCnt() : 0; }

int32_t MailRevokeInfo::totalRecipientCount() { return row_ ? row_->totalRcptCnt() : 0; }

std::vector<std::shared_ptr<zorvel_gen::RevokeFailedRecipient>> MailRevokeInfo::failedRevokeRecipients() {
    return failed_;
}

std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> MailRevokeInfo::successRevokeRecipients() {
    return recalled_;
}

void MailRevokeInfo::BuildRecipients(const std::shared_ptr<Mail>& mail) {
    // Without this check a second call would append every recipient again.
    if (!failed_.empty() || !recalled_.empty()) return;
    std::unordered_set<std::string> failedAddresses;
    if (row_) {
        for (const auto& entry : row_->failInfoList()) {
            // An empty entry of the stored list is still a failed recipient,
            // just one without a name or an address.
            auto recipient = std::make_shared<RevokeFailedRecipient>(entry);
            // Collected before the mail is read, because the loop below takes whoever is not in
            // this set as recalled.
            failedAddresses.insert(recipient->email());
            failed_.push_back(std::move(recipient));
        }
    }
    // Without the mail only the failed list can be filled.
    if (!mail) return;
    for (const auto* list : {&mail->toRecipients(), &mail->ccRecipients(), &mail->bccRecipients()}) {
        for (const auto& recipient : *list) {
            // Addresses are compared as exact strings, so a difference in case makes two
            // addresses.
            if (!recipient || failedAddresses.count(recipient->email())) continue;
            recalled_.push_back(std::make_shared<AddressEntry>(recipient->email(), recipient->name(), nullptr));
        }
    }
}

}  // namespace wan
