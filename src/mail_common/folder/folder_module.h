// `wan::FolderModule`: the one process-wide folder API (slot 9 of the SDK
// root's pool). It refreshes an account's folder list through the folder
// sync agent of the account's protocol and then tells its folder listeners
// and posts "FolderUnreadCountChanged"; it starts the space-based folder sync
// of a business type; it hands create, rename and delete to the agent and
// queues reorders; it answers folder reads from the account's database
// (keeping a per-account cache of the folder of a given type) and hands out
// live folder lists.
//
// Every operation that reports through callbacks calls exactly one of them
// once; without an agent for the account it fails with code -1.
//
// Threads: every operation runs on the caller's thread. The reads block it
// while they run on a read connection's queue (never call them from a
// database job). Refresh completions, the listener calls and the notice come
// on the thread on which the agent's task completes ("main"). The
// folder-by-type cache and the listener list are guarded by a lock that is
// never held while a read, a listener or a callback runs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/mail_common/folder/folder_listener.h"
#include "src/mail_common/zorvel_gen/folder_module.h"
#include "src/skeleton/account/account_observers.h"
#include "src/skeleton/pool/object_pool.h"

namespace gem {
class Context;
}

namespace wan {

class FolderSyncAgent;
class SDKContext;

class FolderModule final : public zorvel_gen::FolderModule,
                           public ILoginObserver,
                           public BaseObject,
                           public std::enable_shared_from_this<FolderModule> {
public:
    static constexpr const char* kFolderUnreadCountChanged = "FolderUnreadCountChanged";
    static constexpr const char* kFolderLastVisitUpdated = "kFolderLastVisitUpdated";
    // The code of the module's own failures (no agent, no database, no
    // Space row), with domain "ZorvelSDKCommon".
    static constexpr int64_t kNoAgentErrorCode = -1;
    static constexpr int32_t kNoSpaceErrorCode = 200;

    // The module in slot 9 of `pool` (null: the process's SDK root), or null.
    static std::shared_ptr<FolderModule> GetInstance(ObjectPool* pool = nullptr);

    explicit FolderModule(std::shared_ptr<SDKContext> context);
    ~FolderModule() override;

    // zorvel_gen::FolderModule
    std::shared_ptr<zorvel_gen::ICancel> refreshAllFolders(const AccountPtr& account, SuccessCallback success,
                                                           FailureCallback failure) override;
    void refreshFoldersForBizType(const AccountPtr& account, const std::string& bizType, SuccessCallback success,
                                  FailureCallback failure) override;
    void createFolder(const AccountPtr& account, const std::string& folderName, int64_t folderType,
                      const FolderPtr& parentFolder, SuccessCallback success, FailureCallback failure) override;
    void renameFolder(const AccountPtr& account, const FolderPtr& folder, const std::string& name,
                      SuccessCallback success, FailureCallback failure) override;
    void deleteFolder(const AccountPtr& account, const FolderPtr& folder, SuccessCallback success,
                      FailureCallback failure) override;
    FolderPtr getFolderWithType(const AccountPtr& account, int32_t folderType) override;
    std::shared_ptr<FolderModel> mailFolderModel(const AccountPtr& account) override;
    std::shared_ptr<FolderModel> calendarFolderModel(const AccountPtr& account) override;
    std::shared_ptr<FolderModel> contactFolderModel(const AccountPtr& account) override;
    std::unordered_set<FolderPtr> mailFolders(const AccountPtr& account) override;
    FolderList contactFolders(const AccountPtr& account) override;
    FolderList calendarFolders(const AccountPtr& account) override;
    FolderPtr readFolder(const AccountPtr& account, const std::string& folderID) override;
    FolderList foldersWithType(const AccountPtr& account, int32_t folderType) override;
    FolderList foldersWithTypes(const AccountPtr& account, const std::vector<int32_t>& folderTypes) override;
    FolderList foldersWithFolderIds(const AccountPtr& account, const std::vector<std::string>& folderIds) override;
    FolderPtr folderWithFolderIdAndType(const AccountPtr& account, const std::string& folderId, int32_t type) override;
    FolderPtr folderWithFolderRid(const AccountPtr& account, int64_t folderRid) override;
    // A move under the folder itself, or under a folder inside it, is
    // refused (logged, nothing sent).
    void changeFolderOrder(const AccountPtr& account, const FolderPtr& folder, const std::string& nextFolderId,
                           const std::string& newParentId) override;
    void updateLastVisitDate(const AccountPtr& account, const FolderPtr& folder, int64_t date) override;

    // Appends a listener; expired listeners are skipped.
    void AddFolderListener(const std::weak_ptr<IFolderListener>& listener);

    // Drops the folders cached by type for the address, so that the next
    // look-up reads them again: after the user database they came from is
    // released, or after a folder list was written anew (a full list gives
    // every folder a new row id).
    void ForgetFoldersOf(const std::string& email);

    // ILoginObserver: no action (a login starts no refresh).
    void OnLoginSuccess(const std::shared_ptr<Account>& account) override;
    void OnLogout(const std::shared_ptr<Account>& account) override;

    int32_t GetObjectID() override { return kRootSlotFolderModule; }

private:
    using TypeMap = std::unordered_map<int32_t, FolderPtr>;

    std::shared_ptr<gem::Context> databaseOf(const AccountPtr& account) const;
    // The account's agent; without one logs, fails `failure` (-1) and
    // answers null.
    std::shared_ptr<FolderSyncAgent> agentFor(const AccountPtr& account, const char* point,
                                              const FailureCallback& failure) const;
    // Runs `read` on a read connection of the account's database and waits;
    // false when the account has no registered database.
    // Whether the folder `parentId` is `folderId` or lies inside it, by the
    // stored rows' parents.
    bool isBelow(const AccountPtr& account, const std::string& parentId, const std::string& folderId);
    bool readAndWait(const AccountPtr& account,
                     const std::function<void(const std::shared_ptr<gem::Connection>&)>& read) const;
    void OnRefreshSucceeded(const AccountPtr& account);
    std::vector<std::shared_ptr<IFolderListener>> liveListeners();

    const std::shared_ptr<SDKContext> context_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<IFolderListener>> listeners_;
    std::unordered_map<std::string, std::shared_ptr<TypeMap>> typeCache_;
};

}  // namespace wan
