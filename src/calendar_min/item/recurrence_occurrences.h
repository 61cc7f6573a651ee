// The occurrences of a repeating event: the dates its rule gives from the
// event's first day on, as calendar dates in the event's own zone, with the
// start time of each in seconds since 1970.
//
// Frequencies daily, weekly, monthly and yearly, with their interval (a
// missing interval is 1), the days of the week with their ordinals ("the
// second Tuesday", "the last Friday"), days of the month (negative ones count
// from the end), months of the year, set positions, COUNT and UNTIL. A date
// counts only when it fits the rule; the first day of the event is not
// counted unless it does. Days and weeks of the year are read by the yearly
// rule (weeks as RFC 5545 numbers them from the rule's week start). Any
// other frequency (none, or hourly and shorter) gives the event's start
// alone.
//
// The rule is read as RFC 5545 reads it, because the organizer's calendar
// and every other attendee's read the same rule so: a weekly rule's weeks
// begin on its week start (an every-other-week rule starting on Monday
// would otherwise fall in the other weeks); a monthly rule limited to some
// months still counts its interval; a yearly rule's week and day numbers
// name its days. An event whose frequency names no days is still shown at
// its own start, rather than vanishing from the calendar.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace wan {

class CalendarEvent;
class CalendarRecurrence;

struct Occurrence {
    int32_t year = 0;
    int32_t month = 0;  // 1 to 12
    int32_t day = 0;    // 1 to 31
    int64_t start = 0;  // seconds since 1970
};

// The first wall-clock time of the event: its year, month, day, hour,
// minute and second, and that moment in seconds since 1970.
struct OccurrenceStart {
    int32_t year = 1970;
    int32_t month = 1;
    int32_t day = 1;
    int32_t secondOfDay = 0;
    int64_t start = 0;
};

// At most `limit` occurrences (and at most COUNT), in order, up to the day
// UNTIL falls on. Each start is the first start moved by the whole days
// between the dates: a change of the zone's offset between them is not
// followed.
std::vector<Occurrence> RecurrenceOccurrences(const CalendarRecurrence& rule, const OccurrenceStart& first,
                                              size_t limit);

// Whether the rule repeats by days (daily to yearly).
bool IsDayRecurrence(const CalendarRecurrence& rule);

// Calls `visit` with each day (since 1970-01-01) of the rule's occurrences
// in order, from the first day on, while the day lies before `dayBound`,
// the rule's COUNT is not used up and `visit` answers true. UNTIL is left
// to the caller, which knows each occurrence's real start. A rule that
// does not repeat by days visits the first day alone.
void ForEachRecurrenceDay(const CalendarRecurrence& rule, const OccurrenceStart& first, int64_t dayBound,
                          const std::function<bool(int64_t day)>& visit);

// The event's first wall-clock time: its `dtStart` where it has one, else
// its `startTime` read in UTC.
OccurrenceStart OccurrenceStartOf(const CalendarEvent& event);

}  // namespace wan
