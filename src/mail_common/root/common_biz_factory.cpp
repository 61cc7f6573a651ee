#include "src/mail_common/root/common_biz_factory.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "src/mail_common/folder/folder_agent_provider.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/folder/native_folder_agent.h"
#include "src/mail_common/mailbox/mailbox_data_source.h"
#include "src/mail_common/profile/account_profile_service.h"
#include "src/mail_common/profile/profile_sync_entity.h"
#include "src/mail_common/push/auto_syncer.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/sdk/platform_notification_observer_proxy.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kCommonBizFactoryModule = "CommonBizFactory";
constexpr const char* kSignatureItemType = "signature";

struct Seams {
    std::mutex mutex;
    CommonBizFactory::FileModuleMaker fileModuleMaker;
    ISyncEntityFactory* signatureEntities = nullptr;
};

Seams& seams() {
    static Seams* instance = new Seams();
    return *instance;
}

// The folder kit's module (slot 9), data trigger (slot 15) and agent
// provider with the native agents (slot 20), and the push channel's
// folder-list refresh through the module.
void LoadFolderServices(SDKRoot* root) {
    if (!root->Get(kRootSlotFolderSyncAgentProvider)) {
        auto provider = std::make_shared<FolderSyncAgentProvider>();
        provider->Register(0, std::make_shared<QuenrakFolderSyncAgentFactory>());
        root->Set(provider);
    }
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

void RegisterEntityFactories() {
    // The registry does not own its factories; these live as long as the
    // process. A second registration of a name keeps the first.
    static auto* folderEntities = new FolderSyncEntityFactory();
    static auto* profileEntities = new ProfileSyncEntityFactory();
    ISyncEntityFactory::Register(FolderSyncEntityFactory::kItemType, folderEntities);
    ISyncEntityFactory* signatureEntities = nullptr;
    {
        auto& s = seams();
        std::lock_guard<std::mutex> lock(s.mutex);
        signatureEntities = s.signatureEntities;
    }
    if (signatureEntities) ISyncEntityFactory::Register(kSignatureItemType, signatureEntities);
    ISyncEntityFactory::Register(ProfileSyncEntity::kItemType, profileEntities);
}

std::shared_ptr<MailboxDataSource> dataSourceOf(const std::shared_ptr<SDKRoot>& root) {
    return root ? std::dynamic_pointer_cast<MailboxDataSource>(root->Get(kRootSlotMailboxDataSource)) : nullptr;
}

}  // namespace

const std::vector<std::string>& CommonBizFactory::ForwardedNotifications() {
    static const std::vector<std::string>* names = new std::vector<std::string>{
        "USER_INIT_COMPLETE",
        "USER_INIT_FAILURE",
        "PushMailReceiverd",
        "PushReceiverd",
        AccountProfileService::kSelfFolderRefreshed,
        FolderModule::kFolderUnreadCountChanged,
        FolderCache::kForceFullSyncOccured,
        FolderCache::kFolderFullSync,
        MailRoot::kMailboxUnreadCountChanged,
        "dataEvent",
    };
    return *names;
}

void CommonBizFactory::SetFileModuleMaker(FileModuleMaker maker) {
    auto& s = seams();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fileModuleMaker = std::move(maker);
}

void CommonBizFactory::SetSignatureEntityFactory(ISyncEntityFactory* factory) {
    auto& s = seams();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.signatureEntities = factory;
}

void CommonBizFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    const auto context = SDKContext::sharedInstance();
    if (auto proxy = root->notificationProxy()) {
        for (const auto& name : ForwardedNotifications()) proxy->AddNotification(name);
    }
    if (!root->Get(kRootSlotMailboxDataSource)) {
        root->Set(std::make_shared<MailboxDataSource>(context));
    }
    LoadFolderServices(root);
    FileModuleMaker makeFileModule;
    {
        auto& s = seams();
        std::lock_guard<std::mutex> lock(s.mutex);
        makeFileModule = s.fileModuleMaker;
    }
    if (makeFileModule && !root->Get(kRootSlotFileModule)) {
        if (auto files = makeFileModule(context)) root->Set(files);
    }
    if (!FolderModule::GetInstance(root)) root->Set(std::make_shared<FolderModule>(context));
    auto entrance = root->entrance();
    auto accounts = entrance ? std::dynamic_pointer_cast<AccountModule>(entrance->accountModule()) : nullptr;
    if (!root->Get(kRootSlotFolderDataTrigger)) root->Set(std::make_shared<FolderDataTrigger>());
    if (!AutoSyncBizContainer::GetInstance(root)) root->Set(std::make_shared<AutoSyncBizContainer>());
    if (!IncrementProducer::GetInstance(root)) root->Set(std::make_shared<IncrementProducer>());
    SyncDispatcher::GetInstance(root);
    UpdateItemsTaskCreator::Install();
    if (auto folders = FolderModule::GetInstance(root); folders && accounts) accounts->AddLoginObserver(folders);
    RegisterEntityFactories();
}

void CommonBizFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return;
    auto root = std::make_shared<MailRoot>(user);
    root->Init(user);
    user->pool()->Set(root);
    if (auto source = dataSourceOf(user->root())) source->AddObserver(root);
    LogInfo(kCommonBizFactoryModule, "CreateService", "", "create new mail root(%x) for email = %s",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(root.get())), LogSafeText(user->email()).c_str());
}

void CommonBizFactory::ReleaseService(User& user) {
    const std::string email = user.email();
    // The user's pool is already empty; its root leaves the data source
    // here, so that nothing keeps it (or the user) alive and a root made at
    // the next login is the only one that hears the address's changes.
    auto sdkRoot = user.root();
    if (auto source = dataSourceOf(sdkRoot)) {
        for (const auto& observer : source->Observers()) {
            auto root = std::dynamic_pointer_cast<MailRoot>(observer);
            if (root && root->user().get() == &user) source->RemoveObserver(observer);
        }
    }
    // The folders cached by type are rows of the database that goes with
    // the user: kept, a later login would move mails into the old rows' ids.
    if (auto folders = FolderModule::GetInstance(sdkRoot.get())) folders->ForgetFoldersOf(email);
    // The registry keeps the first service of an address; a later login
    // gets one over its own database.
    RemoveSyncService<SyncServiceV1>(email);
    RemoveSyncService<SyncServiceV2>(email);
    // The push channel lives on "main"; a user may be released elsewhere.
    std::weak_ptr<SDKRoot> weakRoot = sdkRoot;
    auto stop = [weakRoot, email] {
        auto root = weakRoot.lock();
        auto platform = root ? std::dynamic_pointer_cast<Platform>(root->Get(kRootSlotPlatform)) : nullptr;
        if (platform) platform->push()->StopPushService(email);
    };
    runOnMain(stop);
}

void CommonBizFactory::ResetService(const std::shared_ptr<User>&) {}

void InstallMailCommonKit() {
    ServiceManager::RegistServiceFactory(new CommonBizFactory());
    ServiceManager::RegistServiceFactory(new AccountProfileServiceFactory());
}

}  // namespace wan
