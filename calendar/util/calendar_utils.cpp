#include "calendar/util/calendar_utils.h"

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "local_time.h"
#include "src/calendar_min/codec/calendar_codec.h"

namespace wan {

namespace CalendarUtils {

zorvel::DateTime EventEndTime(const std::shared_ptr<CalendarEvent>& event) {
    if (!event) return zorvel::DateTime();
    const std::string zone = event->startTZID();
    if (GetEventRecurrenceType(event) != kEventRecurring || !event->recurrenceRule()) {
        return zorvel::DateTime(event->endTime(), zone);
    }
    const int64_t until = event->recurrenceRule()->until();
    return until > 0 ? zorvel::DateTime(until, zone) : zorvel::DateTime::future(zone);
}

bool IsCrossDay(const std::shared_ptr<CalendarEvent>& event) {
    if (!event) return false;
    const zorvel::DateTime start(event->startTime(), event->startTZID());
    const int64_t intoDay = start.hour() * 3600 + start.minute() * 60 + start.second();
    const int64_t duration = event->recurrenceRule() ? event->recurrenceRule()->durationInSecond()
                                                     : event->endTime() - event->startTime();
    return intoDay + duration > 86400;
}

std::string MethodText(int32_t type) {
    switch (type) {
        case 0: return "PUBLISH";
        case 2: return "REPLY";
        case 3: return "CANCEL";
        default: return "REQUEST";
    }
}

std::string MethodText(const std::shared_ptr<Calendar>& calendar) { return MethodText(calendar ? calendar->type() : 1); }

std::string EventLogText(const std::shared_ptr<CalendarEvent>& event) {
    if (!event) return {};
    return "event{calendarRid = " + std::to_string(event->calendarRID()) +
           ", subject = " + zorvel::StringUtils::ConvertToSensitiveDisplay(event->subject()) +
           ", localId = " + std::to_string(event->rid()) + "}";
}

json11::Json::object TimeZoneListJson(const std::string& zone, const std::string& posixRule) {
    return MakeTimeZoneList(zone, posixRule);
}

std::shared_ptr<MutableLocalTime> MakeLocalTime(int64_t seconds, const std::string& zone) {
    return wan::MakeLocalTime(seconds, zone);
}

}  // namespace CalendarUtils

}  // namespace wan
