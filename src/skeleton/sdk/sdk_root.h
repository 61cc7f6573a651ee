// The process-wide owner of the core's long-lived runtime objects: the SDK
// entrance, the user cache, the upgrade manager, the task centre, the call
// monitor, the service registry, the preferences and the forwarder of core
// notifications. It is itself the process-wide object pool, in whose slots
// the kits keep their process-wide singletons.
//
// The open SDK facade makes the one root of the process, initialises it when
// the SDK loads and clears it when it unloads. Threads: `Init` and `Clear`
// run on "main"; the member accessors may be called from any thread (the
// members are swapped under a lock and handed out as shared pointers).
#pragma once

#include <memory>
#include <mutex>

#include "src/skeleton/pool/object_pool.h"

namespace wan {

class AMTaskCenter;
class AsyncCallMonitor;
class Preferences;
class PlatformNotificationObserverProxy;
class SDKEntrance;
class SDKUpgradeManager;
class ServiceManager;
class UserCache;

class SDKRoot final : public ObjectPool, public std::enable_shared_from_this<SDKRoot> {
public:
    explicit SDKRoot(int32_t slotCount);
    ~SDKRoot() override;

    // Makes the members in order: entrance, user cache, upgrade manager,
    // task centre, call monitor, service manager, preferences, notification
    // forwarder; each replaces and releases the previous one.
    void Init();
    // Clears the user cache, empties every slot and releases every member
    // but the upgrade manager.
    void Clear() override;

    std::shared_ptr<SDKEntrance> entrance();
    std::shared_ptr<UserCache> userCache();
    std::shared_ptr<AMTaskCenter> taskCenter();
    std::shared_ptr<AsyncCallMonitor> callMonitor();
    std::shared_ptr<SDKUpgradeManager> upgradeManager();
    std::shared_ptr<ServiceManager> serviceManager();
    std::shared_ptr<Preferences> preferences();
    std::shared_ptr<PlatformNotificationObserverProxy> notificationProxy();

    // The root of the process facade (null while none exists).
    static std::shared_ptr<SDKRoot> Process();
    static std::shared_ptr<AMTaskCenter> GetTaskCenter();
    static std::shared_ptr<UserCache> GetUserCache();
    static std::shared_ptr<SDKUpgradeManager> GetUpgradeManager();

private:
    std::mutex mutex_;
    std::shared_ptr<SDKEntrance> entrance_;
    std::shared_ptr<UserCache> userCache_;
    std::shared_ptr<AMTaskCenter> taskCenter_;
    std::shared_ptr<AsyncCallMonitor> callMonitor_;
    std::shared_ptr<SDKUpgradeManager> upgradeManager_;
    std::shared_ptr<ServiceManager> serviceManager_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<PlatformNotificationObserverProxy> notificationProxy_;
};

}  // namespace wan
