// Zone definitions of calendar items turned into zone rows of the date
// library: the conversion cases, zone ids the row format cannot hold, and a
// zone the library knows only from an item's time-zone list.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/zone/calendar_time_zone_info_provider.h"
#include "tests/src/calendar_min/zone/zone_definitions.h"

namespace {

using calendartest::ZoneRuleSpec;
using calendartest::zoneDefinition;

// Checks how the JSON definition of a time zone becomes one quoted, comma-separated row, and how
// the provider serves such rows by zone id. The first test calls the conversion directly; the
// others fill a provider and read it, or build zorvel::DateTime values in the added zones. Those
// values carry only a zone id, so the provider is created and filled before them in the same test.
// Offsets go in as milliseconds, while the DateTime checks work in seconds.
constexpr long long kHour = 3600000;
// A negative number counts from the end of the month, and Sunday is written as 0, so this rule
// stands in a row as "-1;0;3".
const ZoneRuleSpec kLastSundayOfMarch{"-1", "SU", 3};
const ZoneRuleSpec kLastSundayOfOctober{"-1", "SU", 10};

// Runs the conversion without a provider; an empty expected row means that the definition is
// refused.
TEST(TimeZoneSpec, ConversionCases) {
    struct Case {
        const char* what;
        std::string definition;
        // Eleven quoted fields and a newline: the id three times, twice more with summer time, the
        // standard offset, the daylight shift, then rule and time of both changes. The shift is a
        // difference: 9 hours minus 8 gives "+01:00:00".
        std::string row;
    };
    // Month 0 replaces the whole rule, not just the month: "-1" becomes "2;0;3" for the daylight
    // part and "1;0;11" for the standard part. The number is read leniently, so " +2xyz" with SA
    // and month 4 gives "2;6;4". A standard part needs its rule even when the row does not show
    // it.
    const std::vector<Case> cases = {
        {"standard time only", zoneDefinition("Z", 8 * kHour, kLastSundayOfOctober),
         R"("Z","Z","Z","","","+08:00:00","+00:00:00","","","","+00:00:00")"
         "\n"},
        {"one hour of summer time", zoneDefinition("Z", 8 * kHour, kLastSundayOfOctober, 9 * kHour, kLastSundayOfMarch),
         R"("Z","Z","Z","Z","Z","+08:00:00","+01:00:00","-1;0;3","+02:00:00","-1;0;10","+02:00:00")"
         "\n"},
        {"negative half hour", zoneDefinition("N", -3 * kHour - kHour / 2, kLastSundayOfOctober, -2 * kHour - kHour / 2,
                                              kLastSundayOfMarch),
         R"("N","N","N","N","N","-03:30:00","+01:00:00","-1;0;3","+02:00:00","-1;0;10","+02:00:00")"
         "\n"},
        {"month 0 takes the defaults", zoneDefinition("M", kHour, ZoneRuleSpec{"-1", "SU", 0}, 2 * kHour,
                                                      ZoneRuleSpec{"-1", "SU", 0}),
         R"("M","M","M","M","M","+01:00:00","+01:00:00","2;0;3","+02:00:00","1;0;11","+02:00:00")"
         "\n"},
        {"weekdays of each part", zoneDefinition("W", 0, ZoneRuleSpec{"1", "SU", 11}, kHour,
                                                 ZoneRuleSpec{" +2xyz", "SA", 4}),
         R"("W","W","W","W","W","+00:00:00","+01:00:00","2;6;4","+02:00:00","1;0;11","+02:00:00")"
         "\n"},
        {"an unknown weekday is Sunday", zoneDefinition("U", 0, ZoneRuleSpec{"1", "XX", 11}),
         R"("U","U","U","","","+00:00:00","+00:00:00","","","","+00:00:00")"
         "\n"},
        {"standard part without rule", zoneDefinition("S", 8 * kHour, std::nullopt), ""},
        {"daylight part without rule", zoneDefinition("D", 8 * kHour, kLastSundayOfOctober, 9 * kHour, std::nullopt),
         ""},
        {"a rule without number", zoneDefinition("R", 8 * kHour, ZoneRuleSpec{std::nullopt, "SU", 10}), ""},
        {"a number that is not text", R"({"tzId": "R", "standardcList": [{"tzoffsetTo": 0, "recurRuleList": )"
                                      R"([{"byMonthListOfYear": [10], "byDayListOfWeek": [{"number": 1, "weekday": "SU"}]}]}]})",
         ""},
        {"no standard part", R"({"tzId": "E", "standardcList": []})", ""},
        {"not an object", "[1, 2]", ""},
        {"not JSON", "{", ""},
        {"a quote in the id", zoneDefinition("Bad\"Zone", 0, kLastSundayOfOctober), ""},
        {"a comma in the id", zoneDefinition("Bad,Zone", 0, kLastSundayOfOctober), ""},
        {"a newline in the id", zoneDefinition("Bad\nZone", 0, kLastSundayOfOctober), ""},
        // Offsets out of any zone's range are refused, not negated past the
        // 64-bit range.
        {"the smallest 64-bit offset", zoneDefinition("O", INT64_MIN, kLastSundayOfOctober), ""},
        {"the largest 64-bit offset", zoneDefinition("O", INT64_MAX, kLastSundayOfOctober), ""},
        {"a daylight offset of 25 hours",
         zoneDefinition("O", 0, kLastSundayOfOctober, 25 * kHour, kLastSundayOfMarch), ""},
        {"a fractional offset past the range", R"({"tzId": "O", "standardcList": [{"tzoffsetTo": 1e300, )"
                                               R"("recurRuleList": [{"byMonthListOfYear": [10], "byDayListOfWeek": )"
                                               R"([{"number": "-1", "weekday": "SU"}]}]}]})",
         ""},
        {"an offset that is text", R"({"tzId": "O", "standardcList": [{"tzoffsetTo": "3600000", )"
                                   R"("recurRuleList": [{"byMonthListOfYear": [10], "byDayListOfWeek": )"
                                   R"([{"number": "-1", "weekday": "SU"}]}]}]})",
         ""},
        {"fourteen hours ahead", zoneDefinition("K", 14 * kHour, kLastSundayOfOctober),
         R"("K","K","K","","","+14:00:00","+00:00:00","","","","+00:00:00")"
         "\n"},
    };
    // EXPECT lets the loop go on after a mismatch, and the case text tells which definition it
    // was.
    for (const auto& c : cases) EXPECT_EQ(wan::TimeZoneSpecFromJson(c.definition), c.row) << c.what;
    // 18000000 ms are five hours of 3600000 ms, here west of UTC.
    EXPECT_EQ(wan::WriteZoneOffset(-18000000), "-05:00:00");
    EXPECT_EQ(wan::WriteZoneOffset(0), "+00:00:00");
    // The magnitude of INT64_MIN does not fit into a signed 64-bit number, so only the sign is
    // checked.
    EXPECT_EQ(wan::WriteZoneOffset(INT64_MIN).front(), '-');
}

TEST(TimeZoneProvider, TheFirstDefinitionOfAnIdStaysAndUnknownIdsAnswerNothing) {
    wan::CalendarTimeZoneInfoProvider provider;
    EXPECT_EQ(provider.timeZoneInfo("Never/Added"), "");
    provider.addTimeZoneInfo("Never/Added", zoneDefinition("Never/Added", kHour, kLastSundayOfOctober));
    // The same id with another offset: had it replaced the first, the row below would hold
    // +02:00:00.
    provider.addTimeZoneInfo("Never/Added", zoneDefinition("Never/Added", 2 * kHour, kLastSundayOfOctober));
    EXPECT_NE(provider.timeZoneInfo("Never/Added").find("+01:00:00"), std::string::npos);
    // Empty text is no JSON, so this id answers like one that was never added.
    provider.addTimeZoneInfo("Empty/Text", "");
    EXPECT_EQ(provider.timeZoneInfo("Empty/Text"), "");
}

// Hours east of UTC that a wall clock in `zone` shows at `seconds`.
int offsetHours(long long seconds, const std::string& zone) {
    const zorvel::DateTime local(seconds, zone);
    const zorvel::DateTime utc(seconds, "UTC");
    // Reads the local clock fields as if they were UTC; their distance from the real instant is
    // the offset. At 12:00 UTC a zone of +08:00 shows 20:00, which is 28800 seconds later.
    const long long asIfUtc =
        zorvel::DateTime(local.year(), local.month(), local.day(), local.hour(), local.minute(), local.second(), "UTC")
            .secSince1970();
    (void)utc;
    // Whole hours only: the division drops a half hour, so the helper suits zones with full-hour
    // offsets.
    return static_cast<int>((asIfUtc - seconds) / 3600);
}

TEST(TimeZoneProvider, AnEventZoneKnownOnlyFromItsItemsZoneListResolves) {
    wan::CalendarTimeZoneInfoProvider provider;
    // As the calendar core fills the provider from an item's stored list.
    const std::string list =
        "[" + zoneDefinition("Test/Zone", 8 * kHour, kLastSundayOfOctober, 9 * kHour, kLastSundayOfMarch) + "]";
    std::string error;
    const json11::Json zones = wan::ParseJsonText(list, error);
    for (const auto& zone : zones.array_items()) {
        // The provider takes a definition as text, so each parsed entry is dumped again and filed
        // under its own tzId.
        provider.addTimeZoneInfo(zone["tzId"].string_value(), zone.dump());
    }
    // 2026-01-15 and 2026-07-15, 12:00 UTC.
    EXPECT_EQ(offsetHours(1768478400, "Test/Zone"), 8);
    // July lies between the March and October rules, so the daylight offset holds.
    EXPECT_EQ(offsetHours(1784116800, "Test/Zone"), 9);
    // The last Sunday of March 2026 is the 29th: 01:59:59 local is still
    // standard time, 02:00 local moves to 03:00.
    const long long change = zorvel::DateTime(2026, 3, 28, 18, 0, 0, "UTC").secSince1970();  // 02:00 +08:00
    // One second before the change it is 17:59:59 UTC, which is 01:59:59 at +08:00.
    EXPECT_EQ(offsetHours(change - 1, "Test/Zone"), 8);
    EXPECT_EQ(offsetHours(change, "Test/Zone"), 9);
    // 18:00 UTC plus nine hours is 03:00, so the local hour 2 is skipped that night.
    EXPECT_EQ(zorvel::DateTime(change, "Test/Zone").hour(), 3);
    EXPECT_EQ(zorvel::DateTime(change - 1, "Test/Zone").hour(), 1);
}

TEST(TimeZoneProvider, AZoneIdTheRowCannotHoldResolvesToNothingWithoutAnException) {
    wan::CalendarTimeZoneInfoProvider provider;
    // Each id holds a character that the row uses as its own punctuation: the quote, the line end
    // or the field separator.
    for (const std::string id : {"Quote\"Zone/X", "Line\nZone/X", "Comma,Zone/X"}) {
        provider.addTimeZoneInfo(id, zoneDefinition(id, 8 * kHour, kLastSundayOfOctober));
        EXPECT_EQ(provider.timeZoneInfo(id), "");
        // The instant is 12:00 UTC; hour 20 would mean that the eight-hour definition had been
        // applied after all.
        EXPECT_NO_THROW({
            const zorvel::DateTime value(1768478400, id);
            EXPECT_EQ(value.hour(), 12) << "an unknown zone reads as UTC";
        });
    }
}

}  // namespace
