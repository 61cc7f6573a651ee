#include "src/mail_common/sync/sync_dispatcher.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kSyncDispatcherModule = "SyncDispatcher";

using ErrorCallback = std::shared_ptr<zorvel_gen::BaseErrorCallback>;
using CallbackWrapper = _cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;

std::vector<std::shared_ptr<Folder>> withoutDuplicates(const std::vector<std::shared_ptr<Folder>>& folders) {
    std::vector<std::shared_ptr<Folder>> kept;
    std::unordered_set<uint64_t> seen;
    for (const auto& folder : folders) {
        if (!folder) continue;
        if (seen.insert(folder->rid()).second) kept.push_back(folder);
    }
    return kept;
}

// One callback that tells every request of a batch the same outcome.
ErrorCallback combined(std::vector<ErrorCallback> callbacks) {
    return std::make_shared<CallbackWrapper>(
        [callbacks = std::move(callbacks)](int64_t code, const std::string& message, const std::string& domain) {
            for (const auto& callback : callbacks) {
                if (callback) callback->call(code, message, domain);
            }
        });
}

}  // namespace

std::shared_ptr<SyncDispatcher> SyncDispatcher::GetInstance(ObjectPool* pool) {
    if (!pool) return nullptr;
    // The check and the store are not one step: two first callers on two
    // threads may both make one; the pool keeps the last, and both callers
    // then use the one stored.
    if (auto existing = std::dynamic_pointer_cast<SyncDispatcher>(pool->Get(kRootSlotSyncDispatcher))) {
        return existing;
    }
    pool->Set(std::make_shared<SyncDispatcher>());
    return std::dynamic_pointer_cast<SyncDispatcher>(pool->Get(kRootSlotSyncDispatcher));
}

SyncDispatcher::SyncDispatcher() : sdkContext_(SDKContext::sharedInstance()) {}

void SyncDispatcher::RegisterSyncWorker(int32_t type, const std::shared_ptr<ISyncWorker>& worker) {
    if (!worker) return;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_[type].push_back(worker);
}

void SyncDispatcher::UnregisterSyncWorker(int32_t type, const std::string& name) {
    std::vector<std::shared_ptr<ISyncWorker>> released;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = workers_.find(type);
    if (it == workers_.end()) return;
    auto& list = it->second;
    auto keep = std::stable_partition(list.begin(), list.end(),
                                      [&name](const std::shared_ptr<ISyncWorker>& w) { return w->GetName() != name; });
    released.assign(keep, list.end());
    list.erase(keep, list.end());
}

void SyncDispatcher::UnregisterSyncWorkerOfAllTypes(const std::string& name) {
    std::vector<int32_t> types;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [type, list] : workers_) types.push_back(type);
    }
    for (int32_t type : types) UnregisterSyncWorker(type, name);
}

int32_t SyncDispatcher::WorkerTypeOfFolder(const std::shared_ptr<Folder>& folder) {
    const int32_t type = folder ? folder->type() : 0;
    if (type == 103) return kWorkerAccountProfile;
    if (type < 9) return kWorkerMail;
    if (type < 107) return kWorkerContact;
    return kWorkerCalendar;
}

std::shared_ptr<ISyncWorker> SyncDispatcher::FindWorker(int32_t type, const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = workers_.find(type);
    if (it == workers_.end()) return nullptr;
    for (const auto& worker : it->second) {
        if (worker->GetName() == email) return worker;
    }
    return nullptr;
}

void SyncDispatcher::Dispatch(const std::string& email, const std::vector<std::shared_ptr<Folder>>& folders,
                              int32_t type, const ErrorCallback& callback, bool loadMore) {
    const auto kept = withoutDuplicates(folders);
    auto worker = FindWorker(type, email);
    if (!worker) {
        // Nobody will ever answer this request: say so now rather than
        // leave the caller waiting.
        LogWarning(kSyncDispatcherModule, "Dispatch", "", "no sync worker of type %d for the account", type);
        if (callback) callback->call(kNoWorkerErrorCode, "no sync worker for the account", kErrorDomain);
        return;
    }
    if (loadMore) {
        worker->LoadMore(kept, callback);
    } else {
        worker->DoSync(kept, callback);
    }
}

