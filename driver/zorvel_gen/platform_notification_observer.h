// Receives the core's notifications (name and JSON payload text) on the
// posting thread, for the user interface's screens.
#pragma once

#include <string>

namespace zorvel_gen {

class PlatformNotificationObserver {
public:
    virtual ~PlatformNotificationObserver() = default;
    virtual void onNotification(const std::string& name, const std::string& payload) = 0;
};

}  // namespace zorvel_gen
