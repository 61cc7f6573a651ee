/*
 * Describes a notification object by its class name and own address.
 */
#include "bridge/calendar/wan_calendar_notification.h"

#include "bridge/foundation/border.h"

QString WANCalendarNotification::description() const {
    return bridge::objectDescription("WANCalendarNotification", this);
}
