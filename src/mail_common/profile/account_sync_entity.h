// `wan::AccountSyncEntity`: the account itself as a sync parent of the
// folder-based item sync — the parent of the account's tag list, which has
// no folder. It asks with the account row's tag sync key (folder type 20,
// no folder id) and stores the answered key back into the Account row of
// the user database.
//
// Threads: the request side runs on the caller's thread; the sync-point
// update inside the answer's write job.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "account.h"
#include "src/mail_common/sync/sync_parents.h"

namespace wan {

class AccountSyncEntity final : public IAsSyncV1Parent {
public:
    // The folder type the service gives the account's own sync point.
    static constexpr int32_t kAccountFolderType = 20;

    // Keeps the row and takes its tag sync key as it is now.
    void SetAccount(const std::shared_ptr<Account>& account);

    std::string SyncKey() override { return syncKey_; }
    std::string FolderId() override { return std::string(); }
    std::string OldestItemId() override { return std::string(); }
    int32_t FolderType() override { return kAccountFolderType; }
    bool HasMore() override { return false; }
    bool IsFirstSync() override { return syncKey_.empty(); }
    // Writes the new key into the account's row (its `tagSyncKey`); the
    // entity's own key stays what SetAccount took.
    void OnSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                             const std::shared_ptr<SyncContext>& context) override;

private:
    std::shared_ptr<Account> account_;
    std::string syncKey_;
};

}  // namespace wan
