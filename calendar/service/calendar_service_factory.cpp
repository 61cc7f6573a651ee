/*
 * Sets up calendar support at two levels: once for the process and once for each account. The
 * process step makes a single module and hands that same object to the root pool, the auto sync
 * container and the invitation centre. The account step builds a service around the user and the
 * shared thread, then makes it reachable through the user's pool and the sync dispatcher. Release
 * takes back only the dispatcher registration; reset works on the service found through the pool.
 */
#include "calendar/service/calendar_service_factory.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "calendar/module/calendar_module.h"
#include "calendar/service/calendar_service.h"
#include "calendar/sync/calendar_sync_entity.h"
#include "src/calendar_min/invitation/invitation_response_center.h"
#include "src/mail_common/push/auto_syncer.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/sdk/platform_notification_observer_proxy.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace calendar_factory_detail {

// Prefers the account's own root and falls back to the process root. Null when there is neither,
// so both callers test the result before they use it.
std::shared_ptr<SyncDispatcher> dispatcherFor(const std::shared_ptr<SDKRoot>& root) {
    if (root) return SyncDispatcher::GetInstance(root.get());
    if (auto process = SDKRoot::Process()) return SyncDispatcher::GetInstance(process.get());
    return nullptr;
}

}  // namespace calendar_factory_detail

void CalendarServiceFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    auto module = std::make_shared<CalendarModule>(SDKContext::sharedInstance());
    root->Set(module);
    // This and the steps below are independent: a collaborator that is absent loses only its own
    // registration.
    if (auto container = AutoSyncBizContainer::GetInstance(root)) container->AddAutoSyncBiz(module);
    // One factory for the life of the process: the registry keeps the first.
    static auto* entities = new CalendarSyncEntityFactory();
    ISyncEntityFactory::Register(CalendarSyncEntity::kItemType, entities);
    if (auto proxy = root->notificationProxy()) {
        proxy->AddNotification(kShouldSync);
        proxy->AddNotification(kSendSuccess);
        proxy->AddNotification(kSendFailure);
    }
    if (auto center = InvitationResponseCenter::GetInstance()) center->AddListener(module);
}

std::shared_ptr<zorvel_gen::PlatformThread> CalendarServiceFactory::backgroundThread() {
    // Held across the test and the creation, so two accounts loading at once can't make two
    // threads. Without a thread factory the result is null and nothing is remembered, so a later
    // call tries again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!background_) {
        if (auto threads = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()) {
            background_ = threads->CreateThread(kThreadName, zorvel_gen::ThreadType::SERIAL);
        }
    }
    return background_;
}

void CalendarServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return;
    auto background = backgroundThread();
    // The service dispatches on its thread without a null test, so none is made without one.
    if (!background) return;
    auto service = std::make_shared<CalendarService>(user, background);
    // Loaded before the service enters the pool, so whoever finds it there sees the saved filter.
    service->LoadSavedFilteredFolderIds();
    user->pool()->Set(service);
    if (auto sync = calendar_factory_detail::dispatcherFor(user->root())) {
        sync->RegisterSyncWorker(SyncDispatcher::kWorkerCalendar, service);
    }
}

void CalendarServiceFactory::ReleaseService(User& user) {
    if (auto sync = calendar_factory_detail::dispatcherFor(user.root())) {
        sync->UnregisterSyncWorker(SyncDispatcher::kWorkerCalendar, user.email());
    }
}

void CalendarServiceFactory::ResetService(const std::shared_ptr<User>& user) {
    if (auto service = CalendarService::GetInstance(user)) service->ResetSyncState();
}

}  // namespace wan
