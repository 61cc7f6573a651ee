/*
 * Converts the service's JSON calendar objects into table rows and rows back into JSON, with a
 * reader and a writer for most kinds of value. CalendarEventFromJson and CalendarEventToJson are
 * the widest paths: they call the local-time, attendee and recurrence converters, which in turn
 * use the token, weekday and integer-set helpers. Words become small integer codes through the
 * constant tables, and a word that is not known becomes a fallback code instead of an error.
 * Instants are divided by 1000 on reading and multiplied by 1000 on writing. Within the event
 * reader order matters, because later steps read zones, times and the organizer back from the row.
 */
#include "src/calendar_min/codec/calendar_codec.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "local_time.h"

namespace wan {

namespace {

// Being long long, it widens each product it takes part in, so seconds times 1000 is not computed
// in 32 bits.
constexpr long long kMillisPerSecond = 1000;

// Present: the key exists and is not JSON null.
bool present(const json11::Json& value) { return !value.is_null(); }

// Both strings must end together, so a prefix is no match: "REQ" against "REQ-PARTICIPANT" stops
// at i = 3, where the token still has characters left.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        // toupper is undefined for negative values, which a plain char can hold for bytes above
        // 127, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// The index of the token the text matches (case-insensitive), or -1.
template <size_t N>
int tokenIndex(const json11::Json& json, const std::array<const char*, N>& tokens) {
    // A value that is not a string yields empty text here, and since no table holds an empty token
    // it ends as -1 like an unknown word.
    const std::string& text = json.string_value();
    for (size_t i = 0; i < N; ++i) {
        if (equalsIgnoringCase(text, tokens[i])) return static_cast<int>(i);
    }
    return -1;
}

// In these tables the position of a word is the code kept in the row, so inserting or reordering
// entries changes the meaning of codes already stored. New words belong at the end, together with
// the range checks in the writers below.
constexpr std::array<const char*, 4> kMethods = {"PUBLISH", "REQUEST", "REPLY", "CANCEL"};
constexpr std::array<const char*, 3> kClasses = {"PUBLIC", "PRIVATE", "CONFIDENTIAL"};
constexpr std::array<const char*, 4> kRoles = {"CHAIR", "REQ-PARTICIPANT", "OPT-PARTICIPANT", "NON-PARTICIPANT"};
constexpr std::array<const char*, 5> kStatuses = {"NEEDS-ACTION", "ACCEPTED", "DECLINED", "TENTATIVE", "DELEGATED"};
// Sunday comes first, giving 0 to 6, the weekday part that WeekdayCode packs.
constexpr std::array<const char*, 7> kWeekdays = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Midnight of the date `seconds` has in `fromZone`, taken in `toZone`. The
// date library throws for dates it cannot build; such a time is kept as it
// is rather than let bad input escape as an exception.
long long midnightOfSameDate(long long seconds, const std::string& fromZone, const std::string& toZone) {
    // Example: 1704067200 is 2024-01-01 00:00 UTC. Read in UTC it gives the date 2024-01-01, and
    // midnight of that date in a zone nine hours ahead of UTC is 1704034800. Swapping the two
    // zones leads back to the first number, which is how the event writer undoes the event reader.
    try {
        const zorvel::DateTime day(seconds, fromZone);
        // A year of 0 is treated as a date that could not be built, like an exception: the input
        // seconds are returned unchanged.
        if (day.year() == 0) return seconds;
        const zorvel::DateTime midnight(day.year(), day.month(), day.day(), 0, 0, 0, toZone);
        if (midnight.year() == 0) return seconds;
        return midnight.secSince1970();
    } catch (const std::exception&) {
        return seconds;
    }
}

// Starts from a new row, so a key that CalendarAttendeeFromJson skips leaves the default of the
// row, not a value from an earlier attendee.
std::shared_ptr<MutableCalendarAttendee> attendeeFrom(const json11::Json& json) {
    auto attendee = std::make_shared<MutableCalendarAttendee>();
    CalendarAttendeeFromJson(json, attendee);
    return attendee;
}

}  // namespace

// The value is allocated once and never freed, so references handed out by JsonHolder stay valid
// even while other statics are being destroyed at exit.
const json11::Json& JsonHolder::null() {
    static const json11::Json* value = new json11::Json();
    return *value;
}

// ---------------------------------------------------------------- tokens

int32_t CalendarMethodFromJson(const json11::Json& json) {
    // Compares with == and not through tokenIndex, so case counts: "CANCEL" gives 3 while "cancel"
    // falls through to 1.
    const std::string& text = json.string_value();
    for (size_t i = 0; i < kMethods.size(); ++i) {
        if (text == kMethods[i]) return static_cast<int32_t>(i);
    }
    return 1;
}

// An unknown or missing class reads as 0, the same as "PUBLIC".
int32_t EventClassFromJson(const json11::Json& json) {
    const int found = tokenIndex(json, kClasses);
    return found < 0 ? 0 : found;
}

// Only cancellation is told apart; every other status text, and a missing one, reads as 0.
// EventStatusToJson relies on the same 2.
int32_t EventStatusFromJson(const json11::Json& json) { return equalsIgnoringCase(json.string_value(), "CANCELLED") ? 2 : 0; }

int32_t AttendeeRoleFromJson(const json11::Json& json) {
    // "NON-PARTICIPANT" is 3 like any text that is none of the first three.
    const int found = tokenIndex(json, kRoles);
    return found < 0 || found > 2 ? 3 : found;
}

// Unlike the other table readers this one lets the -1 for unknown text through to the row.
// AttendeeStatusToJson later turns it into "NEEDS-ACTION", as it does any code outside 0 to 4.
int32_t AttendeeStatusFromJson(const json11::Json& json) { return tokenIndex(json, kStatuses); }

// The codes are not consecutive, so there is no table. -4 means that no known frequency was given,
// and GetEventRecurrenceType tests for exactly this value to tell a rule that repeats from one
// that does not.
int32_t RecurrenceFreqFromJson(const json11::Json& json) {
    const std::string& text = json.string_value();
    if (equalsIgnoringCase(text, "DAILY")) return 0;
    if (equalsIgnoringCase(text, "WEEKLY")) return 1;
    if (equalsIgnoringCase(text, "MONTHLY")) return 2;
    if (equalsIgnoringCase(text, "YEARLY")) return 5;
    return -4;
}

// Unknown text becomes 0, Sunday, so the result is always a valid weekday for WeekdayCode.
int32_t WeekdayFromJson(const json11::Json& json) {
    const int found = tokenIndex(json, kWeekdays);
    return found < 0 ? 0 : found;
}

// A cancelled event stays cancelled when it is written back: an empty
// status would send it to the service as a live event again.
json11::Json EventStatusToJson(int32_t status) { return json11::Json(status == 2 ? "CANCELLED" : ""); }

// The range check comes before the cast to size_t, since a negative code would otherwise turn into
// a huge index.
json11::Json AttendeeRoleToJson(int32_t role) {
    return json11::Json(role >= 0 && role <= 3 ? kRoles[static_cast<size_t>(role)] : "NON-PARTICIPANT");
}

json11::Json AttendeeStatusToJson(int32_t status) {
    return json11::Json(status >= 0 && status <= 4 ? kStatuses[static_cast<size_t>(status)] : "NEEDS-ACTION");
}

// Every code without a case, -4 included, is written as "DAILY". CalendarEventToJson avoids this
// for rules that do not repeat by writing a rule only when its freq is not -4.
json11::Json RecurrenceFreqToJson(int32_t freq) {
    switch (freq) {
        case 1:
            return json11::Json("WEEKLY");
        case 2:
            return json11::Json("MONTHLY");
        case 5:
            return json11::Json("YEARLY");
        default:
            return json11::Json("DAILY");
    }
}

json11::Json WeekdayToJson(int32_t day) {
    return json11::Json(day >= 0 && day <= 6 ? kWeekdays[static_cast<size_t>(day)] : "SU");
}

// ---------------------------------------------------------------- lists

std::set<int32_t> IntSetFromJson(const json11::Json& json) {
    // The set sorts and removes duplicates, so [3, 1, 3] becomes {1, 3} and is written back as [1,
    // 3]. A value that is not an array gives an empty set, and an element that is not a number
    // counts as 0.
    std::set<int32_t> values;
    for (const auto& element : json.array_items()) values.insert(element.int_value());
    return values;
}

json11::Json IntSetToJson(const std::set<int32_t>& values) {
    json11::Json::array out;
    for (int32_t value : values) out.emplace_back(static_cast<int>(value));
    return out;
}

// Example: "2TU" is 2 * 8 + 2 = 18 and "-1FR" is -1 * 8 + 5 = -3. Out-of-range parts are replaced
// by 0 first, because a weekday of 8 or more would spill into the ordinal.
int32_t WeekdayCode(int32_t weekday, int32_t ordinal) {
    if (weekday < 0 || weekday > 6) weekday = 0;
    if (ordinal < -53 || ordinal > 53) ordinal = 0;
    return ordinal * 8 + weekday;
}

int32_t WeekdayOfCode(int32_t code) {
    // In C++ the remainder of a negative number is negative or zero, so 8 is added before the
    // second remainder: for -3 this is -3 + 8 = 5, Friday. A remainder of 7 is no weekday and
    // reads as 0.
    const int32_t weekday = ((code % 8) + 8) % 8;
    return weekday > 6 ? 0 : weekday;
}

// Taking the weekday off first makes the division exact for codes built by WeekdayCode: (18 - 2) /
// 8 = 2 and (-3 - 5) / 8 = -1. Dividing -3 directly would truncate to 0 and lose the ordinal.
int32_t OrdinalOfCode(int32_t code) { return (code - WeekdayOfCode(code)) / 8; }

std::set<int32_t> WeekdaySetFromJson(const json11::Json& json) {
    std::set<int32_t> values;
    for (const auto& element : json.array_items()) {
        const json11::Json& number = element["number"];
        // Stays 0, meaning every such weekday, when "number" is missing or is neither text nor a
        // number.
        long ordinal = 0;
        if (number.is_string()) {
            // strtol yields 0 for text that does not begin with a number and saturates on
            // overflow, so huge text ends outside the range tested below.
            ordinal = std::strtol(number.string_value().c_str(), nullptr, 10);
        } else if (number.is_number()) {
            const double value = number.number_value();
            // The range is tested on the double because converting one that does not fit into long
            // is undefined. NaN fails both comparisons and becomes 0.
            ordinal = value >= -53 && value <= 53 ? static_cast<long>(value) : 0;
        }
        // The ordinal is tested again while it is still a long: narrowed first, a text of
        // 4294967298 would turn into a plausible 2 where long has 64 bits.
        values.insert(WeekdayCode(WeekdayFromJson(element["weekday"]),
                                  ordinal >= -53 && ordinal <= 53 ? static_cast<int32_t>(ordinal) : 0));
    }
    return values;
}

json11::Json WeekdaySetToJson(const std::set<int32_t>& values) {
    json11::Json::array out;
    for (int32_t value : values) {
        json11::Json::object day{{"weekday", WeekdayToJson(WeekdayOfCode(value))}};
        // The ordinal is written as decimal text and left out when 0: code 18 becomes weekday "TU"
        // with number "2", code 2 only weekday "TU". WeekdaySetFromJson restores the same codes
        // from both.
        if (const int32_t ordinal = OrdinalOfCode(value); ordinal != 0) day["number"] = std::to_string(ordinal);
        out.emplace_back(std::move(day));
    }
    return out;
}

json11::Json ParseJsonText(const std::string& text, std::string& error) { return json11::Json::parse(text, error); }

// ---------------------------------------------------------------- values

void LocalTimeWithZoneFromJson(const json11::Json& json, const std::shared_ptr<MutableLocalTime>& time,
                               std::string& zone) {
    // Fields whose keys are absent keep the value they had in the row, but the zone is always
    // replaced, even by an empty string when neither "isUTC" nor "tzId" is given.
    if (!time) return;
    if (present(json["year"])) time->setYear(json["year"].int_value());
    if (present(json["month"])) time->setMonth(json["month"].int_value());
    if (present(json["day"])) time->setDay(json["day"].int_value());
    if (present(json["hour"])) time->setHour(json["hour"].int_value());
    if (present(json["minute"])) time->setMinute(json["minute"].int_value());
    if (present(json["second"])) time->setSecond(json["second"].int_value());
    // "isUTC" wins over "tzId", so a time marked as UTC gets the zone name "UTC" whatever "tzId"
    // says. The writer derives the flag from that same name.
    zone = json["isUTC"].bool_value() ? std::string("UTC") : json["tzId"].string_value();
}

json11::Json::object LocalTimeWithZoneToJson(const std::shared_ptr<LocalTime>& time, const std::string& zone) {
    json11::Json::object out;
    if (time) {
        out["year"] = time->year();
        out["month"] = time->month();
        out["day"] = time->day();
        out["hour"] = time->hour();
        out["minute"] = time->minute();
        out["second"] = time->second();
    }
    // The zone is written even without a time. The comparison is exact, so only the name "UTC"
    // sets the flag.
    out["tzId"] = zone;
    out["isUTC"] = zone == "UTC";
    return out;
}

void CalendarAttendeeFromJson(const json11::Json& json, const std::shared_ptr<MutableCalendarAttendee>& attendee) {
    if (!attendee) return;
    if (present(json["address"])) attendee->setEmail(json["address"].string_value());
    if (present(json["alias"])) attendee->setName(json["alias"].string_value());
    // Role and status are set even when their keys are missing, which gives 3 and -1. Address,
    // alias and rsvp are left as they are in that case.
    attendee->setRole(AttendeeRoleFromJson(json["role"]));
    attendee->setStatus(AttendeeStatusFromJson(json["status"]));
    if (present(json["rsvp"])) attendee->setRsvp(json["rsvp"].bool_value());
}

json11::Json::object CalendarAttendeeToJson(const std::shared_ptr<CalendarAttendee>& attendee) {
    if (!attendee) return {};
    return json11::Json::object{
        {"address", attendee->email()},
        {"alias", attendee->name()},
        {"role", AttendeeRoleToJson(attendee->role())},
        {"status", AttendeeStatusToJson(attendee->status())},
        {"rsvp", attendee->rsvp()},
    };
}

void CalendarRecurrenceFromJson(const json11::Json& json, const std::shared_ptr<MutableCalendarRecurrence>& rule) {
    if (!rule) return;
    // freq, until, weekStart and byDayListOfWeek are set on every call, so a missing key resets
    // them to -4, 0, 0 and an empty set. The remaining fields change only when their key is
    // present.
    rule->setFreq(RecurrenceFreqFromJson(json["freq"]));
    if (present(json["interval"])) rule->setInterval(json["interval"].int_value());
    if (present(json["count"])) rule->setCount(json["count"].int_value());
    // 0 stands for no end date, and CalendarRecurrenceToJson leaves "until" out for it. The
    // division drops milliseconds: 1704067200999 becomes 1704067200.
    rule->setUntil(present(json["until"]) ? json["until"].longLong_value() / kMillisPerSecond : 0);
    rule->setWeekStart(WeekdayFromJson(json["weekStart"]));
    if (present(json["byMonthListOfYear"])) rule->setByMonthListOfYear(IntSetFromJson(json["byMonthListOfYear"]));
    if (present(json["byWeekListOfYear"])) rule->setByWeekListOfYear(IntSetFromJson(json["byWeekListOfYear"]));
    if (present(json["byDayListOfYear"])) rule->setByDayListOfYear(IntSetFromJson(json["byDayListOfYear"]));
    if (present(json["byDayListOfMonth"])) rule->setByDayListOfMonth(IntSetFromJson(json["byDayListOfMonth"]));
    if (present(json["bySetPosList"])) rule->setBySetPosList(IntSetFromJson(json["bySetPosList"]));
    rule->setByDayListOfWeek(WeekdaySetFromJson(json["byDayListOfWeek"]));
}

// A missing rule gives an empty object. The set-valued keys are written even when empty, while
// interval and until depend on the conditions below.
json11::Json::object CalendarRecurrenceToJson(const std::shared_ptr<CalendarRecurrence>& rule) {
    if (!rule) return {};
    json11::Json::object out{
        {"freq", RecurrenceFreqToJson(rule->freq())},
        {"count", rule->count()},
        {"weekStart", WeekdayToJson(rule->weekStart())},
        {"byMonthListOfYear", IntSetToJson(rule->byMonthListOfYear())},
        {"byWeekListOfYear", IntSetToJson(rule->byWeekListOfYear())},
        {"byDayListOfYear", IntSetToJson(rule->byDayListOfYear())},
        {"byDayListOfMonth", IntSetToJson(rule->byDayListOfMonth())},
        {"bySetPosList", IntSetToJson(rule->bySetPosList())},
        {"byDayListOfWeek", WeekdaySetToJson(rule->byDayListOfWeek())},
    };
    // A rule read without an interval (every period) is written without one:
    // an interval of 0 is no valid rule (RFC 5545's INTERVAL is positive).
    if (rule->interval() > 0) out["interval"] = rule->interval();
    // A count's end is worked out locally and written beside the count; the
    // service keeps the count, so the two never travel together.
    if (rule->until() != 0 && rule->count() <= 0) out["until"] = static_cast<long long>(rule->until() * kMillisPerSecond);
    return out;
}

// ---------------------------------------------------------------- items

std::shared_ptr<JsonHolder> CalendarFromJson(const json11::Json& item, const std::shared_ptr<MutableCalendar>& calendar) {
    if (calendar) {
        if (present(item["itemId"])) calendar->setItemID(item["itemId"].string_value());
        if (present(item["method"])) calendar->setType(CalendarMethodFromJson(item["method"]));
        // The zone list is not interpreted but kept as its JSON text, which CalendarToJson parses
        // again.
        if (present(item["timeZoneList"])) calendar->setTimeZoneListDump(item["timeZoneList"].dump());
    }
    // The holder stores the address of item, so the caller must keep that JSON value alive while
    // it uses the holder. It is returned even when there is no calendar to fill.
    return std::make_shared<JsonHolder>(&item);
}

json11::Json::object CalendarToJson(const std::shared_ptr<Calendar>& calendar) {
    json11::Json::object out;
    if (!calendar) return out;
    out["itemId"] = calendar->itemID();
    if (!calendar->timeZoneListDump().empty()) {
        std::string error;
        // Text that does not parse leaves the key with JSON null; the error text is dropped.
        out["timeZoneList"] = ParseJsonText(calendar->timeZoneListDump(), error);
    }
    return out;
}

std::shared_ptr<JsonHolder> CalendarEventFromJson(const json11::Json& event,
                                                  std::shared_ptr<MutableCalendarEvent>& row) {
    // The holder is returned in every case, also without a row, and points at the caller's event
    // value.
    auto holder = std::make_shared<JsonHolder>(&event);
    if (!row) return holder;
    if (present(event["sequence"])) row->setSequence(event["sequence"].int_value());
    row->setEventClass(EventClassFromJson(event["eventClass"]));
    // The flag and both zones must be in the row before the start and end times are worked out,
    // because the all-day branch reads them back from it.
    if (present(event["allDayEvent"])) row->setIsAllDayEvent(event["allDayEvent"].bool_value());
    if (present(event["dtStart"])) {
        auto start = std::make_shared<MutableLocalTime>();
        std::string zone;
        LocalTimeWithZoneFromJson(event["dtStart"], start, zone);
        row->setDtStart(start);
        row->setStartTZID(zone);
    }
    if (present(event["dtEnd"])) {
        auto end = std::make_shared<MutableLocalTime>();
        std::string zone;
        LocalTimeWithZoneFromJson(event["dtEnd"], end, zone);
        row->setDtEnd(end);
        row->setEndTZID(zone);
    }
    // A missing time reads as 0, and unlike the optional fields the row's start and end are then
    // overwritten.
    const long long start = event["startTime"].longLong_value() / kMillisPerSecond;
    const long long end = event["endTime"].longLong_value() / kMillisPerSecond;
    if (row->isAllDayEvent()) {
        // The wire carries an all-day event as midnight UTC of its dates; the
        // row as midnight of the same dates in the event's own zones.
        row->setStartTime(midnightOfSameDate(start, "UTC", row->startTZID()));
        row->setEndTime(midnightOfSameDate(end, "UTC", row->endTZID()));
    } else {
        row->setStartTime(start);
        row->setEndTime(end);
    }
    if (present(event["subject"])) row->setSubject(event["subject"].string_value());
    if (present(event["body"])) row->setBody(event["body"].string_value());
    if (present(event["organizerName"])) row->setOrganizerName(event["organizerName"].string_value());
    if (present(event["organizerEmail"])) row->setOrganizerEmail(event["organizerEmail"].string_value());
    if (present(event["location"])) row->setLocation(event["location"].string_value());
    if (!event["alarmList"].array_items().empty()) {
        // Only the first alarm of the list is kept; an empty or missing list leaves the row's
        // alarm alone.
        row->setAlarm(event["alarmList"].array_items().front()["second"].longLong_value());
    }
    // The organizer's address has to be set by now, since the chair check compares against it.
    // Attendees and exception dates are collected from scratch, so a missing list empties the one
    // in the row.
    std::vector<std::shared_ptr<CalendarAttendee>> attendees;
    for (const auto& element : event["attendeeList"].array_items()) {
        auto attendee = attendeeFrom(element);
        // Only the organizer chairs: a chair of another address (bytes, case
        // included) is an ordinary participant.
        if (attendee->role() == 0 && attendee->email() != row->organizerEmail()) attendee->setRole(1);
        attendees.push_back(std::move(attendee));
    }
    row->setAttendeeList(std::move(attendees));
    std::vector<int64_t> exceptions;
    for (const auto& element : event["exceptionDateList"].array_items()) {
        exceptions.push_back(element["dateTime"].longLong_value() / kMillisPerSecond);
    }
    row->setExceptionDateList(std::move(exceptions));
    row->setEventStatus(EventStatusFromJson(event["status"]));
    if (present(event["recurRuleList"])) {
        for (const auto& element : event["recurRuleList"].array_items()) {
            auto rule = std::make_shared<MutableCalendarRecurrence>();
            CalendarRecurrenceFromJson(element, rule);
            // Needs the start and end set above: an event from 1704067200 to 1704070800 gives its
            // rule a duration of 3600.
            rule->setDurationInSecond(row->endTime() - row->startTime());
            // The row holds one rule, so with several in the list the last one stands.
            row->setRecurrenceRule(rule);
        }
    }
    // Comes after the rule list so that an exception wins: its rule replaces any repeating one and
    // carries the start of the replaced occurrence in seconds.
    if (present(event["recurId"])) {
        auto rule = std::make_shared<MutableCalendarRecurrence>();
        rule->setRecurIDForException(event["recurId"]["dateTime"].longLong_value() / kMillisPerSecond);
        row->setRecurrenceRule(rule);
    }
    return holder;
}

// The exception test comes first, so a rule with an occurrence id counts as an exception whatever
// its freq is. A missing event or rule is a single event.
int32_t GetEventRecurrenceType(const std::shared_ptr<CalendarEvent>& event) {
    const auto rule = event ? event->recurrenceRule() : nullptr;
    if (!rule) return kEventSingle;
    if (rule->recurIDForException() != 0) return kEventException;
    if (rule->freq() != -4) return kEventRecurring;
    return kEventSingle;
}

json11::Json::object CalendarEventToJson(const std::shared_ptr<CalendarEvent>& event) {
    json11::Json::object out;
    if (!event) return out;
    out["allDayEvent"] = event->isAllDayEvent();
    if (event->isAllDayEvent()) {
        // Turns the local midnight of the row back into midnight UTC of the same date. With a zone
        // nine hours ahead of UTC, 1704034800 becomes 1704067200 and goes out as 1704067200000.
        out["startTime"] = midnightOfSameDate(event->startTime(), event->startTZID(), "UTC") * kMillisPerSecond;
        out["endTime"] = midnightOfSameDate(event->endTime(), event->endTZID(), "UTC") * kMillisPerSecond;
    } else {
        out["startTime"] = static_cast<long long>(event->startTime() * kMillisPerSecond);
        out["endTime"] = static_cast<long long>(event->endTime() * kMillisPerSecond);
    }
    // The local times are left out when the row has none, while start and end above are always
    // written.
    if (event->dtStart()) out["dtStart"] = LocalTimeWithZoneToJson(event->dtStart(), event->startTZID());
    if (event->dtEnd()) out["dtEnd"] = LocalTimeWithZoneToJson(event->dtEnd(), event->endTZID());
    out["subject"] = event->subject();
    out["body"] = event->body();
    out["organizerName"] = event->organizerName();
    out["organizerEmail"] = event->organizerEmail();
    out["location"] = event->location();
    // Tests whether an alarm is set, not its value, so an alarm of 0 seconds is still sent.
    if (event->alarm()) {
        out["alarmList"] = json11::Json::array{json11::Json::object{{"second", static_cast<long long>(*event->alarm())}}};
    }
    json11::Json::array attendees;
    for (const auto& attendee : event->attendeeList()) {
        // An entry the table read back as null (an attendee whose every value
        // was at its default) carries nothing to send.
        if (attendee) attendees.emplace_back(CalendarAttendeeToJson(attendee));
    }
    // Written even when empty, unlike the exception dates below, which are left out when there are
    // none.
    out["attendeeList"] = std::move(attendees);
    if (!event->exceptionDateList().empty()) {
        json11::Json::array dates;
        for (int64_t date : event->exceptionDateList()) {
            dates.emplace_back(json11::Json::object{{"dateTime", static_cast<long long>(date * kMillisPerSecond)}});
        }
        out["exceptionDateList"] = std::move(dates);
    }
    out["status"] = EventStatusToJson(event->eventStatus());
    // At most one of "recurRuleList" and "recurId" is written. Both named cases imply that the
    // rule exists, so it is used without another null check.
    switch (GetEventRecurrenceType(event)) {
        case kEventRecurring:
            out["recurRuleList"] = json11::Json::array{CalendarRecurrenceToJson(event->recurrenceRule())};
            break;
        case kEventException:
            out["recurId"] = json11::Json::object{
                {"dateTime", static_cast<long long>(event->recurrenceRule()->recurIDForException() * kMillisPerSecond)}};
            break;
        default:
            break;
    }
    out["sequence"] = event->sequence();
    return out;
}

// The keys for the attachment's own id and for its owning item appear only when those ids are not
// empty; the others are always written.
json11::Json::object CalendarAttachmentToJson(const std::shared_ptr<Attachment>& attachment) {
    json11::Json::object out;
    if (!attachment) return out;
    out["height"] = attachment->height();
    out["width"] = attachment->width();
    out["localID"] = attachment->localID();
    out["name"] = attachment->fileNameInServer();
    out["size"] = static_cast<long long>(attachment->byteLength());
    out["tempLocation"] = attachment->tempLocationAtServer();
    out["contentId"] = attachment->contentID();
    if (!attachment->attachmentID().empty()) out["id"] = attachment->attachmentID();
    if (!attachment->itemId().empty()) {
        // "objectId" and "objectType" go together: the type tells what kind of item the id belongs
        // to.
        out["objectId"] = attachment->itemId();
        out["objectType"] = "mail";
    }
    return out;
}

}  // namespace wan
