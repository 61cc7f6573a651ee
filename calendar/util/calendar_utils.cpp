/*
 * Answers small questions about events and calendars, and turns a zone's rule text into the JSON
 * zone list of an item. The zone list is built by a cursor that the helper functions share by
 * reference: each reads one piece of the text and leaves the cursor on the next, so they must run
 * in the order of the text. A helper that returns false ends the parse, and the list then carries
 * the zone id alone. Nothing is kept between calls.
 */
#include "calendar/util/calendar_utils.h"

#include <cstdlib>

#include "calendar.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "local_time.h"
#include "src/calendar_min/codec/calendar_codec.h"

namespace wan {

namespace calendar_utils_detail {

// The date library writes its zone rules POSIX-like, but with offsets east
// of UTC positive ("CET+01CEST+01,M3.5.0/02:00,M10.5.0/03:00"), the
// daylight offset being the shift added to standard time.
bool ReadPosixOffset(const char*& p, long long& ms) {
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    if (*p < '0' || *p > '9') return false;
    // The digit check above makes sure strtol consumes something here; it moves the caller's
    // cursor itself, through the cast.
    long long seconds = std::strtol(p, const_cast<char**>(&p), 10) * 3600;
    if (*p == ':') {
        ++p;
        seconds += std::strtol(p, const_cast<char**>(&p), 10) * 60;
        if (*p == ':') {
            ++p;
            seconds += std::strtol(p, const_cast<char**>(&p), 10);
        }
    }
    // The sign goes on last, so that minutes and seconds follow the hours: "-03:30" gives -(10800
    // + 1800) * 1000 = -12600000.
    ms = sign * seconds * 1000;
    return true;
}

void SkipName(const char*& p) {
    // A bracketed name may hold signs and digits, as in "<+03>+03", so it is skipped whole;
    // otherwise its "+03" would be read as the offset.
    if (*p == '<') {
        while (*p && *p != '>') ++p;
        if (*p) ++p;
        return;
    }
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) ++p;
}

// "Mm.w.d[/time]": the month, week (5 the last) and weekday of a change,
// as the yearly rule of an observance. The service reads the day from
// "javaWeekday" (1 Sunday to 7 Saturday); "weekday" names the same day, for
// this client's own zone reader and any other that reads the text. The time
// of the change is read past but not sent: every observance starts at
// 1970-01-01 00:00:00.
bool ReadChange(const char*& p, json11::Json::object& rule) {
    static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    if (*p != 'M') return false;
    ++p;
    const int month = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
    if (*p++ != '.') return false;
    const int week = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
    if (*p++ != '.') return false;
    const int day = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
    // Also keeps the index into kDays within its seven entries. The rule is still untouched at
    // this point, as it is on every failed return.
    if (month < 1 || month > 12 || week < 1 || week > 5 || day < 0 || day > 6) return false;
    if (*p == '/') {
        ++p;
        long long at = 0;
        // Reading the time leaves the cursor on the ',' before the next change, which the caller
        // checks for.
        if (!ReadPosixOffset(p, at)) return false;
    }
    // "M10.5.0" becomes month 10, number "-1" (the last one), javaWeekday 1 and weekday "SU".
    rule = json11::Json::object{
        {"count", 0},
        {"freq", "YEARLY"},
        {"daily", false},
        {"weekly", false},
        {"monthly", false},
        {"yearly", true},
        {"weekStart", "MO"},
        {"interval", 1},
        {"byMonthListOfYear", json11::Json::array{month}},
        {"byDayListOfWeek", json11::Json::array{json11::Json::object{
                                {"javaWeekday", day + 1},
                                {"weekday", kDays[day]},
                                {"number", week == 5 ? std::string("-1") : std::to_string(week)}}}},
    };
    return true;
}

json11::Json::object ObservanceStart() {
    return json11::Json::object{{"year", 1970}, {"month", 1}, {"day", 1}, {"hour", 0}, {"minute", 0}, {"second", 0}};
}

}  // namespace calendar_utils_detail

