// The calendar bridge's share of the list models' class map: once per
// process, the rows named "Calendar", "CalendarEvent", "CalendarInstance",
// "CalendarAttendee", "CalendarRecurrence" and "LocalTime" cross as their
// record wrappers (`WANCalendar`, ...) and the views' occurrences
// ("CalendarInstanceItem") as `WANCalendarInstanceItem`, after the mail
// bridge's map, which it loads first. With it, a mail's invitation parsed
// through the mail module reaches the screens as `WANCalendar` and
// `WANCalendarEvent`. The shell calls it at start-up, before any list model
// is made; later calls do nothing. Any thread.
#pragma once

namespace bridge::calendar {

void loadCalendarClassMap();

}  // namespace bridge::calendar
