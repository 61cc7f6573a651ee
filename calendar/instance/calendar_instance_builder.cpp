/*
 * Turns calendar events into dated occurrence rows, with the civil-date and zone arithmetic that
 * needs. A save runs from saveInstance through expandCalendar to expandInstance, which gets its
 * dates from occurrencesBefore and reads existing rows through instancesInRange before it inserts.
 * Dates are handled as day numbers and wall times, and WallTimeToInstant turns them into instants
 * as the last step, so clock changes are dealt with in one place. Events must be stored before
 * their calendar is expanded, because expandCalendar reads them back by calendar id. The zone
 * provider is the state shared between calls, and expandCalendar fills it before any event of the
 * item is expanded.
 */
#include "calendar/instance/calendar_instance_builder.h"

#include <algorithm>
#include <limits>
#include <map>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "account_config.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar_recurrence.h"
#include "driver/util/log_line.h"
#include "gem/connection.h"
#include "gem/sql_query.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/recurrence_occurrences.h"
#include "src/calendar_min/zone/calendar_time_zone_info_provider.h"

namespace wan {

// Named, not anonymous: these helpers share a unity batch with the other
// files of the library.
namespace instance_dates {

constexpr int64_t kDay = 86400;
constexpr int32_t kCancelled = 2;

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so a leap day
// falls at its end and the month lengths follow one formula. For 1970-01-01 the year becomes 1969,
// the era 4, the year of era 369 and the day of year 306; the sum is 719468, and taking off that
// constant gives 0.
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day) {
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // gives -400 / 400 = -1, not era 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year and 146097-day eras.
void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give 400, a year beyond the era.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 counted from March are January and February, which belong to the next civil
    // year; the line below adds that year back.
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The wall time the zone's clocks show at `instant`, as seconds of a clock
// that runs in UTC.
int64_t WallSeconds(int64_t instant, const std::string& zone) {
    const zorvel::DateTime time(instant, zone);
    return DaysFromCivil(time.year(), time.month(), time.day()) * kDay + time.hour() * 3600 + time.minute() * 60 +
           time.second();
}

// Seconds the zone is ahead of UTC at that instant, negative when behind: 3600 where clocks show
// 13:00 at 12:00 UTC.
int64_t OffsetAt(int64_t instant, const std::string& zone) { return WallSeconds(instant, zone) - instant; }

// Month indexes (year * 12 + month - 1) in a zone.
int64_t MonthIndexAt(int64_t instant, const std::string& zone) {
    const zorvel::DateTime time(instant, zone);
    return static_cast<int64_t>(time.year()) * 12 + time.month() - 1;
}

// Undoes MonthIndexAt: index 24302 is 2025 * 12 + 2, so March 2025. Where midnight of day 1 is
// skipped by a clock change, the result is the moved time WallTimeToInstant gives.
int64_t MonthStartOfIndex(int64_t index, const std::string& zone) {
    return WallTimeToInstant(static_cast<int32_t>(index / 12), static_cast<int32_t>(index % 12) + 1, 1, 0, zone);
}

// The series' first start split into local date and time of day. An all-day event gets second 0
// whatever its stored time, so its occurrences begin at local midnight, while `start` keeps the
// stored instant.
OccurrenceStart FirstStartOf(const CalendarEvent& event, const std::string& zone) {
    const zorvel::DateTime start(event.startTime(), zone);
    OccurrenceStart first;
    first.year = start.year();
    first.month = start.month();
    first.day = start.day();
    first.secondOfDay = event.isAllDayEvent() ? 0 : start.hour() * 3600 + start.minute() * 60 + start.second();
    first.start = event.startTime();
    return first;
}

// The rule's own duration wins when it is positive. Otherwise the event's span is used, and an end
// before the start counts as 0.
int64_t DurationOf(const CalendarEvent& event) {
    const auto rule = event.recurrenceRule();
    if (rule && rule->durationInSecond() > 0) return rule->durationInSecond();
    return std::max<int64_t>(0, event.endTime() - event.startTime());
}

// Inserts without looking for an existing row, so the caller must have ruled out a duplicate.
void InsertRow(const CalendarInstanceBuilder::Connection& connection, const CalendarEvent& event, int64_t start,
               int64_t end, const std::string& description) {
    auto row = std::make_shared<MutableCalendarInstance>(connection->getContext());
    row->setEventRID(event.rid());
    row->setCalendarRID(event.calendarRID());
    row->setFolderRID(event.folderRID());
    row->setStartTime(start);
    row->setEndTime(end);
    row->insertObject(connection);
    LogInfo("CalendarInstance_LifeCycle", "Insert", "", "expandInstance %s at %lld", description.c_str(),
            static_cast<long long>(start));
}

}  // namespace instance_dates

CalendarTimeZoneInfoProvider& CalendarZoneProvider() {
    static CalendarTimeZoneInfoProvider provider;
    return provider;
}

int64_t WallTimeToInstant(int32_t year, int32_t month, int32_t day, int32_t secondOfDay, const std::string& zone) {
    namespace id = instance_dates;
    // The wall time read as if it were UTC. It is not yet an instant; subtracting the right offset
    // makes it one.
    const int64_t wall = id::DaysFromCivil(year, month, day) * id::kDay + secondOfDay;
    // The offsets a day either side: a clock change between them makes the
    // wall time either skipped (neither reading holds) or shown twice (both
    // hold).
    const int64_t before = id::OffsetAt(wall - id::kDay, zone);
    const int64_t after = id::OffsetAt(wall + id::kDay, zone);
    if (before == after) return wall - before;
    // A reading holds when the offset it assumes is the one in force at the instant it yields. If
    // clocks go from +1h to +2h at 02:00, then 02:30 fails both ways: 01:30 UTC already has +2h
    // and 00:30 UTC still has +1h. The last return then gives 01:30 UTC, shown as 03:30.
    const bool beforeHolds = id::OffsetAt(wall - before, zone) == before;
    const bool afterHolds = id::OffsetAt(wall - after, zone) == after;
    // Shown twice: if clocks go back from +2h to +1h at 03:00, 02:30 is both 00:30 and 01:30 UTC,
    // and the smaller is the first showing.
    if (beforeHolds && afterHolds) return std::min(wall - before, wall - after);
    if (afterHolds) return wall - after;
    // Held by the earlier offset, or skipped: read with the offset in force
    // before the change, which moves a skipped time forward by the gap.
    return wall - before;
}

std::string EventZone(const CalendarEvent& event) {
    return event.startTZID().empty() ? zorvel::DateTime::localTimeZoneName() : event.startTZID();
}

// An end exactly at midnight does not cross: 22:00 plus two hours is 79200 + 7200 = 86400, which
// is not greater than a day. One second more does.
bool IsEventCrossingDays(const CalendarEvent& event) {
    const zorvel::DateTime start(event.startTime(), EventZone(event));
    const int64_t secondOfDay = start.hour() * 3600 + start.minute() * 60 + start.second();
    return secondOfDay + instance_dates::DurationOf(event) > instance_dates::kDay;
}

std::string DescribeEventForLog(const CalendarEvent& event) {
    return FormatText("event{calendarRid = %lld, subject = %s, localId = %lld}",
                      static_cast<long long>(event.calendarRID()),
                      zorvel::StringUtils::ConvertToSensitiveDisplay(event.subject()).c_str(),
                      static_cast<long long>(event.rid()));
}

// Walks the rule once and relies on its days arriving in ascending order: the visitor returns
// false at the first day past a limit and true to pass over a day and go on. An event without a
// rule gives an empty list.
std::vector<CalendarInstanceBuilder::Span> CalendarInstanceBuilder::occurrencesBefore(
    const std::shared_ptr<CalendarEvent>& event, int64_t before, int64_t from) {
    namespace id = instance_dates;
    // No zone is more than 15 hours from UTC: a wall time that far from a
    // bound is on its side whatever the zone's rules.
    constexpr int64_t kMargin = 15 * 3600;
    std::vector<Span> out;
    const auto rule = event ? event->recurrenceRule() : nullptr;
    if (!rule) return out;
    const std::string zone = EventZone(*event);
    const OccurrenceStart first = id::FirstStartOf(*event, zone);
    const int64_t duration = id::DurationOf(*event);
    // Rounded to the nearest day and at least 1, so an all-day event stored as 23 or 25 hours
    // because of a clock change still counts as one day.
    const int64_t allDayLength = std::max<int64_t>(1, (duration + id::kDay / 2) / id::kDay);
    const int64_t until = rule->until();
    // Deliberately generous; the exact cut at `before` is made in the visitor once the start's
    // instant is known.
    const int64_t dayBound = (before + kMargin) / id::kDay + 2;
    ForEachRecurrenceDay(*rule, first, dayBound, [&](int64_t day) {
        const int64_t wall = day * id::kDay + first.secondOfDay;
        // Even the earliest instant this wall time can mean in any zone is at or past the bound,
        // so the walk ends without a zone lookup.
        if (wall - kMargin >= before) return false;
        // The same shortcut for the until: this day's midnight lies after it in every zone.
        if (until > 0 && day * id::kDay - kMargin > until) return false;
        // Too early in every zone. Days long before the range are passed over here without the
        // costly zone conversion.
        if (wall + kMargin < from) return true;
        int32_t y = 0, m = 0, d = 0;
        id::CivilFromDays(day, y, m, d);
        Span span;
        span.localMonth = static_cast<int64_t>(y) * 12 + m - 1;
        span.start = WallTimeToInstant(y, m, d, first.secondOfDay, zone);
        if (span.start >= before) return false;
        // An until during a day still admits that day's occurrence: the
        // service may end a series at the last day's midnight, before the
        // time of day its occurrences start. A midnight a zone's widest
        // offset before the until precedes it in every zone, so only the
        // last days of a series read their midnight's instant.
        if (until > 0 && day * id::kDay + kMargin > until && WallTimeToInstant(y, m, d, 0, zone) > until) {
            return false;
        }
        // The start alone decides: an occurrence that begins before `from` and runs past it is
        // left out. That is why expandInstance also asks for the month before when an event
        // crosses midnight.
        if (span.start < from) return true;
        // An all-day end is found by date, not by adding 86400 seconds per day, which would miss
        // local midnight by an hour across a one-hour clock change. Timed events keep their length
        // in elapsed seconds.
        if (event->isAllDayEvent()) {
            id::CivilFromDays(day + allDayLength, y, m, d);
            span.end = WallTimeToInstant(y, m, d, 0, zone);
        } else {
            span.end = span.start + duration;
        }
        out.push_back(span);
        return true;
    });
    return out;
}

int64_t CalendarInstanceBuilder::translateRecurrentCountToUntilTime(const std::shared_ptr<CalendarEvent>& event) {
    namespace id = instance_dates;
    const auto rule = event ? event->recurrenceRule() : nullptr;
    if (!rule || rule->count() <= 0 || !IsDayRecurrence(*rule)) return 0;
    const std::string zone = EventZone(*event);
    const OccurrenceStart first = id::FirstStartOf(*event, zone);
    const int64_t firstDay = id::DaysFromCivil(first.year, first.month, first.day);
    // A rule whose dates never reach its count (a month day no month has)
    // is looked at for five centuries, then keeps its count alone.
    int64_t last = -1;
    int32_t seen = 0;
    // This visitor never ends the walk, so the walk has to stop by itself at the rule's count;
    // `last` is then the day of the final occurrence.
    ForEachRecurrenceDay(*rule, first, firstDay + 500 * 366, [&](int64_t day) {
        last = day;
        ++seen;
        return true;
    });
    if (seen < rule->count()) return 0;
    int32_t y = 0, m = 0, d = 0;
    id::CivilFromDays(last, y, m, d);
    const int64_t start = WallTimeToInstant(y, m, d, first.secondOfDay, zone);
    // When the rule has both limits the earlier one wins.
    return rule->until() > 0 ? std::min(start, rule->until()) : start;
}

// Gives an empty list both for a reversed range and for a query that cannot be made, so a caller
// cannot tell failure from no rows.
std::vector<std::shared_ptr<CalendarInstance>> CalendarInstanceBuilder::instancesInRange(
    const std::shared_ptr<gem::Connection>& connection, int64_t from, int64_t to, uint64_t eventRID) {
    if (to < from) return {};
    // The equality arm brings in a zero-length row at `from`, which fails endTime > from. A row
    // that ends exactly at `from` or starts exactly at a later `to` is left out.
    auto query = CalendarInstance::queryWithCondition(
        eventRID != 0 ? "(startTime = ? OR (endTime > ? AND startTime < ?)) AND eventRID = ? ORDER by startTime"
                      : "(startTime = ? OR (endTime > ? AND startTime < ?)) ORDER by startTime",
        connection, true);
    if (!query) return {};
    // Bound in placeholder order: `from` for each arm, then `to`, then the event id when the text
    // has one.
    query->bind(from);
    query->bind(from);
    query->bind(to);
    if (eventRID != 0) query->bind(eventRID);
    auto rows = CalendarInstance::objectsFromQuery(query);
    query->reset();
    return rows;
}

MonthSet CalendarInstanceBuilder::monthSetToTargetTZID(const MonthSet& months, const std::string& zone) {
    MonthSet out;
    out.zone = zone;
    for (int64_t m : months.starts) {
        const zorvel::DateTime start(m, months.zone);
        const int64_t index = static_cast<int64_t>(start.year()) * 12 + start.month() - 1;
        const int64_t t = instance_dates::MonthStartOfIndex(index, zone);
        // The same calendar month in the target zone. Take March in a zone 8 hours ahead of UTC,
        // starting on 28 February at 16:00 UTC. Read in UTC, March starts 8 hours later (m < t),
        // so its first hours fall in February and that month is added. With t < m the end of the
        // month spills over, and the next month is added.
        out.starts.insert(t);
        if (t < m) out.starts.insert(instance_dates::MonthStartOfIndex(index + 1, zone));
        if (m < t) out.starts.insert(instance_dates::MonthStartOfIndex(index - 1, zone));
    }
    return out;
}

// An event that is not recurring gets its row whatever `months` and `exceptions` hold. A recurring
// one is limited by both. Starts that already have a row are passed over, so repeating a call with
// the same input adds nothing.
void CalendarInstanceBuilder::expandInstance(const Connection& connection, const std::shared_ptr<CalendarEvent>& given,
                                             const MonthSet& months, const std::set<int64_t>& exceptions) {
    namespace id = instance_dates;
    if (!given || !connection) return;
    std::shared_ptr<CalendarEvent> event = given;
    const int32_t kind = GetEventRecurrenceType(event);
    if (kind != kEventRecurring) {
        auto query = CalendarInstance::queryWithCondition("eventRID = ? AND startTime = ?", connection, true);
        if (!query) return;
        query->bind(event->rid());
        query->bind(event->startTime());
        const bool exists = query->next();
        query->reset();
        if (!exists) id::InsertRow(connection, *event, event->startTime(), event->endTime(), DescribeEventForLog(*event));
        return;
    }
    LogInfo("CalendarInstanceBuilder", "expandInstance", "", "expand recurrent event (subject = %s)",
            zorvel::StringUtils::ConvertToSensitiveDisplay(event->subject()).c_str());
    const auto rule = event->recurrenceRule();
    // Done before the return on empty months, so the until is stored even when there is nothing to
    // expand yet; later calls find it set and skip the count walk. The change goes into copies,
    // leaving the caller's event as it was, and `event` then points to the copy so that the rest
    // of the expansion uses the new until.
    if (rule->count() > 0 && rule->until() == 0) {
        if (const int64_t until = translateRecurrentCountToUntilTime(event); until != 0) {
            auto ruleCopy = rule->mutableCopy();
            ruleCopy->setUntil(until);
            auto eventCopy = event->mutableCopy();
            eventCopy->setRecurrenceRule(ruleCopy);
            eventCopy->updateObject(connection);
            event = eventCopy;
        }
    }
    // Also guards the code below, which reads the first and last element of `wanted`.
    if (months.starts.empty()) return;

    const std::string zone = EventZone(*event);
    // Zones are compared by name. Two names with the same rules still go through the conversion,
    // but their month starts agree and no neighbour is added.
    const MonthSet local = !event->startTZID().empty() && !months.zone.empty() && event->startTZID() != months.zone
                               ? monthSetToTargetTZID(months, event->startTZID())
                               : months;
    std::set<int64_t> wanted;
    for (int64_t start : local.starts) wanted.insert(id::MonthIndexAt(start, local.zone));
    // With March wanted, February joins it, so a start at 23:00 on the last of February that ends
    // on 1 March gets its row. The other February occurrences get rows too.
    if (IsEventCrossingDays(*event)) {
        const std::set<int64_t> own = wanted;
        for (int64_t index : own) wanted.insert(index - 1);
    }
    // `wanted` is ordered, so this is the start of the month after the last one, used as an
    // exclusive bound.
    const int64_t end = id::MonthStartOfIndex(*wanted.rbegin() + 1, zone);
    // A day before the first wanted month is only counted, not placed.
    const int64_t from = id::MonthStartOfIndex(*wanted.begin(), zone) - id::kDay;
    std::map<int64_t, std::vector<Span>> byMonth;
    for (const Span& span : occurrencesBefore(event, end, from)) {
        // Matched to the second against the computed start; an exception date that differs at all
        // removes nothing.
        if (exceptions.count(span.start) > 0) continue;
        // Wanted months may have gaps. With January and March wanted the walk also passes through
        // February, and its spans are dropped here.
        if (wanted.count(span.localMonth) > 0) byMonth[span.localMonth].push_back(span);
    }
    const std::string description = byMonth.empty() ? std::string() : DescribeEventForLog(*event);
    for (const auto& [index, spans] : byMonth) {
        std::set<int64_t> existing;
        // The event needs its nonzero row id here: with 0, instancesInRange drops its event
        // filter, and rows of other events would suppress these.
        for (const auto& row :
             instancesInRange(connection, id::MonthStartOfIndex(index, zone), id::MonthStartOfIndex(index + 1, zone),
                              event->rid())) {
            existing.insert(row->startTime());
        }
        for (const Span& span : spans) {
            // The insert into the set is the test as well: it fails for a start already stored and
            // for one repeated within `spans`.
            if (existing.insert(span.start).second) id::InsertRow(connection, *event, span.start, span.end, description);
        }
    }
}

// Expands the events found in the table under this calendar's id, so they must be inserted before
// the call. A calendar without events returns before its zones are registered.
void CalendarInstanceBuilder::expandCalendar(const Connection& connection, const std::shared_ptr<Calendar>& calendar,
                                             const MonthSet& months) {
    if (!calendar || !connection) return;
    auto query = CalendarEvent::queryWithCondition("calendarRID = ?", connection, false);
    if (!query) return;
    query->bind(calendar->rid());
    const auto events = CalendarEvent::objectsFromQuery(query);
    if (events.empty()) return;

    std::string error;
    const json11::Json zones = ParseJsonText(calendar->timeZoneListDump(), error);
    // The zones are registered first because the expansions below read wall times in them. A dump
    // that is not a JSON array adds none.
    if (zones.is_array()) {
        for (const auto& zone : zones.array_items()) {
            const std::string& tzid = zone["tzId"].string_value();
            if (!tzid.empty()) CalendarZoneProvider().addTimeZoneInfo(tzid, zone.dump());
        }
    }
    // Shared by every event of the item: an exception's recurrence id
    // removes the series' occurrence at that start.
    std::set<int64_t> exceptions;
    // A separate pass over all the events, since a series may come before its own exceptions in
    // the list and must not be expanded until every excepted start is known.
    for (const auto& event : events) {
        for (int64_t date : event->exceptionDateList()) exceptions.insert(date);
        if (GetEventRecurrenceType(event) == kEventException) {
            exceptions.insert(event->recurrenceRule()->recurIDForException());
        }
    }
    for (const auto& event : events) {
        // Skipped here but not in the pass above: a cancelled exception gets no row, yet its
        // recurrence id still removes the series' occurrence.
        if (event->eventStatus() == instance_dates::kCancelled) continue;
        expandInstance(connection, event, months, exceptions);
    }
}

std::shared_ptr<AccountConfig> CalendarInstanceBuilder::loadAccountConfig(
    const std::shared_ptr<gem::Connection>& connection) {
    auto query = AccountConfig::queryWithCondition("1 = 1 LIMIT 1", connection, false);
    if (!query || !query->next()) return nullptr;
    auto row = AccountConfig::objectFromQuery(query, 0, true);
    query->reset();
    return row;
}

MonthSet CalendarInstanceBuilder::cachedMonths(const std::shared_ptr<gem::Connection>& connection) {
    MonthSet months;
    if (auto config = loadAccountConfig(connection)) {
        months.zone = zorvel::DateTime::localTimeZoneName();
        // The begin and end come from two calls, so `cachedMonths()` has to return a reference to
        // one container and not a copy.
        months.starts = std::set<int64_t>(config->cachedMonths().begin(), config->cachedMonths().end());
    }
    return months;
}

// Without calendars this succeeds before the connection is even looked at, and any events or
// attachments passed are ignored. Null entries in the lists are skipped.
bool CalendarInstanceBuilder::saveInstance(const Connection& connection,
                                           const std::vector<std::shared_ptr<MutableCalendar>>& calendars,
                                           const std::vector<std::shared_ptr<MutableCalendarEvent>>& events,
                                           const std::vector<std::shared_ptr<MutableAttachment>>& attachments) {
    if (calendars.empty()) return true;
    if (!connection) return false;
    // The single inserts report nothing here. Comparing the counter at the end also catches
    // statements that failed inside the expansion, and a failure does not stop the rest of the
    // batch.
    const uint64_t failuresBefore = connection->statementFailures();
    LogInfo("CalendarInstanceBuilder", "saveInstance", "", "batch begin");
    const MonthSet months = cachedMonths(connection);
    // Events go in before the calendars because expandCalendar reads them back from the table;
    // with the loops swapped, it would not find the new events.
    for (const auto& event : events) {
        if (!event) continue;
        LogInfo("CalendarEvent_LifeCycle", "Insert", "", "%s", DescribeEventForLog(*event).c_str());
        event->insertObject(connection);
    }
    for (const auto& calendar : calendars) {
        if (!calendar) continue;
        calendar->insertObject(connection);
        expandCalendar(connection, calendar, months);
    }
    for (const auto& attachment : attachments) {
        if (attachment) attachment->insertObject(connection);
    }
    LogInfo("CalendarInstanceBuilder", "saveInstance", "", "batch end");
    return connection->statementFailures() == failuresBefore;
}

}  // namespace wan
