// The task queue business tasks run in: an RPC task queue that, when a
// business task fails because its account's access token has expired, keeps
// the task, holds back every one of its tasks that needs a token, of any
// account, has the token refreshed and runs the held tasks again with the
// new one.
//
// A task is refreshed for after each of its first three token expiries; the
// fourth ends it with that error, and so does any expiry of a task already
// cancelled. A refresh that fails on the network leaves the tasks queued.
// One that fails otherwise ends that account's tasks in this queue as
// cancelled (213) and reports the account as expired (-2) to the repository,
// which announces the expired session; the tasks of other accounts stay and
// run once no refresh is under way.
//
// Each queue asks for one refresh per account at a time, however many of the
// account's tasks met the expiry meanwhile, so an account's failure is
// reported once per refresh. An expiry answered to a token that a refresh
// has replaced since the task started asks for none: the task is sent again
// with the new token, and the expiry is not counted.
//
// Threads: everything runs on the queue's thread ("main"); the refresher's
// answers arrive there. The callbacks hold the queue weakly.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "driver/rpc/rpc_task_queue.h"

namespace wan {

class AccountRepository;

class AuthRPCTaskQueue final : public RPCTaskQueue {
public:
    // The state a failed refresh records for the account.
    static constexpr int32_t kExpiredStatus = -2;

    AuthRPCTaskQueue(const std::string& queueID, std::shared_ptr<AccountRepository> repository,
                     std::shared_ptr<zorvel_gen::NetworkReachability> reachability = nullptr);

    bool onTaskFailedWithError(const AMTaskPtr& task, const ErrorPtr& error, KVTaskRetryType retryType) override;
    // Cancelled tasks always start, and so do plain ones unless paused;
    // while the network is down a task that needs a token waits with 4, and
    // while any account's token is being refreshed with 101.
    bool canStartTask(const AMTaskPtr& task, ErrorPtr& error) override;

    // Whether a refresh this queue asked for is under way for the account.
    bool isRefreshing(const std::string& accountKey) const { return refreshing_.count(accountKey) != 0; }
    bool isRefreshing() const { return !refreshing_.empty(); }

private:
    void onRefreshSucceeded(const std::string& accountKey);
    void onRefreshFailed(const std::string& accountKey, const ErrorPtr& error);

    const std::shared_ptr<AccountRepository> repository_;
    std::unordered_set<std::string> refreshing_;
};

}  // namespace wan
