#include "src/skeleton/account/token/auth_rpc_task_queue.h"

#include <utility>
#include <vector>

#include "driver/util/log_line.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/account/token/api_token_refresher.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

namespace {

constexpr const char* kAuthRpcTaskQueueModule = "AuthRPCTaskQueue";

BizBaseTask* asBusinessTask(const AMTaskPtr& task) { return dynamic_cast<BizBaseTask*>(task.get()); }

}  // namespace

AuthRPCTaskQueue::AuthRPCTaskQueue(const std::string& queueID, std::shared_ptr<AccountRepository> repository,
                                   std::shared_ptr<zorvel_gen::NetworkReachability> reachability)
    : RPCTaskQueue(queueID, std::move(reachability)), repository_(std::move(repository)) {}

bool AuthRPCTaskQueue::onTaskFailedWithError(const AMTaskPtr& task, const ErrorPtr& error,
                                             KVTaskRetryType retryType) {
    BizBaseTask* business = asBusinessTask(task);
    // A cancelled task is on its way out: its expiry asks for no refresh
    // (after a refused refresh that would send the refused token again).
    const bool cancelled = task->isCancel() && !task->isPaused();
    if (!business || cancelled || !Error::IsTokenExpired(error)) {
        return RPCTaskQueue::onTaskFailedWithError(task, error, retryType);
    }

    const std::string key = business->accountKey;
    auto refresher = ApiTokenRefresher::GetInstance(key, business->context);
    if (refresher->tokensIssued() != business->tokensIssuedAtStart.load()) {
        // The request went out before a refresh that has ended since: its
        // token is already replaced, so the task is sent again with the new
        // one, and the expiry is neither counted nor refreshed for.
        LogInfo(kAuthRpcTaskQueueModule, "onTaskFailedWithError", task->identifier(),
                "<ZorvelSDK> task process failure, token already refreshed, running again");
        processTasks();
        return false;
    }

    const int32_t expiries = business->tokenRetryCount.load();
    if (expiries >= BizBaseTask::kTokenRetryLimit) {
        LogError(kAuthRpcTaskQueueModule, "onTaskFailedWithError", task->identifier(),
                 "<ZorvelSDK> task process failure, token expired too many times!!!!");
        // The expiry ends the task whatever retry it asked for: a task that
        // hands its retry decision to another one (an offline task to its
        // executor) would otherwise be sent again without end.
        return RPCTaskQueue::onTaskFailedWithError(task, error, KVTaskRetryTypeNone);
    }
    business->tokenRetryCount = expiries + 1;
    LogInfo(kAuthRpcTaskQueueModule, "onTaskFailedWithError", task->identifier(),
            "<ZorvelSDK> task process failure, token expired. refreshing...");

    // The account's refresh is already asked for: the task waits for it
    // like the others.
    if (!refreshing_.insert(key).second) return false;

    std::weak_ptr<AMTaskQueue> weak = weak_from_this();
    refresher->AddSuccessCallback([weak, key] {
        if (auto self = std::static_pointer_cast<AuthRPCTaskQueue>(weak.lock())) self->onRefreshSucceeded(key);
    });
    refresher->AddFailureCallback([weak, key](const ErrorPtr& failure) {
        if (auto self = std::static_pointer_cast<AuthRPCTaskQueue>(weak.lock())) self->onRefreshFailed(key, failure);
    });
    refresher->refresh();
    return false;
}

void AuthRPCTaskQueue::onRefreshSucceeded(const std::string& accountKey) {
    LogInfo(kAuthRpcTaskQueueModule, "refresh", "", "<ZorvelSDK> refresh token success, task queue running resume");
    refreshing_.erase(accountKey);
    processTasks();
}

void AuthRPCTaskQueue::onRefreshFailed(const std::string& accountKey, const ErrorPtr& error) {
    refreshing_.erase(accountKey);
    if (Error::IsNetworkError(error)) {
        LogWarning(kAuthRpcTaskQueueModule, "refresh", "", "<ZorvelSDK> refresh token failure, network exception!!");
        return;
    }
    LogWarning(kAuthRpcTaskQueueModule, "refresh", "", "<ZorvelSDK> refresh token failure(%lld, %s)",
               static_cast<long long>(error ? error->error_code() : 0), error ? error->error_msg().c_str() : "");
    // Only the failed account's tasks end: another account's queued work
    // (say, a mark-as-read on its way to the server) must not be dropped.
    std::vector<AMTaskPtr> ending;
    for (const auto& task : taskList) {
        const BizBaseTask* business = asBusinessTask(task);
        if (business && business->accountKey == accountKey) ending.push_back(task);
    }
    cancelTasks(ending, MakeError(kErrorCanceled));
    processTasks();
    if (repository_) repository_->UpdateAccountStatus(accountKey, kExpiredStatus);
}

bool AuthRPCTaskQueue::canStartTask(const AMTaskPtr& task, ErrorPtr& error) {
    error = MakeError(0);
    if (task->isCancel() && !task->isPaused()) return true;
    // A task already running is past every hold: holding it would turn its
    // answer into a pause.
    if (task->running) return true;
    // A pause its owner asked for holds plain tasks too; started, a paused
    // task would fail as paused, be retried and start again without end.
    if (task->isPaused()) {
        error = MakeError(kErrorPaused);
        return false;
    }
    if (task->queueType() == 0) return true;
    if (!isReachable()) {
        error = MakeError(4);
        return false;
    }
    // While any refresh is under way every task that needs a token waits,
    // whichever account it belongs to: a task sent now may carry the token
    // being replaced.
    if (isRefreshing()) {
        error = MakeError(101);
        return false;
    }
    BizBaseTask* business = asBusinessTask(task);
    if (!business) return true;
    auto refresher = ApiTokenRefresher::GetInstance(business->accountKey, business->context);
    business->tokensIssuedAtStart = refresher->tokensIssued();
    return true;
}

}  // namespace wan
