/*
 * Starts the recall of one mail and reports it in two stages: the caller's callback hears whether
 * the request was taken, the finish callback hears the final state. In between, the user's
 * refresher holds this object as a listener. The recall cache carries the state from the request
 * and the poller to `result`. The finish callback has to be set before the final state arrives,
 * because a listener is dropped when it is told.
 */
#include "src/mail/recall/revoke_executor_impl.h"

#include <utility>

#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "src/mail/recall/mail_revoke_info.h"
#include "src/mail/recall/mail_revoke_task.h"
#include "src/mail/recall/mail_revoke_task_cache.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kRevokeExecutorImplModule = "RevokeExecutorImpl";
constexpr int32_t kFinalStatus = 3;
constexpr int32_t kNotStartedCode = 300;

}  // namespace

RevokeExecutorImpl::RevokeExecutorImpl(std::shared_ptr<Mail> mail, std::shared_ptr<User> user)
    : mail_(std::move(mail)), user_(std::move(user)) {}

void RevokeExecutorImpl::Run(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto cache = MailRevokeTaskCache::GetInstance(user_);
    auto center = SDKRoot::GetTaskCenter();
    if (!cache || !center || !mail_) {
        // Without the user's recall objects nothing can be recalled; the
        // caller still hears once.
        if (callback) callback->call(kNotStartedCode, "recall not available", "");
        return;
    }
    // A cache was found, so `user_` is set too: `GetInstance` gives null for a null user.
    auto task = std::make_shared<MailRevokeTask>(SDKContext::sharedInstance(), user_->email(), mail_->itemID(), cache);
    std::weak_ptr<RevokeExecutorImpl> weak = weak_from_this();
    // The task holds the executor weakly: if it is gone when the answer comes, the callback is
    // still told, but no polling starts.
    task->successCallback = [callback, weak] {
        if (callback) callback->call(0, "", "");
        if (auto self = weak.lock()) self->waitForFinalState("Run");
    };
    task->failureCallback = [callback](const ErrorPtr& error) {
        if (!callback) return;
        if (!error) return callback->call(kNotStartedCode, "", "");
        callback->call(error->error_code(), error->error_msg(), error->domain());
    };
    center->addTask(task, RevokeStatusRefresher::kQueueId);
}

void RevokeExecutorImpl::OnFinish(const std::shared_ptr<zorvel_gen::MailRevokeInfoCallback>& callback) {
    finish_ = callback;
}

std::shared_ptr<zorvel_gen::MailRevokeInfo> RevokeExecutorImpl::result() {
    auto cache = MailRevokeTaskCache::GetInstance(user_);
    auto info = cache && mail_ ? cache->GetRevokeInfo(mail_->itemID()) : nullptr;
    if (!info) return nullptr;
    const int32_t status = info->status();
    // Status 1 or 2 joins the wait, 3 builds the recipient lists, 0 does neither. Repeated calls
    // are harmless, since the refresher adds a listener once.
    if (status == 1 || status == 2) waitForFinalState("result");
    if (status >= kFinalStatus) info->BuildRecipients(mail_);
    return info;
}

std::string RevokeExecutorImpl::GetMailId() { return mail_ ? mail_->itemID() : std::string(); }

void RevokeExecutorImpl::OnRevokeStatusChanged(const std::shared_ptr<MailRevokeInfo>& info) {
    if (!finish_ || !info) return;
    if (info->status() >= kFinalStatus) info->BuildRecipients(mail_);
    finish_->call(info);
}

void RevokeExecutorImpl::waitForFinalState(const char* point) {
    LogInfo(kRevokeExecutorImplModule, point, "", "mail(%s) revoking is running, add polling", LogSafeText(GetMailId()).c_str());
    // `shared_from_this` needs the executor to be owned by a shared pointer. The refresher's copy
    // then keeps it alive until the final state, even if the caller lets go.
    if (auto refresher = RevokeStatusRefresher::GetInstance(user_)) refresher->AddListener(shared_from_this());
}

}  // namespace wan
