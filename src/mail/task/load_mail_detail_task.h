// Fetches the full detail of one mail and stores it: the request
// "loadMailDetail", then ONE write job that updates the stored mail (or
// writes a new one with its body, attendees, attachments and tags), then
// the success callback with the stored row in `result`.
//
// Outcomes, each reported exactly once through `complete` on "main":
// - success once the write job has committed;
// - failure with the answer's code and message when the request fails;
// - failure 1 for a row without server id (no request is sent);
// - failure 300 when the answer carries no mail id (nothing is written: an
//   empty id could only be taken for an unsent mail) or when the job does
//   not commit.
// A queue that cannot run the task now leaves it queued (`pause` does
// nothing). A task released before a step runs makes that step do nothing.
//
// Threads: `process` and the callbacks on "main"; the store on the user
// database's write queue. Continuations hold the task weakly.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "mail.h"
#include "src/mail/requests/api_load_mail_detail_request.h"
#include "src/mail/zorvel_gen/biz_config.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class LoadMailDetailTask final : public BizBaseTask, public std::enable_shared_from_this<LoadMailDetailTask> {
public:
    static constexpr int32_t kNoItemIdCode = 1;
    static constexpr int32_t kLocalFailureCode = 300;

    LoadMailDetailTask(std::shared_ptr<Mail> mail, std::shared_ptr<SDKContext> context,
                       std::shared_ptr<Account> account, const zorvel_gen::BizConfig& config);
    LoadMailDetailTask(std::string itemId, std::string messageId, std::shared_ptr<SDKContext> context,
                       std::shared_ptr<Account> account, const zorvel_gen::BizConfig& config);

    // "LoadMailDetailTask_" and the mail's server id: the queue's log lines
    // name the mail they load.
    const char* className() override { return name_.c_str(); }
    void process() override;
    void pause(const ErrorPtr& error) override;

    void loadMailDetailByMail();
    void loadMailDetailWithParams(const LoadMailParams& params);

    // The stored row; set before the success callback.
    std::shared_ptr<Mail> result() const;

private:
    void store(const std::shared_ptr<ApiLoadMailDetailResponse>& answer, const std::string& itemId);
    void failOnMain(int32_t code, const std::string& message, bool translate);

    const std::shared_ptr<Mail> mail_;
    std::shared_ptr<Mail> result_;
    mutable std::mutex resultMutex_;
    const std::string itemId_;
    const std::string messageId_;
    const zorvel_gen::BizConfig config_;
    const std::string name_;
};

}  // namespace wan
