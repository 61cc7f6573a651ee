#include "src/skeleton/sdk/sdk_root.h"

#include <utility>

#include "driver/monitor/async_call_monitor.h"
#include "driver/preferences/preferences.h"
#include "driver/task/am_task_center.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/platform_notification_observer_proxy.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/upgrade/sdk_upgrade_manager.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

SDKRoot::SDKRoot(int32_t slotCount) : ObjectPool(slotCount) {}

SDKRoot::~SDKRoot() = default;

void SDKRoot::Init() {
    // Each member is made before the lock is taken and the old one is
    // released after it is let go: constructors and destructors may use the
    // root.
    auto entrance = std::make_shared<SDKEntrance>(this);
    std::shared_ptr<void> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(entrance_, entrance);
    }
    released.reset();
    auto cache = std::make_shared<UserCache>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(userCache_, cache);
    }
    released.reset();
    auto upgrades = std::make_shared<SDKUpgradeManager>(SDKContext::sharedInstance());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(upgradeManager_, upgrades);
    }
    released.reset();
    auto center = std::make_shared<AMTaskCenter>(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(taskCenter_, center);
    }
    released.reset();
    auto monitor = std::make_shared<AsyncCallMonitor>();
    monitor->SetLogChains(true);
    monitor->Start(5);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(callMonitor_, monitor);
    }
    released.reset();
    auto manager = std::make_shared<ServiceManager>(shared_from_this());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(serviceManager_, manager);
    }
    released.reset();
    auto preferences = std::make_shared<Preferences>(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(preferences_, preferences);
    }
    released.reset();
    auto proxy = std::make_shared<PlatformNotificationObserverProxy>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released = std::exchange(notificationProxy_, proxy);
    }
}

void SDKRoot::Clear() {
    if (auto cache = userCache()) cache->Clear();
    ObjectPool::Clear();
    std::shared_ptr<void> entrance, cache, center, monitor, manager, preferences, proxy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entrance = std::move(entrance_);
        cache = std::move(userCache_);
        center = std::move(taskCenter_);
        monitor = std::move(callMonitor_);
        manager = std::move(serviceManager_);
        preferences = std::move(preferences_);
        proxy = std::move(notificationProxy_);
    }
    if (auto m = std::static_pointer_cast<AsyncCallMonitor>(monitor)) m->Stop();
    // Released in the member order, outside the lock.
    entrance.reset();
    cache.reset();
    center.reset();
    monitor.reset();
    manager.reset();
    preferences.reset();
    proxy.reset();
}

#define WAN_ROOT_GETTER(Type, name, field)  \
    std::shared_ptr<Type> SDKRoot::name() { \
        std::lock_guard<std::mutex> lock(mutex_); \
        return field;                       \
    }
WAN_ROOT_GETTER(SDKEntrance, entrance, entrance_)
WAN_ROOT_GETTER(UserCache, userCache, userCache_)
WAN_ROOT_GETTER(AMTaskCenter, taskCenter, taskCenter_)
WAN_ROOT_GETTER(AsyncCallMonitor, callMonitor, callMonitor_)
WAN_ROOT_GETTER(SDKUpgradeManager, upgradeManager, upgradeManager_)
WAN_ROOT_GETTER(ServiceManager, serviceManager, serviceManager_)
WAN_ROOT_GETTER(Preferences, preferences, preferences_)
WAN_ROOT_GETTER(PlatformNotificationObserverProxy, notificationProxy, notificationProxy_)
#undef WAN_ROOT_GETTER

std::shared_ptr<SDKRoot> SDKRoot::Process() {
    auto sdk = std::static_pointer_cast<OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
    return sdk ? sdk->root() : nullptr;
}

std::shared_ptr<AMTaskCenter> SDKRoot::GetTaskCenter() {
    auto root = Process();
    return root ? root->taskCenter() : nullptr;
}

std::shared_ptr<UserCache> SDKRoot::GetUserCache() {
    auto root = Process();
    return root ? root->userCache() : nullptr;
}

std::shared_ptr<SDKUpgradeManager> SDKRoot::GetUpgradeManager() {
    auto root = Process();
    return root ? root->upgradeManager() : nullptr;
}

}  // namespace wan
