#include "src/mail_common/folder/sync_folder_v2_task.h"

#include "account.h"
#include "driver/error/error.h"
#include "src/mail_common/sync/api_sync_item_requests.h"

namespace wan {

SyncFolderV2Task::SyncFolderV2Task(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   std::string bizType_, std::string owner_)
    : BizBaseTask(std::move(context), std::move(account)), bizType(std::move(bizType_)), owner(std::move(owner_)) {}

void SyncFolderV2Task::process() { complete(std::make_shared<Error>(-999, "space folder sync not built yet", false)); }
void SyncFolderV2Task::GetSpaceFromLocal() {}
void SyncFolderV2Task::GetSpaceFromServer() {}
void SyncFolderV2Task::SaveSpaces(const std::shared_ptr<ApiSyncItemV2Response>&) {}
void SyncFolderV2Task::DoSync(const std::shared_ptr<Space>&) {}
std::string SyncFolderV2Task::spaceKey() const { return owner.empty() ? "A/" + bizType : "P" + owner + "/" + bizType; }

}  // namespace wan
