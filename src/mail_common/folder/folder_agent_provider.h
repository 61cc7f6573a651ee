// The folder sync agents: the objects that carry out an account's folder
// operations on its service (refresh the folder list, create, rename and
// delete a folder), one implementation per e-mail protocol, and the
// process-wide registry that finds the agent for an account.
//
// The provider sits in slot 20 of the SDK root's pool. It maps an account's
// `emailProtocolType` to the factory of that protocol's agents; a protocol
// without a factory of its own is served by the factory of protocol 0 (the
// service's own protocol).
//
// Threads: registration and look-up may happen on any thread (the map is
// locked). An agent's operations may be called on any thread; each queues
// one task and returns it as the cancel handle. The callbacks are called
// once, when that task ends, on the thread the task reports on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "folder.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class Account;

using FolderAgentSuccess = std::function<void()>;
using FolderAgentFailure = std::function<void(const std::shared_ptr<zorvel_gen::Error>&)>;

class FolderSyncAgent {
public:
    virtual ~FolderSyncAgent() = default;

    // Syncs the account's folder list.
    virtual std::shared_ptr<zorvel_gen::ICancel> RefreshFolders(FolderAgentSuccess onSuccess,
                                                                FolderAgentFailure onFailure) = 0;
    // Creates a folder of `kind` (folder_queries.h) under `parentFolder`, or
    // at the top without one.
    virtual std::shared_ptr<zorvel_gen::ICancel> CreateFolder(const std::string& name, int32_t kind,
                                                              const std::shared_ptr<Folder>& parentFolder,
                                                              FolderAgentSuccess onSuccess,
                                                              FolderAgentFailure onFailure) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> RenameFolder(const std::shared_ptr<Folder>& folder,
                                                              const std::string& newName, FolderAgentSuccess onSuccess,
                                                              FolderAgentFailure onFailure) = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> DeleteFolder(const std::shared_ptr<Folder>& folder,
                                                              FolderAgentSuccess onSuccess,
                                                              FolderAgentFailure onFailure) = 0;
};

class FolderSyncAgentFactory {
public:
    virtual ~FolderSyncAgentFactory() = default;

    // The agent serving `account`.
    virtual std::shared_ptr<FolderSyncAgent> CreateAgent(const std::shared_ptr<Account>& account) = 0;
};

class FolderSyncAgentProvider final : public BaseObject {
public:
    // The provider in slot 20 of `pool` (the SDK root's when null); null
    // when the slot is empty or there is no root.
    static std::shared_ptr<FolderSyncAgentProvider> GetInstance(ObjectPool* pool = nullptr);

    // Stores `factory` under the protocol, replacing an earlier one.
    void Register(int32_t protocolType, std::shared_ptr<FolderSyncAgentFactory> factory);
    // The agent of the account's protocol's factory, else of protocol 0's;
    // null when neither is registered (or for a null account).
    std::shared_ptr<FolderSyncAgent> GetSyncAgent(const std::shared_ptr<Account>& account);

    int32_t GetObjectID() override { return kRootSlotFolderSyncAgentProvider; }

private:
    std::mutex mutex_;
    std::unordered_map<int32_t, std::shared_ptr<FolderSyncAgentFactory>> factories_;
};

}  // namespace wan
