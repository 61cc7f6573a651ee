// Repeating events read from the service's JSON, written back and read
// again: the occurrences their rules give (weekday ordinals, set positions,
// intervals, COUNT and UNTIL), the status that must survive a write, and the
// end of a series limited by COUNT.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account.h"
#include "calendar.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "local_time.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/calendar_min/item/recurrence_occurrences.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace {

using json11::Json;

// An account with nothing but an email and an empty weak root pointer is enough to build the
// CalendarEventItem of the expiry test.
std::shared_ptr<wan::User> RecurrenceTestUser() {
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail("me@example.com");
    return std::make_shared<wan::User>(account, wan::SDKContext::sharedInstance(), std::weak_ptr<wan::SDKRoot>());
}

// An event of the service starting at 09:00 UTC on `date` (YYYY-MM-DD),
// an hour long, with the rule's members.
Json RecurringEventJson(const std::string& date, const Json::object& rule, const std::string& status = "") {
    // The fixed offsets need zero-padded fields: 2025-01-03 gives 2025, 1 and 3, while 2025-1-3
    // would be cut in the wrong places.
    const int year = std::stoi(date.substr(0, 4));
    const int month = std::stoi(date.substr(5, 2));
    const int day = std::stoi(date.substr(8, 2));
    Json::object local{{"year", year}, {"month", month}, {"day", day}, {"hour", 9}, {"minute", 0},
                       {"second", 0},  {"tzId", "UTC"}, {"isUTC", true}};
    Json::object end = local;
    // Hour 10 and the 3600000 ms added to startTime below state the same end twice, so a change of
    // the event's length must touch both.
    end["hour"] = 10;
    // Seconds of that day at 09:00 UTC, by the date library.
    zorvel::DateTime start(year, month, day, 9, 0, 0, "UTC");
    // Widened before the multiplication, since milliseconds do not fit 32 bits: 2025-01-03 09:00
    // UTC is 1735894800 s and becomes 1735894800000, the same value the UNTIL case below uses.
    const long long ms = static_cast<long long>(start.secSince1970()) * 1000;
    Json::object event{{"dtStart", local}, {"dtEnd", end}, {"startTime", ms}, {"endTime", ms + 3600000},
                       {"recurRuleList", Json::array{rule}}};
    // The key is left out when no status is asked for, so the rule cases also read an event that
    // has none.
    if (!status.empty()) event["status"] = status;
    return event;
}

// The event read, written back and read again: what survives a write.
std::shared_ptr<wan::MutableCalendarEvent> ThroughCodecTwice(const Json& json, std::string* written = nullptr) {
    auto first = std::make_shared<wan::MutableCalendarEvent>();
    wan::CalendarEventFromJson(json, first);
    // The second read takes this Json value itself; the text dumped below serves searches and
    // failure messages and is not parsed again.
    const Json again = Json(wan::CalendarEventToJson(first));
    if (written) *written = again.dump();
    auto second = std::make_shared<wan::MutableCalendarEvent>();
    wan::CalendarEventFromJson(again, second);
    return second;
}

// Dereferences the rule, so a caller must first check that the event has one. The limit bounds the
// list for a rule with neither COUNT nor UNTIL, which would otherwise have no last date.
std::vector<std::string> OccurrenceDates(const wan::CalendarEvent& event, size_t limit = 100) {
    std::vector<std::string> out;
    for (const auto& o : wan::RecurrenceOccurrences(*event.recurrenceRule(), wan::OccurrenceStartOf(event), limit)) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", o.year, o.month, o.day);
        out.push_back(text);
    }
    return out;
}

// The ordinal is a string here, "2" for the second and "-1" for the last; the case with a numeric
// ordinal builds its object by hand. Without a number the key is absent, which means each such
// weekday.
Json::object RuleDay(const char* weekday, const char* number = nullptr) {
    Json::object day{{"weekday", weekday}};
    if (number) day["number"] = number;
    return day;
}

