// Turning an account's push notifications into item syncs.
//
// The business modules that want their folders synced on push (mail,
// calendar, contacts) implement `IAutoSyncBiz` and add themselves once per
// process to the `AutoSyncBizContainer` in slot 16 of the SDK root's pool.
//
// One `AutoSyncer` per account address owns that address's push connection.
// `Start` (re)subscribes with the folders every registered module names
// (a module registered for two push types names its folders twice) and
// arms a 300-second monitor that remakes the connection when no
// notification arrived for that long. Each notification re-arms it and is
// handled by its "type":
//   100  nothing more (keep-alive);
//   800  the pushed folders are synced through each module registered for
//        800; while a module's push-driven sync runs, folders pushed for it
//        wait (one entry per folder id) and are synced together when that
//        sync reports; without folders every module's pushable parents are
//        synced;
//   802  the account's folder list is refreshed, then
//        "FolderUnreadCountChanged" is posted;
//   910  the log archive is handed to the first system instruction;
//   any other type goes to the modules registered for it.
// The notification's "email" names the master account of a signed-in
// account; a notification for no such account only re-arms the monitor.
//
// Threads: everything runs on the platform thread "main" (the connection
// and the sync services deliver there; the monitor moves itself there),
// except the log archiving, which runs on the serial thread "uploadLog".
// Owned by a shared pointer: timers, syncs and posted work hold it weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "src/mail_common/push/push_interfaces.h"
#include "src/mail_common/push/push_payload.h"
#include "src/mail_common/push/push_service_v1.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/mail_common/sync/sync_parents.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class Account;
class SyncServiceV1;
class User;

using SyncParentList = std::vector<std::shared_ptr<IAsSyncV1Parent>>;

// A business module synchronised on push.
class IAutoSyncBiz {
public:
    virtual ~IAutoSyncBiz() = default;
    // The module's name; also the item type name of its syncs.
    virtual const std::string& BizName() = 0;
    // The folder records to subscribe to.
    virtual std::vector<std::shared_ptr<ISerializable>> GetShouldPushFolders(const std::string& email) = 0;
    // The parents to sync for pushed folder entries (empty: none of them is
    // the module's).
    virtual SyncParentList GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& folders,
                                                           const std::string& email) = 0;
    // The parents to sync when a folder push names no folders.
    virtual SyncParentList GetPushableParents(const std::string& email) = 0;
    // After each report of a push-driven sync; `hasFirstSyncParent`: a
    // parent of the sync started last had no sync key.
    virtual void OnPushSyncComplete(const SyncEntityList& entities, const std::string& email,
                                    bool hasFirstSyncParent) = 0;
    // The receiver of platform payloads, or null.
    virtual std::shared_ptr<PushPayloadHandler> GetPushPayloadHandler() = 0;
    // Read once, when an auto syncer is made.
    virtual std::vector<int32_t> GetPushTypes() = 0;
    // A notification of a type the auto syncer does not handle itself.
    virtual void HandleOtherPushType(int32_t type, const std::shared_ptr<User>& user) = 0;
};

// The process-wide list of push modules, in the order the kits added them.
// Thread-safe.
class AutoSyncBizContainer final : public BaseObject {
public:
    // The container in slot 16 of `pool` (null: the SDK root's), or null.
    static std::shared_ptr<AutoSyncBizContainer> GetInstance(ObjectPool* pool = nullptr);

    int32_t GetObjectID() override { return kRootSlotAutoSyncBizContainer; }
    // Appends; no check for duplicates.
    void AddAutoSyncBiz(const std::shared_ptr<IAutoSyncBiz>& biz);
    std::vector<std::shared_ptr<IAutoSyncBiz>> items() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<IAutoSyncBiz>> items_;
};

class AutoSyncer final : public IPushServiceProcessor, public std::enable_shared_from_this<AutoSyncer> {
public:
    static constexpr double kMonitorSeconds = 300.0;

    // The folder kit's refresh of an account's folder list (type 802): calls
    // exactly one of the two functions when done. Installed by the folder
    // kit; without one the refresh is skipped. A seam rather than a call of
    // the folder module: the push channel sits below the folder kit and
    // never includes it.
    using FolderRefresher = std::function<void(const std::shared_ptr<Account>& account, std::function<void()> success,
                                               std::function<void()> failure)>;
    static void SetFolderRefresher(FolderRefresher refresher);

    AutoSyncer(std::string email, std::shared_ptr<IPushService> pushService,
               std::shared_ptr<SyncServiceV1> syncService);

    // Appends the module to the modules of `type`; no check for duplicates.
    void RegisterBiz(const std::shared_ptr<IAutoSyncBiz>& biz, int32_t type);
    void AddSystemInstruction(const std::shared_ptr<zorvel_gen::SystemInstruction>& instruction);
    // (Re)subscribes and re-arms the monitor.
    void Start();
    // Cancels the subscription. The monitor stays armed and finds the auto
    // syncer gone once the facade has let it go.
    void Stop();

    // IPushServiceProcessor
    void OnReceiveNotification(const json11::Json& notification) override;
    void OnDisconnect() override;

    void startMonitor();
    void DoSync(const SyncParentList& parents, const std::shared_ptr<IAutoSyncBiz>& biz);
    void ComsumeAccumDataIfNeeded(const std::shared_ptr<IAutoSyncBiz>& biz);
    void AccumulateFolders(const std::shared_ptr<IAutoSyncBiz>& biz, const std::vector<json11::Json>& folders);
    void UploadLogArchive();
    void OnBizSyncComplete(const std::shared_ptr<IAutoSyncBiz>& biz, const SyncEntityList& entities);
    // The first account (in the account module's order) whose master
    // account is `address`, or null (always null for an empty address).
    std::shared_ptr<Account> FindAccountByMaster(const std::string& address);

    const std::string& email() const { return email_; }
    const std::shared_ptr<IPushService>& pushService() const { return pushService_; }
    bool isBusy(const std::string& bizName) const;
    // The folder entries waiting for the module's running sync (empty when
    // none).
    std::vector<json11::Json> accumulatedFolders(const std::string& bizName) const;
    int32_t monitorTimerId() const { return monitorTimerId_; }
    bool hasFirstSyncParent() const { return hasFirstSyncParent_; }

private:
    void syncThrough(const SyncParentList& parents, const std::shared_ptr<IAutoSyncBiz>& biz);
    void handleFolderPush(const json11::Json& data, const std::shared_ptr<Account>& account);
    void refreshFolders(const std::shared_ptr<Account>& account);
    void handleOtherType(int32_t type, const std::shared_ptr<Account>& account);

    const std::string email_;
    const std::shared_ptr<IPushService> pushService_;
    const std::shared_ptr<SyncServiceV1> syncService_;
    std::shared_ptr<zorvel_gen::PlatformThread> uploadThread_;
    std::unordered_map<int32_t, std::vector<std::shared_ptr<IAutoSyncBiz>>> bizsByType_;
    std::unordered_map<std::string, bool> busyByBiz_;
    std::unordered_map<std::string, std::vector<json11::Json>> accumulatedFolders_;
    std::vector<std::shared_ptr<zorvel_gen::SystemInstruction>> instructions_;
    int32_t monitorTimerId_ = -1;
    bool hasFirstSyncParent_ = false;
};

}  // namespace wan
