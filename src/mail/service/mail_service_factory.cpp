#include "src/mail/service/mail_service_factory.h"

#include <cstdint>
#include <utility>

#include "driver/cache/cache_center.h"
#include "driver/util/log_line.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/agent/mail_update_handler.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/eml/eml_convert_service.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/module/mail_search_engine.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/service/mail_service.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/push/auto_syncer.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

bool MailServiceFactory::IsPhoneModel(const std::string& deviceModel) {
    return deviceModel.find("iPhone") != std::string::npos;
}

void MailServiceFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    const auto context = SDKContext::sharedInstance();
    const bool phone = IsPhoneModel(context->GetConfigValue(kConfigDeviceModel));
    const auto seams = MailKitSeams::Get();

    auto provider = std::make_shared<MailAgentProvider>();
    auto agents = std::make_shared<QuenRakAgentFactory>();
    provider->RegisterSendAgentFactory(0, agents);
    provider->RegisterSyncAgentFactory(0, agents);
    root->Set(provider);

    auto module = seams.module ? seams.module(context) : nullptr;
    if (module) {
        root->Set(module);
        module->RegisterEmlConvertServiceFactory(0, std::make_shared<QuenrakEmlConvertServiceFactory>());
    } else {
        LogWarning(kModule, "LoadAccountIndependentService", "", "%s", "no mail module in this process");
    }

    // The global service is the process's one "mail" consumer: it is added
    // here, once, and stays for every account (a per-user release must not
    // take it away from the accounts still signed in).
    if (auto global = seams.globalService ? seams.globalService(root) : nullptr) {
        global->SetUp(phone);
        root->Set(global);
        if (auto producer = IncrementProducer::GetInstance(root)) producer->AddConsumer(global, kIncrementType, nullptr);
        if (auto replies = InvitationResponseCenter::GetInstance()) replies->AddListener(global);
    }

    if (module) {
        auto entrance = root->entrance();
        auto accounts = entrance ? std::dynamic_pointer_cast<AccountModule>(entrance->accountModule()) : nullptr;
        if (auto observer = module->loginObserver(); observer && accounts) accounts->AddLoginObserver(observer);
        if (auto listener = module->folderListener()) {
            if (auto folders = FolderModule::GetInstance(root)) folders->AddFolderListener(listener);
        }
    }
    if (auto trigger = FolderDataTrigger::GetInstance(root)) {
        trigger->AddHandler(std::make_shared<MailFolderTriggerHandler>());
    }
    if (module) {
        if (auto biz = module->autoSyncBiz()) {
            if (auto container = AutoSyncBizContainer::GetInstance(root)) container->AddAutoSyncBiz(biz);
        }
    }

    // The registry keeps factories for the whole process and never owns
    // them; a second registration of a name keeps the first.
    static auto* mailEntities = new MailSyncEntityFactory();
    ISyncEntityFactory::Register(MailSyncEntity::kItemType, mailEntities);
    if (seams.tagEntities) ISyncEntityFactory::Register("tag", seams.tagEntities);
    // Stored update batches are rebuilt by item name after a restart.
    MailUpdateHandler::Install();
}

void MailServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return;
    auto service = std::make_shared<MailService>(SDKContext::sharedInstance(), user);
    service->Init();
    user->pool()->Set(service);
    auto mailRoot = std::dynamic_pointer_cast<MailRoot>(user->pool()->Get(kUserSlotMailRoot));
    if (mailRoot) mailRoot->AddAddressEntrySearchSource(service);
    user->pool()->Set(std::make_shared<MailRevokeTaskCache>());
    user->pool()->Set(std::make_shared<MailSendingStateCache>());
    user->pool()->Set(std::make_shared<RevokeStatusRefresher>(user));
    auto sdkRoot = user->root();
    auto module = MailModuleApi::GetInstance();
    if (module && mailRoot) {
        if (auto listener = module->folderListener()) mailRoot->AddFolderListener(listener);
    }
    if (auto dispatcher = SyncDispatcher::GetInstance(sdkRoot.get())) {
        dispatcher->RegisterSyncWorker(SyncDispatcher::kWorkerMail, service);
    }
    if (module) module->setPushPolicy(1);
    if (auto caches = CacheCenter::sharedInstance()) caches->GetCache("mail", user->email(), "");
    LogDebug(kModule, "CreateService", "", "new mail service(%x) and other mail cache (for email: %s)",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(service.get())), user->email().c_str());
}

void MailServiceFactory::ReleaseService(User& user) {
    // The engine holds the user's database: a later login of the address
    // gets one over its own.
    MailSearchEngine::Remove(user.email());
    auto root = user.root();
    if (auto dispatcher = SyncDispatcher::GetInstance(root.get())) {
        dispatcher->UnregisterSyncWorker(SyncDispatcher::kWorkerMail, user.email());
    }
    // The "mail" increment consumer stays: it is the process's one global
    // service, and removing it here would stop the increments of every
    // account still signed in.
}

}  // namespace wan
