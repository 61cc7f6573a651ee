// The calendar utilities: zone lists from rule texts, event ends, midnight
// crossing, method words and event log text.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calendar/util/calendar_utils.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "src/calendar_min/zone/calendar_time_zone_info_provider.h"

namespace {

using json11::Json;

Json localTime(int year, int month, int day, int hour, int minute, int second) {
    // json11 keeps object members in a sorted map, so the order the keys are written in has no
    // effect when the expected and actual values are compared.
    return Json::object{{"year", year}, {"month", month}, {"day", day},
                        {"hour", hour}, {"minute", minute}, {"second", second}};
}

// The yearly rule the service reads for one change: "javaWeekday" carries
// the day, "weekday" names it.
Json yearlyRule(int month, const std::string& number, int javaWeekday, const std::string& weekday) {
    // "number" is text while "javaWeekday" and the month are numbers. json11 treats a string and a
    // number as different values, so changing either type would make the comparison fail.
    return Json::object{{"count", 0},
                        {"freq", "YEARLY"},
                        {"daily", false},
                        {"weekly", false},
                        {"monthly", false},
                        {"yearly", true},
                        {"weekStart", "MO"},
                        {"interval", 1},
                        {"byMonthListOfYear", Json::array{month}},
                        {"byDayListOfWeek", Json::array{Json::object{{"javaWeekday", javaWeekday},
                                                                     {"number", number},
                                                                     {"weekday", weekday}}}}};
}

// Offsets are in milliseconds, and dtStart is a fixed midnight on 1 January 1970 for each entry.
Json observance(long long from, long long to, const Json& rule = Json()) {
    Json::object out{{"tzoffsetFrom", from}, {"tzoffsetTo", to}, {"dtStart", localTime(1970, 1, 1, 0, 0, 0)}};
    // Without a rule the key is left out altogether. A null or empty "recurRuleList" would not
    // equal an object that lacks the key.
    if (!rule.is_null()) out["recurRuleList"] = Json::array{rule};
    return out;
}

TEST(CalendarUtils, ZoneListsFromRuleTexts) {
    constexpr long long kHour = 3600000;
    const struct {
        const char* zone;
        const char* rule;
        // The daylight part of a rule text is added to the standard offset: "EST-05EDT+01" gives
        // -5 and then -4 hours. "M3.2.0" is month 3, week 2, day 0. Days in the text count from
        // Sunday as 0 and javaWeekday from Sunday as 1, so day 0 becomes 1 and day 5 becomes 6.
        Json list;
    } cases[] = {
        {"Asia/Shanghai", "CST+08",
         Json::object{{"tzId", "Asia/Shanghai"}, {"standardcList", Json::array{observance(8 * kHour, 8 * kHour)}}}},
        {"Asia/Kolkata", "IST+05:30",
         Json::object{{"tzId", "Asia/Kolkata"},
                      {"standardcList", Json::array{observance(11 * kHour / 2, 11 * kHour / 2)}}}},
        {"America/New_York", "EST-05EDT+01,M3.2.0/02:00,M11.1.0/02:00",
         Json::object{{"tzId", "America/New_York"},
                      {"daylightcList", Json::array{observance(-5 * kHour, -4 * kHour, yearlyRule(3, "2", 1, "SU"))}},
                      {"standardcList", Json::array{observance(-4 * kHour, -5 * kHour, yearlyRule(11, "1", 1, "SU"))}}}},
        // Week 5 is the last week; a change on a Friday is a Friday.
        {"Asia/Jerusalem", "IST+02IDT+01,M3.5.5/02:00,M10.5.0/02:00",
         Json::object{{"tzId", "Asia/Jerusalem"},
                      {"daylightcList", Json::array{observance(2 * kHour, 3 * kHour, yearlyRule(3, "-1", 6, "FR"))}},
                      {"standardcList", Json::array{observance(3 * kHour, 2 * kHour, yearlyRule(10, "-1", 1, "SU"))}}}},
    };
    for (const auto& c : cases) {
        const Json list(wan::CalendarUtils::TimeZoneListJson(c.zone, c.rule));
        EXPECT_EQ(list, c.list) << c.rule << "\n" << list.dump() << "\n" << c.list.dump();
    }

    // This client's own zone reader reads the list back as the same rule.
    const std::string row = wan::TimeZoneSpecFromJson(
        Json(wan::CalendarUtils::TimeZoneListJson("Asia/Jerusalem", "IST+02IDT+01,M3.5.5/02:00,M10.5.0/02:00"))
            .dump());
    // The order inside the quoted text is week, day, month, and the day is back to counting from
    // 0: javaWeekday 6 reads as 5. The second offset is the hour added in summer, not the total of
    // three.
    EXPECT_NE(row.find("\"+02:00:00\",\"+01:00:00\",\"-1;5;3\""), std::string::npos) << row;
    EXPECT_NE(row.find("\"-1;0;10\""), std::string::npos) << row;
}

TEST(CalendarUtils, EventEndsCrossingAndWords) {
    auto single = std::make_shared<wan::MutableCalendarEvent>();
    single->setStartTZID("UTC");
    single->setStartTime(1000);
    single->setEndTime(4600);
    EXPECT_EQ(wan::CalendarUtils::EventEndTime(single).secSince1970(), 4600);

    auto series = std::make_shared<wan::MutableCalendarEvent>();
    series->setStartTZID("Europe/Berlin");
    auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
    rule->setFreq(0);
    // The series gets no end time of its own; its length comes from the rule's duration.
    rule->setDurationInSecond(3600);
    series->setRecurrenceRule(rule);
    // The value is the largest signed 32-bit number of seconds.
    EXPECT_EQ(wan::CalendarUtils::EventEndTime(series).secSince1970(), 2147483647LL) << "no until: the far future";

    // 23:00 Berlin plus an hour ends at midnight; one second more crosses it.
    series->setStartTime(zorvel::DateTime(2025, 1, 10, 23, 0, 0, "Europe/Berlin").secSince1970());
    // The start is 22:00 UTC, so an hour and a second later it is still the same day in UTC. The
    // second check below holds only if days are counted in local time, not in UTC.
    EXPECT_FALSE(wan::CalendarUtils::IsCrossDay(series));
    rule->setDurationInSecond(3601);
    // The rule is set again after the change, so the check does not depend on whether the event
    // shares the rule object or keeps its own copy.
    series->setRecurrenceRule(rule);
    EXPECT_TRUE(wan::CalendarUtils::IsCrossDay(series));

    // 7 and -1 stand for values outside the known range, above and below; both fall back to
    // "REQUEST".
    for (const auto& [type, word] : std::vector<std::pair<int32_t, std::string>>{
             {0, "PUBLISH"}, {1, "REQUEST"}, {2, "REPLY"}, {3, "CANCEL"}, {7, "REQUEST"}, {-1, "REQUEST"}}) {
        EXPECT_EQ(wan::CalendarUtils::MethodText(type), word) << type;
    }
    EXPECT_EQ(wan::CalendarUtils::EventLogText(nullptr), "");
    single->setSubject("Salary review");
    EXPECT_EQ(wan::CalendarUtils::EventLogText(single).find("Salary review"), std::string::npos)
        << "the subject is masked";
}

}  // namespace
