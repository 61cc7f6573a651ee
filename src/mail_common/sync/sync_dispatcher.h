// The one place through which folder-level sync and load-more requests reach
// the per-account services that perform them (`ISyncWorker`: mail,
// contacts, calendar, account profile; one worker per account and type).
//
// A request names an account and folders; the dispatcher picks the worker
// type from the folder's type, finds the worker of that type whose name is
// the account's e-mail address and calls it:
// - `SyncFolders` at once;
// - `SyncByGroup` after parking the request for at most 0.5 s (one timer,
//   armed by the first request of a batch and not restarted), so that many
//   folders touched in that time cost one worker call per account and type
//   for syncs and one for load-mores, with a callback that tells every
//   parked request.
// Folders are deduplicated by row id within one worker call. A request for
// which no worker is registered fails at once with code 400
// (`kNoWorkerErrorCode`), so that no caller waits for an answer that never
// comes.
//
// The dispatcher sits in slot 1 of the SDK root's object pool.
//
// Threads: requests, registrations and group runs happen on "main"; the
// tables are guarded by a lock anyway, which is never held while a worker or
// a callback runs. Workers call the callbacks on whichever thread they
// finish on.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "folder.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class Account;
class SDKContext;

class ISyncWorker {
public:
    virtual ~ISyncWorker() = default;

    // The e-mail address of the worker's account, compared byte for byte.
    virtual std::string GetName() = 0;
    // Starts a sync of the folders and returns at once; later calls the
    // callback exactly once (0 and empty texts on success).
    virtual void DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) = 0;
    // The same for paging older items.
    virtual void LoadMore(const std::vector<std::shared_ptr<Folder>>& folders,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) = 0;
};

class SyncDispatcher final : public BaseObject, public std::enable_shared_from_this<SyncDispatcher> {
public:
    enum WorkerType : int32_t { kWorkerMail = 0, kWorkerContact = 1, kWorkerCalendar = 2, kWorkerAccountProfile = 3 };
    static constexpr int64_t kNoWorkerErrorCode = 400;
    static constexpr const char* kErrorDomain = "ZorvelSDKCommon";
    static constexpr double kGroupDelaySeconds = 0.5;

    // The dispatcher in slot 1 of `pool`, made and stored there when the
    // slot is empty; null for a null pool.
    static std::shared_ptr<SyncDispatcher> GetInstance(ObjectPool* pool);

    SyncDispatcher();
    int32_t GetObjectID() override { return kRootSlotSyncDispatcher; }

    // Appends (no duplicate check).
    void RegisterSyncWorker(int32_t type, const std::shared_ptr<ISyncWorker>& worker);
    // Removes every worker of the type that bears the name.
    void UnregisterSyncWorker(int32_t type, const std::string& name);
    void UnregisterSyncWorkerOfAllTypes(const std::string& name);

    // 103 -> 3 (account profile); below 9 -> 0 (mail); 9 to 106 -> 1
    // (contacts); 107 and above -> 2 (calendar).
    static int32_t WorkerTypeOfFolder(const std::shared_ptr<Folder>& folder);

    void SyncFolders(const std::shared_ptr<Account>& account, const std::vector<std::shared_ptr<Folder>>& folders,
                     int32_t type, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, bool loadMore);
    // `callback` may be null (that request then just joins the batch).
    void SyncByGroup(const std::shared_ptr<Account>& account, const std::shared_ptr<Folder>& folder,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, bool loadMore);
    // Runs every parked request; called by the group timer.
    void OnGroupSyncExec();

private:
    struct GroupEntry {
        std::shared_ptr<Folder> folder;
        std::shared_ptr<zorvel_gen::BaseErrorCallback> callback;
        bool loadMore = false;
    };

    void Dispatch(const std::string& email, const std::vector<std::shared_ptr<Folder>>& folders, int32_t type,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, bool loadMore);
    std::shared_ptr<ISyncWorker> FindWorker(int32_t type, const std::string& email);

    const std::shared_ptr<SDKContext> sdkContext_;
    std::mutex mutex_;
    std::unordered_map<int32_t, std::vector<std::shared_ptr<ISyncWorker>>> workers_;
    std::unordered_map<std::string, std::unordered_map<int32_t, std::vector<GroupEntry>>> groups_;
    int32_t timerId_ = 0;
    const double groupDelay_ = kGroupDelaySeconds;
};

}  // namespace wan
