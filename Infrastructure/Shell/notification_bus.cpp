/*
 * Makes the bus on first use and never deletes it, so late posts still find it.
 */
#include "Infrastructure/Shell/notification_bus.h"

namespace biz {

NotificationBus& NotificationBus::shared() {
    static NotificationBus* const bus = new NotificationBus;
    return *bus;
}

}  // namespace biz
