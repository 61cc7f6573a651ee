// `wan::CalendarInstanceBuilder` fills the occurrence table from the stored
// calendar items: single events and exceptions get one row each, recurring
// events one row per occurrence in the months the account has expanded.
//
// The months are local month starts in the system zone (the account's
// `cachedMonths`). An event kept in another zone is expanded for the same
// calendar months read in its own zone plus the neighbouring month on the
// side where its midnight lies, and an event whose occurrences cross
// midnight also for the month before, so that every occurrence that reaches
// into a cached month is present. Occurrence dates follow the recurrence
// rule (src/calendar_min/item/recurrence_occurrences.h); each occurrence
// starts at the event's wall time of day in its zone: a wall time skipped by
// a clock change moves forward by the gap, one that occurs twice takes the
// first. All-day occurrences run from local midnight to local midnight.
// A rule's COUNT is exact: when a rule has a count and no until, the start
// of its last occurrence is written back as its until. An UNTIL admits every
// occurrence whose day (local midnight in the event's zone) it does not
// precede, so an until at the last day's midnight keeps that day's
// occurrence.
//
// All operations are static and synchronous, on the caller's read-write
// connection inside the caller's transaction; the builder neither begins
// nor commits, keeps nothing between calls, and never deletes or moves a
// row (callers remove an event's rows before expanding it again).
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gem {
class Connection;
class ReadWriteConnection;
}  // namespace gem

namespace wan {

class AccountConfig;
class Attachment;
class Calendar;
class CalendarEvent;
class CalendarInstance;
class CalendarTimeZoneInfoProvider;
class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;

// Month starts (seconds since 1970 of local midnight on day 1) with the zone
// they are read in; one start occurs once.
struct MonthSet {
    std::string zone;
    std::set<int64_t> starts;
};

class CalendarInstanceBuilder {
public:
    using Connection = std::shared_ptr<gem::ReadWriteConnection>;

    // Inserts the events, the calendar items (each then expanded for the
    // cached months) and the attachments. Nothing at all without an item.
    // False when a statement of it failed (the caller rolls back).
    static bool saveInstance(const Connection& connection, const std::vector<std::shared_ptr<MutableCalendar>>& calendars,
                             const std::vector<std::shared_ptr<MutableCalendarEvent>>& events,
                             const std::vector<std::shared_ptr<MutableAttachment>>& attachments);
    // The rows of one stored calendar item for the months.
    static void expandCalendar(const Connection& connection, const std::shared_ptr<Calendar>& calendar,
                               const MonthSet& months);
    static std::shared_ptr<AccountConfig> loadAccountConfig(const std::shared_ptr<gem::Connection>& connection);
    // The account's cached months in the system zone (empty without a
    // configuration row).
    static MonthSet cachedMonths(const std::shared_ptr<gem::Connection>& connection);
    // The rows of one event; `exceptions` holds the starts that get none.
    static void expandInstance(const Connection& connection, const std::shared_ptr<CalendarEvent>& event,
                               const MonthSet& months, const std::set<int64_t>& exceptions);
    // The months read in zone `zone`, with the neighbouring month where the
    // zone's midnight lies on the other side of the month's. Month starts
    // are computed from civil dates in 64-bit seconds, so no month is out of
    // range and the date library's error line has no case here.
    static MonthSet monthSetToTargetTZID(const MonthSet& months, const std::string& zone);
    // Rows starting at `from` or overlapping (from, to), of one event when
    // `eventRID` is not 0, by start.
    static std::vector<std::shared_ptr<CalendarInstance>> instancesInRange(
        const std::shared_ptr<gem::Connection>& connection, int64_t from, int64_t to, uint64_t eventRID);
    // The start of the last occurrence the rule's count allows; 0 when the
    // rule has no count or its occurrences never reach it.
    static int64_t translateRecurrentCountToUntilTime(const std::shared_ptr<CalendarEvent>& event);

    // The start and end of each occurrence of a recurring event whose start
    // lies in [from, before) (seconds since 1970), exceptions left in, with
    // the month (year * 12 + month - 1) of its local day. It stands for a
    // month-by-month expansion (candidates per month, then saved per
    // month): one walk over the rule's days serves every month of a call,
    // where that would walk the rule from its first day again per month.
    struct Span {
        int64_t start = 0;
        int64_t end = 0;
        int64_t localMonth = 0;
    };
    static std::vector<Span> occurrencesBefore(const std::shared_ptr<CalendarEvent>& event, int64_t before,
                                               int64_t from = INT64_MIN);
};

// The zone definitions of calendar items, shared by every expansion of the
// process (the date library asks it for zones its own table lacks). One for
// the process, made on first use rather than owned by the calendar module:
// the library keeps every row it has loaded for the process's life anyway,
// and the expansions that fill it run in write jobs of the sync entity and
// the tasks, which have no module at hand.
CalendarTimeZoneInfoProvider& CalendarZoneProvider();

// The instant at which the zone's clocks show that wall time: in a gap the
// time moves forward by the gap, a time shown twice takes the first.
int64_t WallTimeToInstant(int32_t year, int32_t month, int32_t day, int32_t secondOfDay, const std::string& zone);

// The event's zone: its `startTZID`, or the system zone when it has none.
std::string EventZone(const CalendarEvent& event);
// Whether an occurrence runs past the midnight after its start.
bool IsEventCrossingDays(const CalendarEvent& event);
// "event{calendarRid = .., subject = .., localId = ..}" with the subject
// masked.
std::string DescribeEventForLog(const CalendarEvent& event);

}  // namespace wan
