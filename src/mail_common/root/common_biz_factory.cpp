#include "src/mail_common/root/common_biz_factory.h"

#include "src/mail_common/push/auto_syncer.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

void CommonBizFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    SyncDispatcher::GetInstance(root);
    if (!IncrementProducer::GetInstance(root)) root->Set(std::make_shared<IncrementProducer>());
    UpdateItemsTaskCreator::Install();
    if (!AutoSyncBizContainer::GetInstance(root)) root->Set(std::make_shared<AutoSyncBizContainer>());
}

void CommonBizFactory::CreateService(const std::shared_ptr<User>&) {}

void CommonBizFactory::ReleaseService(User& user) {
    if (auto push = PushService::Current()) push->StopPushService(user.email());
}

void CommonBizFactory::ResetService(const std::shared_ptr<User>&) {}

}  // namespace wan
