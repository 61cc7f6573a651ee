#include "src/mail_common/root/common_biz_factory.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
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
    // The facade lives on "main"; a user may be released elsewhere.
    const std::string email = user.email();
    auto stop = [email] {
        if (auto push = PushService::Current()) push->StopPushService(email);
    };
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (!main || main->IsCurrentThread()) {
        stop();
    } else {
        main->DispatchAsync(stop);
    }
}

void CommonBizFactory::ResetService(const std::shared_ptr<User>&) {}

}  // namespace wan
