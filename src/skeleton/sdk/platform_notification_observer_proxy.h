// Forwards core notifications to the user interface's notification observer
// (the platform holder's), as the notification's name and its user
// information as JSON text. It keeps its registrations so that they live as
// long as it does. Notifications arrive on the posting thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/event/notification_center.h"

namespace wan {

class PlatformNotificationObserverProxy final : public NotificationObserver,
                                                public std::enable_shared_from_this<PlatformNotificationObserverProxy> {
public:
    // Registers the proxy under `name` with the default notification centre
    // and keeps the registration; nothing happens without a default centre.
    void AddNotification(const std::string& name);
    void OnNotification(const std::shared_ptr<Notification>& notification);
    void onNotification(const std::shared_ptr<Notification>& notification) override { OnNotification(notification); }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<NotificationRegistration>> registrations_;
};

}  // namespace wan
