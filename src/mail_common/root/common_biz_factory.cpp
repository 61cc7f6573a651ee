#include "src/mail_common/root/common_biz_factory.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/error/error.h"
#include "src/mail_common/folder/folder_agent_provider.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/folder/native_folder_agent.h"
#include "src/mail_common/push/auto_syncer.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// The folder kit's process-wide objects: the module (slot 9), the data
// trigger (slot 15), the agent provider with the native agents (slot 20),
// the entity factory of folder items and the push channel's folder refresh.
void LoadFolderServices(SDKRoot* root) {
    if (!FolderModule::GetInstance(root)) root->Set(std::make_shared<FolderModule>(SDKContext::sharedInstance()));
    if (!root->Get(kRootSlotFolderDataTrigger)) root->Set(std::make_shared<FolderDataTrigger>());
    if (!root->Get(kRootSlotFolderSyncAgentProvider)) {
        auto provider = std::make_shared<FolderSyncAgentProvider>();
        provider->Register(0, std::make_shared<QuenrakFolderSyncAgentFactory>());
        root->Set(provider);
    }
    // The registry does not own its factories; this one lives as long as
    // the process. A second registration of the name keeps the first.
    static auto* folderEntities = new FolderSyncEntityFactory();
    ISyncEntityFactory::Register(FolderSyncEntityFactory::kItemType, folderEntities);

    // A folder-list push refreshes through the module of the SDK loaded at
    // that time; exactly one of the two functions is called.
    AutoSyncer::SetFolderRefresher([](const std::shared_ptr<Account>& account, std::function<void()> success,
                                      std::function<void()> failure) {
        auto module = FolderModule::GetInstance();
        if (!module) {
            if (failure) failure();
            return;
        }
        module->refreshAllFolders(account, std::move(success), [failure](const ErrorPtr&) {
            if (failure) failure();
        });
    });
}

}  // namespace

void CommonBizFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    SyncDispatcher::GetInstance(root);
    if (!IncrementProducer::GetInstance(root)) root->Set(std::make_shared<IncrementProducer>());
    UpdateItemsTaskCreator::Install();
    if (!AutoSyncBizContainer::GetInstance(root)) root->Set(std::make_shared<AutoSyncBizContainer>());
    LoadFolderServices(root);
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
