// Brings an account's tag list up to date: finds the account row (in the
// user database, else in the root account database), then runs the v1 item
// sync of item type "tag" with the account itself as the only parent. The
// sync engine applies the items through the tag sync entity and stores each
// new sync key in the account row's tagSyncKey.
//
// Ends exactly once, on "main": success when the sync ended well, or when
// no database knows the account (then nothing is sent); otherwise the
// sync's error. A task released before an answer arrives ends silently.
//
// Threads: `process` and the sync's start and completion on "main"; the
// account reads on a read queue of the chosen database; `cancel` from any
// thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "driver/zorvel_gen/i_cancel.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace gem {
class Context;
}

namespace wan {

class Account;

class RefreshTagsTask final : public BizBaseTask, public std::enable_shared_from_this<RefreshTagsTask> {
public:
    // Items asked for per request; a normal pass (not a load-more).
    static constexpr int32_t kWindowSize = 20;
    static constexpr int32_t kFilterType = 0;
    // The account's row was found but its user database is not open.
    static constexpr int32_t kMissingDatabaseCode = 300;

    RefreshTagsTask(std::shared_ptr<SDKContext> context, const std::string& accountEmail);

    // Cancels the sync requests in flight, then the task; nothing to stop
    // before the sync has started.
    void cancel() override;
    const char* className() override { return "RefreshTagsTask"; }
    void process() override;

    void GetAccountFromUserDB();
    void GetAccountFromMasterDB();
    void SyncTagsForAccount(const std::shared_ptr<Account>& account);

private:
    // Reads the account row on `database` and hands it to "main": to the
    // sync when found, else to `missing`.
    void readAccount(const std::shared_ptr<gem::Context>& database, void (RefreshTagsTask::*missing)());
    void finish(const ErrorPtr& error);

    std::mutex cancelMutex_;
    std::shared_ptr<zorvel_gen::ICancel> syncCancel_;
    bool finished_ = false;  // "main" only
};

}  // namespace wan
