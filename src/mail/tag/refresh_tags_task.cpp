/*
 * Works as a chain of steps posted to "main": a read looks up the account row, a miss moves on to
 * the next database or ends the refresh, and a hit starts the sync. The callbacks hold the task
 * weakly, so its owner must keep it alive until it completes. syncCancel_ is shared with
 * cancelling threads under cancelMutex_, while finished_ needs no lock as long as finish is
 * reached on "main" alone.
 */
#include "src/mail/tag/refresh_tags_task.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/tag/tag_sync_entity.h"
#include "src/mail_common/profile/account_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kRefreshTagsTaskModule = "RefreshTagsTask";

}  // namespace

RefreshTagsTask::RefreshTagsTask(std::shared_ptr<SDKContext> context, const std::string& accountEmail)
    : BizBaseTask(std::move(context), accountEmail) {}

void RefreshTagsTask::cancel() {
    std::shared_ptr<zorvel_gen::ICancel> sync;
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        sync = syncCancel_;
    }
    // Called after the lock is released, so code that the cancel runs may take cancelMutex_ again
    // without a deadlock.
    if (sync) sync->cancel();
    BizBaseTask::cancel();
}

void RefreshTagsTask::process() { GetAccountFromUserDB(); }

void RefreshTagsTask::GetAccountFromUserDB() { readAccount(GetContext(), &RefreshTagsTask::GetAccountFromMasterDB); }

void RefreshTagsTask::GetAccountFromMasterDB() {
    LogWarning(kRefreshTagsTaskModule, "GetAccountFromMasterDB", "", "not found account in user db");
    auto sdk = context ? context : SDKContext::sharedInstance();
    // An account no database knows has no tags to sync: the refresh ends
    // well, without a request.
    readAccount(sdk ? sdk->rootContext() : nullptr, nullptr);
}

void RefreshTagsTask::readAccount(const std::shared_ptr<gem::Context>& database,
                                  void (RefreshTagsTask::*missing)()) {
    std::weak_ptr<RefreshTagsTask> weak = weak_from_this();
    auto onMissing = [weak, missing] {
        auto self = weak.lock();
        if (!self) return;
        // The user database read passes GetAccountFromMasterDB here, so a miss there starts the
        // second read. That one passes null, and a miss ends the refresh without an error.
        if (missing) return (self.get()->*missing)();
        self->finish(nullptr);
    };
    // Copied because the read runs later and must not touch the task's members while it holds only
    // a weak reference.
    const std::string email = accountKey;
    const bool queued = database && database->executeRead([weak, email, onMissing](
                                                                 const std::shared_ptr<gem::ReadConnection>& c) {
        if (!weak.lock()) return;
        std::shared_ptr<Account> found;
        if (auto query = Account::queryWithCondition("email = ?", c)) {
            query->bind(email);
            if (query->next()) found = Account::objectFromQuery(query, 0, false);
        }
        if (!found) return postToMain(onMissing);
        postToMain([weak, found] {
            if (auto self = weak.lock()) self->SyncTagsForAccount(found);
        });
    });
    // No database to read (not open, or gone): as if it held no row.
    if (!queued) postToMain(onMissing);
}

void RefreshTagsTask::SyncTagsForAccount(const std::shared_ptr<Account>& account) {
    auto database = GetContext();
    // A row found in the root database does not mean that the user database is open, so it is
    // checked again before the sync.
    if (!account || !database) {
        return finish(std::make_shared<Error>(kMissingDatabaseCode, "the account's user database is not open", false));
    }
    auto parent = std::make_shared<AccountSyncEntity>();
    parent->SetAccount(account);
    std::weak_ptr<RefreshTagsTask> weak = weak_from_this();
    // The engine reports once per parent; with one parent its last report
    // (more flag off) ends the refresh.
    auto completion = [weak](bool success, int32_t code, const std::string& message, const SyncEntityList&,
                             bool willContinue) {
        if (willContinue) return;
        auto self = weak.lock();
        if (!self) return;
        if (success) return self->finish(nullptr);
        // A parent whose result failed is reported with code 0 and the
        // service's error code as text: the caller hears that code.
        const int64_t reported = code != 0 ? code : std::max<int64_t>(1, std::strtoll(message.c_str(), nullptr, 10));
        // With code 0, the message "1203" is reported as 1203. Text without a leading number
        // parses as 0 and is raised to 1, so a failure never carries code 0.
        self->finish(std::make_shared<Error>(reported, message, true));
    };
    auto handle = GetSyncService<SyncServiceV1>(account->email(), database)
                      ->SyncItemsInParents({parent}, kFilterType, TagSyncEntity::kItemType, completion, kWindowSize, 0);
    // Pairs with the copy made in cancel, which may run on another thread at this moment.
    std::lock_guard<std::mutex> lock(cancelMutex_);
    syncCancel_ = std::move(handle);
}

// Failed lookups and the sync's completion both end here. The flag lets the first outcome through
// and drops later ones.
void RefreshTagsTask::finish(const ErrorPtr& error) {
    if (finished_) return;
    finished_ = true;
    complete(error);
}

}  // namespace wan
