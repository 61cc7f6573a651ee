// The recall of one sent mail as its mail item hands it out.
//
// `Run` asks the service to recall the mail (`MailRevokeTask` on
// "normal_queue_id") and tells its callback whether the recall started;
// once it has, the executor waits with the user's `RevokeStatusRefresher`
// for the final state and hands it to the finish callback (`OnFinish`),
// with the recalled and the failed recipients. `result` answers the state
// the user's recall cache holds now, and joins the wait while the recall
// is still running.
//
// Threads: "main" (the bridge calls it there; its tasks and the poller run
// there).
#pragma once

#include <memory>
#include <string>

#include "mail.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class User;

class RevokeExecutorImpl final : public zorvel_gen::RevokeExecutor,
                                 public RevokeStatusListener,
                                 public std::enable_shared_from_this<RevokeExecutorImpl> {
public:
    RevokeExecutorImpl(std::shared_ptr<Mail> mail, std::shared_ptr<User> user);

    // zorvel_gen::RevokeExecutor
    void Run(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void OnFinish(const std::shared_ptr<zorvel_gen::MailRevokeInfoCallback>& callback) override;
    std::shared_ptr<zorvel_gen::MailRevokeInfo> result() override;

    // RevokeStatusListener
    std::string GetMailId() override;
    // Hands the state to the finish callback; the recipient lists are built
    // only for a final state (a state that is not final names nobody as
    // recalled).
    void OnRevokeStatusChanged(const std::shared_ptr<MailRevokeInfo>& info) override;

    const std::shared_ptr<Mail>& mail() const { return mail_; }
    const std::shared_ptr<User>& user() const { return user_; }

private:
    void waitForFinalState(const char* point);

    const std::shared_ptr<Mail> mail_;
    const std::shared_ptr<User> user_;
    std::shared_ptr<zorvel_gen::MailRevokeInfoCallback> finish_;
};

}  // namespace wan
