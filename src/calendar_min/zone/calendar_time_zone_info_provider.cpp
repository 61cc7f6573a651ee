#include "src/calendar_min/zone/calendar_time_zone_info_provider.h"

#include <cstdio>
#include <cstdlib>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/calendar_min/codec/calendar_codec.h"

namespace wan {

namespace {

// The time of day of every change; the definitions do not carry one.
constexpr const char* kChangeTime = "+02:00:00";

struct ZoneRule {
    int week = 0;
    int weekday = 0;
    int month = 0;
};

// The first rule of a component's "recurRuleList".
bool TimeZoneRuleFromJson(const json11::Json& component, ZoneRule& rule) {
    const auto& rules = component["recurRuleList"].array_items();
    if (rules.empty()) return false;
    const json11::Json& first = rules.front();
    const auto& days = first["byDayListOfWeek"].array_items();
    const auto& months = first["byMonthListOfYear"].array_items();
    if (days.empty() || months.empty()) return false;
    rule.month = months.front().int_value();
    const json11::Json& day = days.front();
    if (day["number"].is_null() || day["weekday"].is_null()) return false;
    // Only a decimal text is a week number (leading blanks and a sign
    // allowed, anything after the digits ignored).
    if (!day["number"].is_string()) return false;
    rule.week = static_cast<int>(std::strtol(day["number"].string_value().c_str(), nullptr, 10));
    rule.weekday = WeekdayFromJson(day["weekday"]);
    return true;
}

std::string ruleField(const ZoneRule& rule) {
    return std::to_string(rule.week) + ";" + std::to_string(rule.weekday) + ";" + std::to_string(rule.month);
}

// A field the row format cannot hold as written.
bool unsafeInRow(const std::string& text) {
    for (unsigned char c : text) {
        if (c == '"' || c == ',' || c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The widest offset from UTC any zone has had is under 16 hours; a day
// either way bounds what a zone row may say.
constexpr long long kMaxZoneOffset = 24LL * 3600000;

// The zone's offset in milliseconds, when it is a whole number in range. A
// missing or non-numeric offset gives no row: read as 0 it would make the
// zone UTC and move its events by hours without a word, where without a
// row the date library resolves the id as it resolves any unknown one.
bool ZoneOffsetOf(const json11::Json& component, long long& offset) {
    const json11::Json& value = component["tzoffsetTo"];
    if (!value.is_number()) return false;
    const double asDouble = value.number_value();
    if (!(asDouble >= -static_cast<double>(kMaxZoneOffset) && asDouble <= static_cast<double>(kMaxZoneOffset))) {
        return false;
    }
    offset = value.longLong_value();
    return offset >= -kMaxZoneOffset && offset <= kMaxZoneOffset;
}

}  // namespace

std::string WriteZoneOffset(long long milliseconds) {
    // In unsigned arithmetic, so that even the smallest value has a magnitude.
    const unsigned long long magnitude =
        milliseconds < 0 ? 0ULL - static_cast<unsigned long long>(milliseconds) : static_cast<unsigned long long>(milliseconds);
    char text[48];
    std::snprintf(text, sizeof text, "%c%02llu:%02llu:%02llu", milliseconds < 0 ? '-' : '+', magnitude / 3600000,
                  (magnitude / 60000) % 60, (magnitude / 1000) % 60);
    return text;
}

std::string TimeZoneSpecFromJson(const std::string& definition) {
    std::string error;
    const json11::Json zone = json11::Json::parse(definition, error);
    if (!zone.is_object()) return {};
    const std::string tzid = zone["tzId"].string_value();
    if (unsafeInRow(tzid)) return {};
    const json11::Json& daylights = zone["daylightcList"];
    const json11::Json& standards = zone["standardcList"];

    const json11::Json* daylight = nullptr;
    for (const auto& component : daylights.array_items()) {
        if (component.is_object() && !component["recurRuleList"].is_null()) {
            daylight = &component;
            break;
        }
    }
    const auto& standardList = standards.array_items();
    if (standardList.empty() || standardList.front().is_null()) return {};
    const json11::Json& standard = standardList.front();
    if (!daylights.array_items().empty() && !daylight) return {};

    ZoneRule start;
    long long daylightOffset = 0;
    if (daylight) {
        if (!TimeZoneRuleFromJson(*daylight, start)) return {};
        if (!ZoneOffsetOf(*daylight, daylightOffset)) return {};
    }
    ZoneRule end;
    if (!TimeZoneRuleFromJson(standard, end)) return {};
    long long standardOffset = 0;
    if (!ZoneOffsetOf(standard, standardOffset)) return {};

    std::string row = quoted(tzid) + "," + quoted(tzid) + "," + quoted(tzid) + ",";
    if (daylight) {
        if (start.month == 0) start = {2, 0, 3};
        if (end.month == 0) end = {1, 0, 11};
        row += quoted(tzid) + "," + quoted(tzid) + "," + quoted(WriteZoneOffset(standardOffset)) + "," +
               quoted(WriteZoneOffset(daylightOffset - standardOffset)) + "," + quoted(ruleField(start)) + "," +
               quoted(kChangeTime) + "," + quoted(ruleField(end)) + "," + quoted(kChangeTime);
    } else {
        row += quoted("") + "," + quoted("") + "," + quoted(WriteZoneOffset(standardOffset)) + "," +
               quoted(WriteZoneOffset(0)) + "," + quoted("") + "," + quoted("") + "," + quoted("") + "," +
               quoted(WriteZoneOffset(0));
    }
    return row + "\n";
}

CalendarTimeZoneInfoProvider::CalendarTimeZoneInfoProvider() { zorvel::registerTimeZoneInfoProvider(this); }

CalendarTimeZoneInfoProvider::~CalendarTimeZoneInfoProvider() { zorvel::unregisterTimeZoneInfoProvider(this); }

void CalendarTimeZoneInfoProvider::addTimeZoneInfo(const std::string& tzid, const std::string& definition) {
    std::lock_guard<std::mutex> lock(mutex_);
    definitions_.emplace(tzid, definition);
}

std::string CalendarTimeZoneInfoProvider::timeZoneInfo(const std::string& tzid) {
    std::string definition;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = definitions_.find(tzid);
        if (found == definitions_.end()) return {};
        definition = found->second;
    }
    if (definition.empty()) return {};
    return TimeZoneSpecFromJson(definition);
}

}  // namespace wan
