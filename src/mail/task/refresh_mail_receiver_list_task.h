// The per-recipient states of a sent mail ("refreshReceiverList", GET
// "v1/mail/sentstatusdetail"): one MailReceiver row per recipient under the
// mail's server id, or, for a mailing list among the recipients, under
// "<id>-<list address>", so that a list's members never mix with the mail's
// own recipients. The read share is (recipients - unread) / recipients, 0
// without recipients.
//
// The first answer for a key inserts a row per entry; later answers only
// update the state, type and date of addresses already stored.
//
// Ends once, on "main": with success after the rows are committed; with
// the request's code and message when it fails (no row changes); with 300
// when the rows could not be committed.
//
// Threads: runs on "main"; the rows are written on the account database's
// write queue, queued rather than waited for so that "main" never blocks.
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_base_response.h"
#include "mail.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class RefreshMailReceiverListTask final : public BizBaseTask,
                                          public std::enable_shared_from_this<RefreshMailReceiverListTask> {
public:
    RefreshMailReceiverListTask(std::shared_ptr<Mail> mail, std::shared_ptr<SDKContext> context,
                                std::shared_ptr<Account> account);
    RefreshMailReceiverListTask(std::shared_ptr<Mail> mail, std::string listAddress,
                                std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    const char* className() override { return "RefreshMailReceiverListTask"; }
    void process() override;
    void processRefreshMailReceiverResponse(const std::shared_ptr<ApiBaseResponse>& response);

    // The key of this refresh's rows (their mailId column).
    std::string receiverKey() const;
    double readRatio() const { return readRatio_; }

private:
    // The share of recipients who read the mail, from the answer's counts.
    static double ReadShare(int32_t recipients, int32_t unread);

    const std::shared_ptr<Mail> mail_;
    const std::string listAddress_;
    double readRatio_ = 0;
};

// Makes the module's receiver refreshes with this task.
void InstallRefreshMailReceiverListTask();

}  // namespace wan
