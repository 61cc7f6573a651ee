#include "src/mail_common/root/common_biz_factory.h"

#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

void CommonBizFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    SyncDispatcher::GetInstance(root);
    if (!IncrementProducer::GetInstance(root)) root->Set(std::make_shared<IncrementProducer>());
    UpdateItemsTaskCreator::Install();
}

void CommonBizFactory::CreateService(const std::shared_ptr<User>&) {}

void CommonBizFactory::ReleaseService(User&) {}

void CommonBizFactory::ResetService(const std::shared_ptr<User>&) {}

}  // namespace wan
