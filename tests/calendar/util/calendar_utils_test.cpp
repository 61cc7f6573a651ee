// The calendar utilities: zone lists from rule texts, event ends, midnight
// crossing, method words and event log text.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calendar/util/calendar_utils.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"

namespace {

using json11::Json;

TEST(CalendarUtils, ZoneListsFromRuleTexts) {
    const Json china(wan::CalendarUtils::TimeZoneListJson("Asia/Shanghai", "CST+08"));
    EXPECT_EQ(china["tzId"].string_value(), "Asia/Shanghai");
    ASSERT_EQ(china["standardcList"].array_items().size(), 1u);
    EXPECT_EQ(china["standardcList"][0]["tzoffsetFrom"].number_value(), 28800000);
    EXPECT_EQ(china["standardcList"][0]["tzoffsetTo"].number_value(), 28800000);
    EXPECT_EQ(china["standardcList"][0]["dtStart"]["year"].int_value(), 1970);
    EXPECT_TRUE(china["daylightcList"].is_null());

    const Json india(wan::CalendarUtils::TimeZoneListJson("Asia/Kolkata", "IST+05:30"));
    EXPECT_EQ(india["standardcList"][0]["tzoffsetTo"].number_value(), 19800000);

    const Json york(
        wan::CalendarUtils::TimeZoneListJson("America/New_York", "EST-05EDT+01,M3.2.0/02:00,M11.1.0/02:00"));
    const Json daylight = york["daylightcList"][0];
    EXPECT_EQ(daylight["tzoffsetFrom"].number_value(), -18000000);
    EXPECT_EQ(daylight["tzoffsetTo"].number_value(), -14400000);
    EXPECT_EQ(daylight["recurRuleList"][0]["byMonthListOfYear"][0].int_value(), 3);
    EXPECT_EQ(daylight["recurRuleList"][0]["byDayListOfWeek"][0]["number"].string_value(), "2");
    const Json standard = york["standardcList"][0];
    EXPECT_EQ(standard["tzoffsetFrom"].number_value(), -14400000);
    EXPECT_EQ(standard["tzoffsetTo"].number_value(), -18000000);
    EXPECT_EQ(standard["recurRuleList"][0]["byMonthListOfYear"][0].int_value(), 11);

    const Json berlin(wan::CalendarUtils::TimeZoneListJson("Europe/Berlin", "CET+01CEST+01,M3.5.0/02:00,M10.5.0/03:00"));
    EXPECT_EQ(berlin["standardcList"][0]["recurRuleList"][0]["byDayListOfWeek"][0]["number"].string_value(), "-1")
        << "week 5 is the last week";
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
    rule->setDurationInSecond(3600);
    series->setRecurrenceRule(rule);
    EXPECT_EQ(wan::CalendarUtils::EventEndTime(series).secSince1970(), 2147483647LL) << "no until: the far future";

    // 23:00 Berlin plus an hour ends at midnight; one second more crosses it.
    series->setStartTime(zorvel::DateTime(2025, 1, 10, 23, 0, 0, "Europe/Berlin").secSince1970());
    EXPECT_FALSE(wan::CalendarUtils::IsCrossDay(series));
    rule->setDurationInSecond(3601);
    series->setRecurrenceRule(rule);
    EXPECT_TRUE(wan::CalendarUtils::IsCrossDay(series));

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
