#include "bridge/calendar/calendar_class_map.h"

#include "bridge/calendar/wan_calendar_views.h"

#include <mutex>

#include "bridge/mail/mail_class_map.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/records/wan_calendar_recurrence.h"
#include "bridge/records/wan_local_time.h"

namespace bridge::calendar {

void loadCalendarClassMap() {
    static std::once_flag once;
    std::call_once(once, [] {
        bridge::mail::loadMailClassMap();
        WANCalendar::registerListClass();
        WANCalendarEvent::registerListClass();
        WANCalendarInstance::registerListClass();
        // The occurrences of the calendar views.
        WANCalendarInstanceItem::registerListClass();
        // The row-valued columns of events.
        WANCalendarAttendee::registerListClass();
        WANCalendarRecurrence::registerListClass();
        WANLocalTime::registerListClass();
    });
}

}  // namespace bridge::calendar