void SyncDispatcher::SyncFolders(const std::shared_ptr<Account>& account,
                                 const std::vector<std::shared_ptr<Folder>>& folders, int32_t type,
                                 const ErrorCallback& callback, bool loadMore) {
    Dispatch(account ? account->email() : std::string(), folders, type, callback, loadMore);
}

void SyncDispatcher::SyncByGroup(const std::shared_ptr<Account>& account, const std::shared_ptr<Folder>& folder,
                                 const ErrorCallback& callback, bool loadMore) {
    if (!folder) {
        if (callback) callback->call(kNoWorkerErrorCode, "no folder to sync", kErrorDomain);
        return;
    }
    const int32_t type = WorkerTypeOfFolder(folder);
    LogInfo(kSyncDispatcherModule, "SyncByGroup", "", "add folder(%s) to sync", LogSafeText(folder->name()).c_str());
    const std::string email = account ? account->email() : std::string();
    bool arm = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        groups_[email][type].push_back(GroupEntry{folder, callback, loadMore});
        if (timerId_ == 0) {
            timerId_ = -1;  // armed below; later requests join this batch
            arm = true;
        }
    }
    if (!arm) return;

    std::weak_ptr<SyncDispatcher> weak = weak_from_this();
    auto fire = [weak] {
        auto self = weak.lock();
        if (!self) return;
        const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
        auto threads = holder->thread_factory.load();
        if (!threads || threads->IsMainThread()) {
            self->OnGroupSyncExec();
            return;
        }
        postToMain([weak] {
            if (auto again = weak.lock()) again->OnGroupSyncExec();
        });
    };
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    const int32_t id = timer ? timer->CreateTimer(groupDelay_, false, fire) : 0;
    if (id <= 0) {
        // Without a timer the batch runs as soon as "main" gets to it.
        postToMain(fire);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (timerId_ == -1) timerId_ = id;
}

void SyncDispatcher::OnGroupSyncExec() {
    std::unordered_map<std::string, std::unordered_map<int32_t, std::vector<GroupEntry>>> groups;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        groups.swap(groups_);
        // Cleared with the take, not after the run: a request parked by a
        // worker during the run then arms a timer of its own and is not stranded.
        timerId_ = 0;
    }
    for (auto& [email, byType] : groups) {
        for (auto& [type, entries] : byType) {
            std::vector<std::shared_ptr<Folder>> syncFolders;
            std::vector<std::shared_ptr<Folder>> moreFolders;
            std::vector<ErrorCallback> syncCallbacks;
            std::vector<ErrorCallback> moreCallbacks;
            std::string syncText = "Sync Folders (";
            std::string moreText = "Load More Folders (";
            for (const auto& entry : entries) {
                auto& folders = entry.loadMore ? moreFolders : syncFolders;
                auto& callbacks = entry.loadMore ? moreCallbacks : syncCallbacks;
                auto& text = entry.loadMore ? moreText : syncText;
                folders.push_back(entry.folder);
                callbacks.push_back(entry.callback);
                text += entry.folder->name() + ",";
            }
            if (!syncFolders.empty()) {
                LogInfo(kSyncDispatcherModule, "OnGroupSyncExec", "", "%s", LogSafeText(syncText).c_str());
                Dispatch(email, syncFolders, type, combined(std::move(syncCallbacks)), false);
            }
            if (!moreFolders.empty()) {
                LogInfo(kSyncDispatcherModule, "OnGroupSyncExec", "", "%s", LogSafeText(moreText).c_str());
                Dispatch(email, moreFolders, type, combined(std::move(moreCallbacks)), true);
            }
        }
    }
}

}  // namespace wan