TEST(RecurrenceOccurrences, RulesGiveTheirDatesThroughTheCodecAndBack) {
    struct Case {
        const char* what;
        const char* start;
        Json::object rule;
        std::vector<std::string> dates;
    };
    // 2025-01-01 is a Wednesday, so in several cases the start does not match the rule and must
    // not use up COUNT: the second Tuesdays begin on 14 January and are still four. Every other
    // week, Monday 30 December lies before the start, the week of 6 January is skipped, and 13
    // January follows. For the 31st, February and April are passed over without being counted.
    const std::vector<Case> cases = {
        {"the second Tuesday of each month", "2025-01-01",
         {{"freq", "MONTHLY"}, {"count", 4}, {"byDayListOfWeek", Json::array{RuleDay("TU", "2")}}},
         {"2025-01-14", "2025-02-11", "2025-03-11", "2025-04-08"}},
        {"the last Friday of each month", "2025-01-01",
         {{"freq", "MONTHLY"}, {"count", 4}, {"byDayListOfWeek", Json::array{RuleDay("FR", "-1")}}},
         {"2025-01-31", "2025-02-28", "2025-03-28", "2025-04-25"}},
        {"the fourth Thursday of November", "2025-01-01",
         {{"freq", "YEARLY"},
          {"count", 3},
          {"byMonthListOfYear", Json::array{11}},
          {"byDayListOfWeek", Json::array{RuleDay("TH", "4")}}},
         {"2025-11-27", "2026-11-26", "2027-11-25"}},
        {"an ordinal as a number", "2025-01-01",
         {{"freq", "MONTHLY"}, {"count", 2}, {"byDayListOfWeek", Json::array{Json::object{{"weekday", "MO"}, {"number", 1}}}}},
         {"2025-01-06", "2025-02-03"}},
        {"the last weekday of the month, by set position", "2025-01-01",
         {{"freq", "MONTHLY"},
          {"count", 3},
          {"bySetPosList", Json::array{-1}},
          {"byDayListOfWeek", Json::array{RuleDay("MO"), RuleDay("TU"), RuleDay("WE"), RuleDay("TH"), RuleDay("FR")}}},
         {"2025-01-31", "2025-02-28", "2025-03-31"}},
        {"every other week on Monday and Wednesday", "2025-01-01",
         {{"freq", "WEEKLY"},
          {"interval", 2},
          {"count", 5},
          {"weekStart", "MO"},
          {"byDayListOfWeek", Json::array{RuleDay("MO"), RuleDay("WE")}}},
         {"2025-01-01", "2025-01-13", "2025-01-15", "2025-01-27", "2025-01-29"}},
        {"daily without an interval", "2025-02-27", {{"freq", "DAILY"}, {"count", 3}},
         {"2025-02-27", "2025-02-28", "2025-03-01"}},
        {"the 31st only in months that have one", "2025-01-31", {{"freq", "MONTHLY"}, {"count", 3}},
         {"2025-01-31", "2025-03-31", "2025-05-31"}},
        {"the last day of the month", "2025-01-15",
         {{"freq", "MONTHLY"}, {"count", 3}, {"byDayListOfMonth", Json::array{-1}}},
         {"2025-01-31", "2025-02-28", "2025-03-31"}},
        {"until a day, inclusive", "2025-01-01",
         {{"freq", "DAILY"}, {"until", 1735894800000LL}},  // 2025-01-03 09:00 UTC
         {"2025-01-01", "2025-01-02", "2025-01-03"}},
    };
    for (const auto& c : cases) {
        std::string written;
        auto event = ThroughCodecTwice(RecurringEventJson(c.start, c.rule), &written);
        // Must stop the test on a null rule, because OccurrenceDates dereferences it on the next
        // line.
        ASSERT_TRUE(event->recurrenceRule()) << c.what;
        EXPECT_EQ(OccurrenceDates(*event), c.dates) << c.what << "\n" << written;
    }

    // Hourly and shorter rules are not read (the rule does not repeat): the
    // event's start alone.
    auto hourly = std::make_shared<wan::MutableCalendarEvent>();
    wan::CalendarEventFromJson(RecurringEventJson("2025-01-01", {{"freq", "HOURLY"}, {"count", 5}}), hourly);
    ASSERT_TRUE(hourly->recurrenceRule());
    // The same -4 that the rule view stores for "none". With it the COUNT of 5 has no effect, and
    // the list below holds one date instead of five.
    EXPECT_EQ(hourly->recurrenceRule()->freq(), -4);
    EXPECT_EQ(OccurrenceDates(*hourly), std::vector<std::string>{"2025-01-01"});
}