namespace CalendarUtils {

zorvel::DateTime EventEndTime(const std::shared_ptr<CalendarEvent>& event) {
    if (!event) return zorvel::DateTime();
    const std::string zone = event->startTZID();
    // An event marked recurring but without a rule object is treated as a single one, which also
    // keeps the until() call below off a null rule.
    if (GetEventRecurrenceType(event) != kEventRecurring || !event->recurrenceRule()) {
        return zorvel::DateTime(event->endTime(), zone);
    }
    const int64_t until = event->recurrenceRule()->until();
    return until > 0 ? zorvel::DateTime(until, zone) : zorvel::DateTime::future(zone);
}

bool IsCrossDay(const std::shared_ptr<CalendarEvent>& event) { return event && IsEventCrossingDays(*event); }

std::string MethodText(int32_t type) {
    switch (type) {
        case 0: return "PUBLISH";
        case 2: return "REPLY";
        case 3: return "CANCEL";
        default: return "REQUEST";
    }
}

// No calendar counts as type 1, which gives "REQUEST".
std::string MethodText(const std::shared_ptr<Calendar>& calendar) { return MethodText(calendar ? calendar->type() : 1); }

std::string EventLogText(const std::shared_ptr<CalendarEvent>& event) {
    return event ? DescribeEventForLog(*event) : std::string();
}

std::shared_ptr<MutableLocalTime> MakeLocalTime(int64_t seconds, const std::string& zone) {
    const zorvel::DateTime time(seconds, zone);
    auto local = std::make_shared<MutableLocalTime>();
    local->setYear(time.year());
    local->setMonth(time.month());
    local->setDay(time.day());
    local->setHour(time.hour());
    local->setMinute(time.minute());
    local->setSecond(time.second());
    return local;
}

json11::Json::object TimeZoneListJson(const std::string& zone, const std::string& posixRule) {
    namespace cd = calendar_utils_detail;
    json11::Json::object list{{"tzId", zone}};
    const char* p = posixRule.c_str();
    cd::SkipName(p);
    long long standard = 0;
    if (!cd::ReadPosixOffset(p, standard)) return list;
    // A zone without daylight time gets one observance with equal offsets and no yearly rule.
    if (*p == '\0') {
        list["standardcList"] = json11::Json::array{json11::Json::object{
            {"dtStart", cd::ObservanceStart()}, {"tzoffsetFrom", standard}, {"tzoffsetTo", standard}}};
        return list;
    }
    cd::SkipName(p);
    // The shift when the text gives none: "EST-05EDT,M3.2.0,M11.1.0" has standard -18000000 and
    // daylight -14400000.
    long long shift = 3600 * 1000;
    if (*p != ',' && !cd::ReadPosixOffset(p, shift)) return list;
    const long long daylight = standard + shift;
    json11::Json::object toDaylight, toStandard;
    // The order of these tests matters, since each moves the cursor for the next. The first change
    // in the text is the one into daylight time, whatever its month. Both must parse before either
    // is added, so a half-read rule never gives a list with one observance.
    if (*p++ != ',' || !cd::ReadChange(p, toDaylight) || *p++ != ',' || !cd::ReadChange(p, toStandard)) return list;
    // The two observances mirror each other: the offset one changes from is the offset the other
    // changes to.
    list["daylightcList"] = json11::Json::array{json11::Json::object{{"dtStart", cd::ObservanceStart()},
                                                                     {"tzoffsetFrom", standard},
                                                                     {"tzoffsetTo", daylight},
                                                                     {"recurRuleList", json11::Json::array{toDaylight}}}};
    list["standardcList"] = json11::Json::array{json11::Json::object{{"dtStart", cd::ObservanceStart()},
                                                                     {"tzoffsetFrom", daylight},
                                                                     {"tzoffsetTo", standard},
                                                                     {"recurRuleList", json11::Json::array{toStandard}}}};
    return list;
}

}  // namespace CalendarUtils

}  // namespace wan
