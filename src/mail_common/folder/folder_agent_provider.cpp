/*
 * Finds the folder sync agent for an account. Factories are registered per protocol in a locked
 * map, and `GetSyncAgent` picks one and has it create the agent at each call, caching nothing.
 */
#include "src/mail_common/folder/folder_agent_provider.h"

#include <utility>

#include "account.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

std::shared_ptr<FolderSyncAgentProvider> FolderSyncAgentProvider::GetInstance(ObjectPool* pool) {
    // Declared outside the block so that the root stays alive while the raw `pool` pointer taken
    // from it is in use.
    std::shared_ptr<SDKRoot> root;
    if (!pool) {
        root = SDKRoot::Process();
        pool = root.get();
    }
    if (!pool) return nullptr;
    return std::dynamic_pointer_cast<FolderSyncAgentProvider>(pool->Get(kRootSlotFolderSyncAgentProvider));
}

void FolderSyncAgentProvider::Register(int32_t protocolType, std::shared_ptr<FolderSyncAgentFactory> factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_[protocolType] = std::move(factory);
}

std::shared_ptr<FolderSyncAgent> FolderSyncAgentProvider::GetSyncAgent(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    std::shared_ptr<FolderSyncAgentFactory> factory;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = factories_.find(account->emailProtocolType());
        // A null factory counts as none, so registering null for a protocol sends its accounts
        // back to protocol 0.
        if (found == factories_.end() || !found->second) found = factories_.find(0);
        if (found != factories_.end()) factory = found->second;
    }
    // The factory is asked outside the lock: it may take its own.
    return factory ? factory->CreateAgent(account) : nullptr;
}

}  // namespace wan
