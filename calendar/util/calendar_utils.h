// Stateless calendar functions: when an event's occurrences end, whether
// one occurrence runs past the local midnight after its start (as the
// instance builder reads it), a calendar's method word, a log description
// of an event that masks its subject, a zone's time-zone list and the wall
// time of a moment. The calendar module and its tasks use them; the
// parsing steps of the zone rule text stay inside the zone list, whose
// only reader they are. Any thread.
#pragma once

#include <memory>
#include <string>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

class Calendar;
class CalendarEvent;
class MutableLocalTime;

namespace CalendarUtils {

// A single event's end; a series' until, or the far future without one;
// in the event's start zone.
zorvel::DateTime EventEndTime(const std::shared_ptr<CalendarEvent>& event);
bool IsCrossDay(const std::shared_ptr<CalendarEvent>& event);
// 0 "PUBLISH", 1 "REQUEST", 2 "REPLY", 3 "CANCEL", anything else "REQUEST".
std::string MethodText(int32_t type);
std::string MethodText(const std::shared_ptr<Calendar>& calendar);
// "" for none.
std::string EventLogText(const std::shared_ptr<CalendarEvent>& event);
// An item's zone list entry for a zone and its POSIX rule text.
json11::Json::object TimeZoneListJson(const std::string& zone, const std::string& posixRule);
// The wall time of `seconds` in the zone, as a local-time row.
std::shared_ptr<MutableLocalTime> MakeLocalTime(int64_t seconds, const std::string& zone);

}  // namespace CalendarUtils

}  // namespace wan
