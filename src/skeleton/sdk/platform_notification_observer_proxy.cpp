#include "src/skeleton/sdk/platform_notification_observer_proxy.h"

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/util/log_line.h"

namespace wan {

void PlatformNotificationObserverProxy::AddNotification(const std::string& name) {
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    // The registration holds the proxy weakly: the proxy keeps its
    // registrations, and a strong hold back would keep both alive for good.
    std::weak_ptr<PlatformNotificationObserverProxy> weak = weak_from_this();
    auto registration = center->addObserver(name, [weak](const std::shared_ptr<Notification>& notification) {
        if (auto self = weak.lock()) self->OnNotification(notification);
    });
    std::lock_guard<std::mutex> lock(mutex_);
    registrations_.push_back(std::move(registration));
}

void PlatformNotificationObserverProxy::OnNotification(const std::shared_ptr<Notification>& notification) {
    if (!notification) return;
    if (auto observer = PlatformImpHolder::sharedInstance()->notification_observer) {
        observer->onNotification(notification->name, json11::Json(notification->userInfo).dump());
    }
    if (notification->name == "PushMailReceiverd") LogDebug("SDKRoot", "OnNotification", "", "receive new mail");
}

}  // namespace wan
