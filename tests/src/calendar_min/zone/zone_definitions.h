// Zone definitions as calendar items carry them, for the provider tests.
#pragma once

#include <optional>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace calendartest {

// Builds the JSON text of a zone definition from plain values. A ZoneRuleSpec names the weekday
// and month of a change, zoneComponent joins it to an offset in milliseconds, and zoneDefinition
// wraps one or two such parts under an id. Values are written unchecked, so tests can also produce
// definitions that the conversion must refuse.
struct ZoneRuleSpec {
    std::optional<std::string> number;
    std::string weekday;
    int month;
};

inline json11::Json zoneComponent(long long offsetMs, const std::optional<ZoneRuleSpec>& rule) {
    json11::Json::object component{{"tzoffsetTo", offsetMs}};
    if (rule) {
        json11::Json::object day{{"weekday", rule->weekday}};
        // An unset number leaves the key out instead of writing null.
        if (rule->number) day["number"] = *rule->number;
        component["recurRuleList"] = json11::Json::array{json11::Json::object{
            {"byMonthListOfYear", json11::Json::array{rule->month}},
            {"byDayListOfWeek", json11::Json::array{day}},
        }};
    }
    return component;
}

// One definition; without a daylight part when `daylightOffsetMs` is unset.
inline std::string zoneDefinition(const std::string& tzid, long long standardOffsetMs,
                                  const std::optional<ZoneRuleSpec>& standardRule,
                                  std::optional<long long> daylightOffsetMs = std::nullopt,
                                  const std::optional<ZoneRuleSpec>& daylightRule = std::nullopt) {
    json11::Json::object zone{{"tzId", tzid},
                              {"standardcList", json11::Json::array{zoneComponent(standardOffsetMs, standardRule)}}};
    // The offset alone decides: a daylight rule passed without an offset is ignored.
    if (daylightOffsetMs) zone["daylightcList"] = json11::Json::array{zoneComponent(*daylightOffsetMs, daylightRule)};
    return json11::Json(zone).dump();
}

}  // namespace calendartest