// The searches below rely on how json11 dumps: keys in sorted order, a space after each colon and
// comma. That is why "number" stands before "weekday" although RuleDay adds them the other way
// round.
TEST(RecurrenceOccurrences, OrdinalsStatusAndAMissingIntervalSurviveAWrite) {
    std::string written;
    auto event = ThroughCodecTwice(RecurringEventJson("2025-01-01",
                                           {{"freq", "MONTHLY"},
                                            {"byDayListOfWeek", Json::array{RuleDay("TU", "2"), RuleDay("FR", "-1"), RuleDay("SU")}}},
                                           "CANCELLED"),
                                 &written);
    EXPECT_NE(written.find(R"({"number": "2", "weekday": "TU"})"), std::string::npos) << written;
    EXPECT_NE(written.find(R"({"number": "-1", "weekday": "FR"})"), std::string::npos) << written;
    // The brace right before "weekday" proves that Sunday got no ordinal: a number would sort in
    // front of it and break the match.
    EXPECT_NE(written.find(R"({"weekday": "SU"})"), std::string::npos) << written;
    // An absent interval has to stay absent. It reads as 0, and the daily case above shows that
    // such a rule still steps by one day.
    EXPECT_EQ(written.find("\"interval\""), std::string::npos) << written;
    EXPECT_NE(written.find(R"("status": "CANCELLED")"), std::string::npos) << written;
    EXPECT_EQ(event->eventStatus(), 2);
    EXPECT_EQ(event->recurrenceRule()->interval(), 0);

    // Plain weekdays are stored as they were before ordinals were kept.
    EXPECT_EQ(wan::WeekdayCode(2, 0), 2);
    // A code carries weekday and ordinal together, and both must come out again, also for a
    // negative ordinal: 5 and -1 for the last Friday.
    EXPECT_EQ(wan::WeekdayOfCode(wan::WeekdayCode(5, -1)), 5);
    EXPECT_EQ(wan::OrdinalOfCode(wan::WeekdayCode(5, -1)), -1);
    EXPECT_EQ(wan::OrdinalOfCode(wan::WeekdayCode(2, 53)), 53);
    // 53 is kept and 54 is out of range, which gives ordinal 0, the same as a plain weekday.
    EXPECT_EQ(wan::OrdinalOfCode(wan::WeekdayCode(2, 54)), 0);

    std::string again;
    // The counterpart of the missing interval: one that was given is written out.
    ThroughCodecTwice(RecurringEventJson("2025-01-01", {{"freq", "WEEKLY"}, {"interval", 3}}), &again);
    EXPECT_NE(again.find("\"interval\": 3"), std::string::npos) << again;
}

// A series of three daily occurrences is over once its third has ended.
TEST(RecurrenceOccurrences, ASeriesLimitedByCountEndsAfterItsLastOccurrence) {
    // Read once, so the three cases share one reference time; each expectation is hours away from
    // changing, so the time the test takes does not matter.
    const long long now = zorvel::DateTime::nowSecSince1970();
    struct Case {
        const char* what;
        long long startsAgo;  // seconds
        int32_t count;
        bool expired;
    };
    // Days are counted from the first start. Starting four days ago, the occurrences lie at -4, -3
    // and -2 days, so the third is past. Starting one day ago they lie at -1, 0 and +1, so one is
    // still to come. A count of 0 sets no limit, even after 400 days.
    const Case cases[] = {
        {"third occurrence ended a day ago", 4 * 86400, 3, true},
        {"third occurrence is tomorrow", 1 * 86400, 3, false},
        {"no count repeats without end", 400 * 86400, 0, false},
    };
    for (const auto& c : cases) {
        auto event = std::make_shared<wan::MutableCalendarEvent>();
        event->setStartTime(now - c.startsAgo);
        // This end is past in all three cases, also in those that must not be expired, so the
        // answer has to come from the series and not from the event's own end.
        event->setEndTime(now - c.startsAgo + 1800);
        auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
        rule->setFreq(0);
        rule->setCount(c.count);
        // Same length as the event's end minus its start, 1800 s, so rule and event agree on when
        // an occurrence is over.
        rule->setDurationInSecond(1800);
        event->setRecurrenceRule(rule);
        wan::CalendarEventItem item(RecurrenceTestUser(), event, std::make_shared<wan::MutableCalendar>(), {});
        EXPECT_EQ(item.isExpired(), c.expired) << c.what;
    }
}

}  // namespace
