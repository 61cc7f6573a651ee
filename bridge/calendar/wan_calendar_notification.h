// `WANCalendarNotification`: the names under which the calendar kit's
// notices reach the screens, as the `name` of
// `bridge::NotificationRelay::notified`. The core posts them on its
// notification centre and the calendar kit passes these three on to the
// user interface:
// - `WANCalendarNotificationCalendarShouldSync`: fetch the calendars again
//   (nothing in the core posts it; the shell refreshes every calendar
//   folder when it comes);
// - `WANCalendarNotificationCalendarSendSuccess`: an event was sent;
// - `WANCalendarNotificationCalendarSendFailure`: sending an event failed.
//
// The names are the core's own, so the two sides cannot drift apart. The
// class itself holds nothing. Any thread.
#pragma once

#include <QLatin1String>
#include <QString>

#include "calendar/service/calendar_service_factory.h"

inline constexpr QLatin1String WANCalendarNotificationCalendarShouldSync{wan::CalendarServiceFactory::kShouldSync};
inline constexpr QLatin1String WANCalendarNotificationCalendarSendSuccess{wan::CalendarServiceFactory::kSendSuccess};
inline constexpr QLatin1String WANCalendarNotificationCalendarSendFailure{wan::CalendarServiceFactory::kSendFailure};

class WANCalendarNotification {
public:
    WANCalendarNotification() = default;
    static WANCalendarNotification CalendarNotification() { return {}; }
    // "<WANCalendarNotification 0x…>": the class and the object's address.
    QString description() const;
};
