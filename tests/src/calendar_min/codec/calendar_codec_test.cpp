// The calendar JSON codec: every token reader and writer in one table,
// server items read into rows and written back against golden texts, and
// the recurrence type of an event.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attachment.h"
#include "quenrak_test_paths.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "tests/src/calendar_min/calendar_test_support.h"

namespace {

using json11::Json;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fixture(const std::string& name) {
    return std::string(QUENRAK_SOURCE_DIR) + "/tests/src/calendar_min/codec/fixtures/" + name;
}

struct TokenCase {
    const char* what;
    std::function<int32_t(const Json&)> read;
    Json input;
    int32_t expected;
};

TEST(CalendarCodecTokens, EveryReaderMapsItsTokensAndDefaults) {
    const auto method = wan::CalendarMethodFromJson;
    const auto cls = wan::EventClassFromJson;
    const auto status = wan::EventStatusFromJson;
    const auto role = wan::AttendeeRoleFromJson;
    const auto part = wan::AttendeeStatusFromJson;
    const auto freq = wan::RecurrenceFreqFromJson;
    const auto day = wan::WeekdayFromJson;
    const std::vector<TokenCase> cases = {
        {"method PUBLISH", method, Json("PUBLISH"), 0},
        {"method REQUEST", method, Json("REQUEST"), 1},
        {"method REPLY", method, Json("REPLY"), 2},
        {"method reply is not REPLY", method, Json("reply"), 1},
        {"method CANCEL", method, Json("CANCEL"), 3},
        {"method unknown", method, Json("COUNTER"), 1},
        {"class PUBLIC", cls, Json("PUBLIC"), 0},
        {"class private", cls, Json("private"), 1},
        {"class Confidential", cls, Json("Confidential"), 2},
        {"class missing", cls, Json(), 0},
        {"status CANCELLED", status, Json("CANCELLED"), 2},
        {"status cancelled", status, Json("cancelled"), 2},
        {"status CONFIRMED", status, Json("CONFIRMED"), 0},
        {"role CHAIR", role, Json("CHAIR"), 0},
        {"role req-participant", role, Json("req-participant"), 1},
        {"role OPT-PARTICIPANT", role, Json("OPT-PARTICIPANT"), 2},
        {"role NON-PARTICIPANT", role, Json("NON-PARTICIPANT"), 3},
        {"role missing", role, Json(), 3},
        {"role a number", role, Json(1), 3},
        {"partstat NEEDS-ACTION", part, Json("NEEDS-ACTION"), 0},
        {"partstat accepted", part, Json("accepted"), 1},
        {"partstat DECLINED", part, Json("DECLINED"), 2},
        {"partstat Tentative", part, Json("Tentative"), 3},
        {"partstat DELEGATED", part, Json("DELEGATED"), 4},
        {"partstat missing", part, Json(), -1},
        {"partstat unknown", part, Json("MAYBE"), -1},
        {"freq DAILY", freq, Json("DAILY"), 0},
        {"freq weekly", freq, Json("weekly"), 1},
        {"freq MONTHLY", freq, Json("MONTHLY"), 2},
        {"freq YEARLY", freq, Json("YEARLY"), 5},
        {"freq HOURLY", freq, Json("HOURLY"), -4},
        {"freq missing", freq, Json(), -4},
        {"weekday SU", day, Json("SU"), 0},
        {"weekday mo", day, Json("mo"), 1},
        {"weekday SA", day, Json("SA"), 6},
        {"weekday unknown", day, Json("XX"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.what;
}

TEST(CalendarCodecTokens, EveryWriterMapsItsValuesAndDefaults) {
    const std::vector<std::tuple<const char*, Json, std::string>> cases = {
        {"status 2", wan::EventStatusToJson(2), "CANCELLED"},
        {"status 0", wan::EventStatusToJson(0), ""},
        {"role 0", wan::AttendeeRoleToJson(0), "CHAIR"},
        {"role 3", wan::AttendeeRoleToJson(3), "NON-PARTICIPANT"},
        {"role 9", wan::AttendeeRoleToJson(9), "NON-PARTICIPANT"},
        {"partstat 1", wan::AttendeeStatusToJson(1), "ACCEPTED"},
        {"partstat 4", wan::AttendeeStatusToJson(4), "DELEGATED"},
        {"partstat -1", wan::AttendeeStatusToJson(-1), "NEEDS-ACTION"},
        {"partstat 7", wan::AttendeeStatusToJson(7), "NEEDS-ACTION"},
        {"freq 3", wan::RecurrenceFreqToJson(3), "DAILY"},
        {"freq 4", wan::RecurrenceFreqToJson(4), "DAILY"},
        {"freq 5", wan::RecurrenceFreqToJson(5), "YEARLY"},
        {"freq -4", wan::RecurrenceFreqToJson(-4), "DAILY"},
        {"weekday 6", wan::WeekdayToJson(6), "SA"},
        {"weekday 8", wan::WeekdayToJson(8), "SU"},
    };
    for (const auto& [what, written, expected] : cases) EXPECT_EQ(written.string_value(), expected) << what;

    // A missing participation status reads -1 and goes back as NEEDS-ACTION.
    auto attendee = std::make_shared<wan::MutableCalendarAttendee>();
    wan::CalendarAttendeeFromJson(Json::object{{"address", "a@example.com"}}, attendee);
    EXPECT_EQ(attendee->status(), -1);
    EXPECT_EQ(wan::CalendarAttendeeToJson(attendee)["status"].string_value(), "NEEDS-ACTION");
    // "utc" is a zone like any other; only "UTC" is written as UTC.
    auto time = calendartest::localTime(2026, 1, 2);
    EXPECT_EQ(Json(wan::LocalTimeWithZoneToJson(time, "utc")).dump(),
              R"({"day": 2, "hour": 0, "isUTC": false, "minute": 0, "month": 1, "second": 0, "tzId": "utc", "year": 2026})");
    std::string zone;
    wan::LocalTimeWithZoneFromJson(Json::object{{"isUTC", true}, {"tzId", "Asia/Shanghai"}}, time, zone);
    EXPECT_EQ(zone, "UTC");
}

struct ReadBack {
    std::shared_ptr<wan::MutableCalendar> calendar = std::make_shared<wan::MutableCalendar>();
    std::vector<std::shared_ptr<wan::MutableCalendarEvent>> events;
    std::string written;
};

// Reads the item as the mail and calendar kits do and writes it back.
ReadBack readAndWrite(const std::string& name) {
    ReadBack out;
    std::string error;
    const Json item = Json::parse(readFile(fixture(name + ".json")), error);
    EXPECT_TRUE(error.empty()) << name << ": " << error;
    auto holder = wan::CalendarFromJson(item, out.calendar);
    Json::array events;
    for (const auto& element : (*holder)["eventList"].array_items()) {
        auto event = std::make_shared<wan::MutableCalendarEvent>();
        wan::CalendarEventFromJson(element, event);
        out.events.push_back(event);
        events.emplace_back(wan::CalendarEventToJson(event));
    }
    Json::object written = wan::CalendarToJson(out.calendar);
    written["eventList"] = std::move(events);
    out.written = Json(written).dump();
    return out;
}

class CalendarCodecGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(CalendarCodecGolden, ItemsReadIntoRowsAreWrittenBackAsTheGoldenText) {
    const std::string name = GetParam();
    const ReadBack back = readAndWrite(name);
    const std::string golden = fixture(name + ".golden.json");
    if (std::getenv("QUENRAK_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << back.written << "\n";
    EXPECT_EQ(back.written + "\n", readFile(golden)) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CalendarCodecGolden,
                         ::testing::Values("weekly_series", "all_day_shanghai", "all_day_2040", "exception_instance",
                                           "chair_case"));

TEST(CalendarCodecRows, TheFixturesRowsHoldWhatTheWireMeans) {
    {
        const auto back = readAndWrite("weekly_series");
        EXPECT_EQ(back.calendar->type(), 1);
        EXPECT_EQ(back.calendar->itemID(), "cal-weekly");
        const auto& e = back.events.at(0);
        EXPECT_EQ(e->startTime(), 1780306200);
        EXPECT_EQ(e->eventClass(), 1);
        EXPECT_EQ(e->alarm(), std::optional<int64_t>(900)) << "the first alarm counts";
        EXPECT_EQ(e->exceptionDateList(), (std::vector<int64_t>{1781515800, 1782120600}));
        ASSERT_EQ(e->attendeeList().size(), 3u);
        EXPECT_EQ(e->attendeeList()[0]->role(), 0) << "the organizer stays the chair";
        EXPECT_EQ(e->attendeeList()[2]->status(), -1);
        ASSERT_TRUE(e->recurrenceRule());
        EXPECT_EQ(e->recurrenceRule()->byDayListOfWeek(), (std::set<int32_t>{1, 3}));
        EXPECT_EQ(e->recurrenceRule()->weekStart(), 1);
        EXPECT_EQ(e->recurrenceRule()->until(), 1798761599);
        EXPECT_EQ(e->recurrenceRule()->durationInSecond(), 3600);
        EXPECT_EQ(e->startTZID(), "Asia/Shanghai");
    }
    {
        // Midnight UTC on the wire, midnight in the event's zone in the row.
        const auto back = readAndWrite("all_day_shanghai");
        EXPECT_EQ(back.events.at(0)->startTime(), 1772668800 - 28800);
        EXPECT_EQ(back.events.at(0)->endTime(), 1772755200 - 28800);
        EXPECT_NE(back.written.find("\"startTime\": 1772668800000"), std::string::npos);
        EXPECT_EQ(back.calendar->type(), 0);
    }
    {
        // After 2038, in a zone with summer time (EDT, -4 h).
        const auto back = readAndWrite("all_day_2040");
        EXPECT_EQ(back.events.at(0)->startTime(), 2224972800LL + 4 * 3600);
        EXPECT_NE(back.written.find("\"startTime\": 2224972800000"), std::string::npos);
    }
    {
        const auto back = readAndWrite("exception_instance");
        const auto& e = back.events.at(0);
        ASSERT_TRUE(e->recurrenceRule());
        EXPECT_EQ(e->recurrenceRule()->recurIDForException(), 1781515800);
        EXPECT_EQ(e->recurrenceRule()->freq(), 0) << "the exception id replaces the rule";
        EXPECT_EQ(wan::GetEventRecurrenceType(e), wan::kEventException);
        EXPECT_EQ(e->startTZID(), "UTC");
    }
    {
        const auto back = readAndWrite("chair_case");
        const auto& e = back.events.at(0);
        EXPECT_EQ(e->attendeeList()[0]->role(), 1) << "a chair differing in case is a participant";
        EXPECT_EQ(e->attendeeList()[1]->role(), 0);
        EXPECT_EQ(e->eventStatus(), 2);
        EXPECT_EQ(back.calendar->type(), 2);
    }
}

TEST(CalendarCodecRows, EdgesOfTheEventReader) {
    auto event = std::make_shared<wan::MutableCalendarEvent>();
    event->setAlarm(30);
    wan::CalendarEventFromJson(Json::object{{"startTime", 1999}, {"endTime", -1500},
                                            {"alarmList", Json::array{}},
                                            {"exceptionDateList", Json::object{{"dateTime", 1000}}}},
                               event);
    EXPECT_EQ(event->startTime(), 1);
    EXPECT_EQ(event->endTime(), -1);
    EXPECT_EQ(event->alarm(), std::optional<int64_t>(30)) << "an empty alarm list leaves the alarm";
    EXPECT_TRUE(event->exceptionDateList().empty());
    const Json written(wan::CalendarEventToJson(event));
    EXPECT_TRUE(written["exceptionDateList"].is_null());
    EXPECT_EQ(written["status"].string_value(), "");
    EXPECT_TRUE(written["eventClass"].is_null());

    // An attendee whose values are all defaults reads back from the table as
    // a null entry: the writer leaves it out instead of failing on it.
    auto listed = std::make_shared<wan::MutableCalendarAttendee>();
    listed->setEmail("b@example.com");
    event->setAttendeeList({nullptr, listed, nullptr});
    const auto attendees = Json(wan::CalendarEventToJson(event))["attendeeList"].array_items();
    ASSERT_EQ(attendees.size(), 1u);
    EXPECT_EQ(attendees[0]["address"].string_value(), "b@example.com");

    // Two rules: the second stays; a frequency nobody knows is no rule.
    auto series = std::make_shared<wan::MutableCalendarEvent>();
    wan::CalendarEventFromJson(
        Json::object{{"startTime", 0}, {"endTime", 60000},
                     {"recurRuleList", Json::array{Json::object{{"freq", "DAILY"}}, Json::object{{"freq", "SECONDLY"}}}}},
        series);
    ASSERT_TRUE(series->recurrenceRule());
    EXPECT_EQ(series->recurrenceRule()->freq(), -4);
    EXPECT_EQ(series->recurrenceRule()->durationInSecond(), 60);
    EXPECT_EQ(wan::GetEventRecurrenceType(series), wan::kEventSingle);
    EXPECT_TRUE(Json(wan::CalendarEventToJson(series))["recurRuleList"].is_null());

    // A calendar without zone list, and one whose stored text is broken.
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setType(3);
    wan::CalendarFromJson(Json::object{{"itemId", "x"}}, calendar);
    EXPECT_EQ(calendar->type(), 3) << "no method leaves the type";
    EXPECT_EQ(Json(wan::CalendarToJson(calendar)).dump(), R"({"itemId": "x"})");
    calendar->setTimeZoneListDump("[{");
    EXPECT_EQ(Json(wan::CalendarToJson(calendar)).dump(), R"({"itemId": "x", "timeZoneList": null})");
}

TEST(CalendarCodecRows, RecurrenceTypes) {
    auto rule = [](int32_t freq, int64_t recurId) {
        auto r = std::make_shared<wan::MutableCalendarRecurrence>();
        r->setFreq(freq);
        r->setRecurIDForException(recurId);
        return r;
    };
    const std::vector<std::tuple<const char*, std::shared_ptr<wan::CalendarRecurrence>, int32_t>> cases = {
        {"no rule", nullptr, 0},       {"no repetition", rule(-4, 0), 0}, {"daily", rule(0, 0), 1},
        {"yearly", rule(5, 0), 1},     {"exception", rule(1, 1781515800), 2},
        {"exception of none", rule(-4, -5), 2},
    };
    for (const auto& [what, r, expected] : cases) {
        auto event = std::make_shared<wan::MutableCalendarEvent>();
        event->setRecurrenceRule(r);
        EXPECT_EQ(wan::GetEventRecurrenceType(event), expected) << what;
    }
    EXPECT_EQ(wan::GetEventRecurrenceType(nullptr), 0);
}

TEST(CalendarCodecRows, AttachmentsAreWrittenWithTheirOptionalKeys) {
    auto attachment = std::make_shared<wan::MutableAttachment>();
    attachment->setFileNameInServer("a.pdf");
    attachment->setByteLength(5000000000LL);
    attachment->setWidth(1.5);
    EXPECT_EQ(Json(wan::CalendarAttachmentToJson(attachment)).dump(),
              R"({"contentId": "", "height": 0, "localID": "", "name": "a.pdf", "size": 5000000000, )"
              R"("tempLocation": "", "width": 1.5})");
    attachment->setAttachmentID("att-1");
    attachment->setItemId("mail-9");
    const Json written(wan::CalendarAttachmentToJson(attachment));
    EXPECT_EQ(written["id"].string_value(), "att-1");
    EXPECT_EQ(written["objectId"].string_value(), "mail-9");
    EXPECT_EQ(written["objectType"].string_value(), "mail");
}

}  // namespace
