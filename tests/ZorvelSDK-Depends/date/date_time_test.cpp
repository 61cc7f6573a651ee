/*
 * Pins down what a DateTime promises: an instant in 64-bit seconds, read and printed through the
 * zone its identifier resolves to. Most tests build values from local fields or from seconds,
 * apply one operation, and compare the fields or the printed text. Two kinds of failure are kept
 * apart throughout: impossible calendar dates throw, while wall times that a zone skips or
 * repeats, and results outside the calendar, become a value that prints "not-a-date-time".
 * Expected instants and abbreviations are real zone history, so the tests also depend on the zone
 * data of the system.
 */
#include "ZorvelSDK-Depends/common/util/date_time.h"

#include <stdlib.h>

#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <boost/date_time/gregorian/greg_date.hpp>
#include <gtest/gtest.h>

namespace {

using zorvel::DateTime;

// Sets $TZ, which the platform's time-zone provider reads first, for one test.
class ScopedTZ {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive a change of the variable.
    explicit ScopedTZ(const char* value) {
        if (const char* old = ::getenv("TZ")) old_ = old;
        ::setenv("TZ", value, 1);
    }
    ~ScopedTZ() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }

private:
    // Empty when the variable was not set at all, which is not the same as set to an empty string;
    // the destructor restores either state.
    std::optional<std::string> old_;
};

// Local calendar fields in the order of DateTime's constructor, so that a braced row reads like a
// date.
struct Fields {
    int year, month, day, hour, minute, second;
};

// Uses EXPECT, not ASSERT, so one wrong field does not hide the others, and each failure prints
// the whole value.
void expectFields(const DateTime& value, Fields f) {
    EXPECT_EQ(value.year(), f.year) << value;
    EXPECT_EQ(value.month(), f.month) << value;
    EXPECT_EQ(value.day(), f.day) << value;
    EXPECT_EQ(value.hour(), f.hour) << value;
    EXPECT_EQ(value.minute(), f.minute) << value;
    EXPECT_EQ(value.second(), f.second) << value;
}

constexpr long long k2040 = 2208988800LL;  // 2040-01-01 00:00:00 UTC

TEST(DateTimeTest, EpochInUtcPrintsAndKeepsTheGivenIdentifier) {
    const DateTime utc(0, "UTC");
    EXPECT_EQ(utc.description(), "1970-Jan-01 00:00:00 UTC");
    EXPECT_EQ(utc.toString(), utc.description());
    EXPECT_EQ(utc.tzid(), "UTC");
    EXPECT_EQ(utc.timeZoneName(), "UTC");
    EXPECT_EQ(utc.gmtOffset(), 0);

    const DateTime plain;
    EXPECT_EQ(plain.secSince1970(), 0);
    EXPECT_EQ(plain.tzid(), "");
    EXPECT_EQ(plain.description(), "1970-Jan-01 00:00:00 UTC");
}

TEST(DateTimeTest, LocalFieldsInShanghaiReadAndPrintInThatZone) {
    const DateTime value(2016, 3, 5, 14, 3, 7, "Asia/Shanghai");
    expectFields(value, {2016, 3, 5, 14, 3, 7});
    // Week days count from Sunday as 0, so this Saturday is 6.
    EXPECT_EQ(value.weekDay(), 6);
    EXPECT_EQ(value.gmtOffset(), 8 * 3600);
    EXPECT_EQ(value.description(), "2016-Mar-05 14:03:07 CST");
    // This is 06:03:07 UTC, eight hours behind the local fields. The next check goes the other
    // way, from the instant back to the same text.
    EXPECT_EQ(value.secSince1970(), 1457157787);
    EXPECT_EQ(DateTime(1457157787, "Asia/Shanghai").description(), value.description());
}

TEST(DateTimeTest, DaylightSavingAbbreviationFollowsTheInstant) {
    EXPECT_EQ(DateTime(2016, 1, 15, 12, 0, 0, "America/New_York").description(), "2016-Jan-15 12:00:00 EST");
    EXPECT_EQ(DateTime(2016, 7, 15, 12, 0, 0, "America/New_York").description(), "2016-Jul-15 12:00:00 EDT");
    // gmtOffset is the standard offset, whatever the season.
    EXPECT_EQ(DateTime(2016, 7, 15, 12, 0, 0, "America/New_York").gmtOffset(), -5 * 3600);
}

// New York's clocks jump from 02:00 to 03:00 on 13 March 2016, so 02:30 never happens. On 6
// November they go back from 02:00 to 01:00, so 01:30 happens twice. Neither names one instant,
// and the constructor reports that in the value rather than by throwing or choosing. The valid
// rows sit on the last second before and the first second after each change.
TEST(DateTimeTest, SkippedAndRepeatedWallTimesAreNotADateTime) {
    struct Case {
        const char* what;
        Fields local;
        bool valid;
    };
    const Case cases[] = {
        {"before the spring gap", {2016, 3, 13, 1, 59, 59}, true},
        {"in the spring gap", {2016, 3, 13, 2, 30, 0}, false},
        {"after the spring gap", {2016, 3, 13, 3, 0, 0}, true},
        {"before the autumn overlap", {2016, 11, 6, 0, 59, 59}, true},
        {"in the autumn overlap", {2016, 11, 6, 1, 30, 0}, false},
        {"after the autumn overlap", {2016, 11, 6, 2, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DateTime value(c.local.year, c.local.month, c.local.day, c.local.hour, c.local.minute, c.local.second,
                             "America/New_York");
        if (c.valid) {
            expectFields(value, c.local);
        } else {
            EXPECT_EQ(value.description(), "not-a-date-time");
            // Reading such a value never throws.
            EXPECT_EQ(value.year(), 0);
            EXPECT_EQ(value.hour(), 0);
            // Zero is also Sunday's number, so weekDay() alone cannot tell a caller that the value
            // is invalid.
            EXPECT_EQ(value.weekDay(), 0);
            EXPECT_FALSE(value.isFuture());
            // An invalid value is not even on the same day as itself, and the arithmetic below
            // keeps it invalid instead of starting from some default date.
            EXPECT_FALSE(value.isSameDay(value));
            EXPECT_EQ(value.addDaysCopy(1).description(), "not-a-date-time");
            EXPECT_EQ(value.dateStart().description(), "not-a-date-time");
        }
    }
}

// In the Beirut row the change is at 21:00 UTC: one second earlier, at +3 hours, the clock reads
// 23:59:59 on the 25th, and at the change, at +2 hours, it reads 23:00:00 on the same date. The
// local date therefore reaches the 26th an hour after daylight time ends, and a rule that compares
// only local dates would get that hour wrong.
TEST(DateTimeTest, DaylightSavingThatEndsAtLocalMidnight) {
    // The clocks go back from 24:00 (or 00:00) daylight time to 23:00: the
    // second after the change reads 23:00 standard time, not "still summer".
    struct Case {
        const char* tzid;
        long long change;  // the first second of standard time
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"Asia/Beirut", 1761426000LL, "2025-Oct-25 23:59:59 EEST", "2025-Oct-25 23:00:00 EET"},
        {"Africa/Cairo", 1761858000LL, "2025-Oct-30 23:59:59 EEST", "2025-Oct-30 23:00:00 EET"},
        {"America/Santiago", 1743908400LL, "2025-Apr-05 23:59:59 -03", "2025-Apr-05 23:00:00 -04"},
        {"America/Nuuk", 1761440400LL, "2025-Oct-25 23:59:59 -01", "2025-Oct-25 23:00:00 -02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tzid);
        EXPECT_EQ(DateTime(c.change - 1, c.tzid).description(), c.before);
        EXPECT_EQ(DateTime(c.change, c.tzid).description(), c.after);
    }
    // The hour before midnight is shown twice; the one before that once.
    EXPECT_EQ(DateTime(2025, 10, 25, 23, 30, 0, "Asia/Beirut").description(), "not-a-date-time");
    // This second and the midnight checked next are 7201 seconds apart, though the clock shows
    // only 3601: the hour from 23:00 was lived twice.
    EXPECT_EQ(DateTime(2025, 10, 25, 22, 59, 59, "Asia/Beirut").secSince1970(), 1761422399LL);
    EXPECT_EQ(DateTime(2025, 10, 26, 0, 0, 0, "Asia/Beirut").secSince1970(), 1761429600LL);
}

// Unlike a wall time that a zone skips, a date that no calendar has is an error of the caller and
// throws, with a type that names the wrong field. The range must be checked on the full int before
// it is narrowed: 65536 + 2016 cut to 16 bits is 2016 and would pass.
TEST(DateTimeTest, InvalidDatesRaiseTheLibraryOutOfRangeErrors) {
    EXPECT_THROW(DateTime(2016, 2, 30, 0, 0, 0, "UTC"), boost::gregorian::bad_day_of_month);
    EXPECT_THROW(DateTime(2015, 2, 29, 0, 0, 0, "UTC"), boost::gregorian::bad_day_of_month);
    EXPECT_THROW(DateTime(2016, 4, 0, 0, 0, 0, "UTC"), boost::gregorian::bad_day_of_month);
    EXPECT_THROW(DateTime(2016, 13, 1, 0, 0, 0, "UTC"), boost::gregorian::bad_month);
    EXPECT_THROW(DateTime(2016, 0, 1, 0, 0, 0, "UTC"), boost::gregorian::bad_month);
    EXPECT_THROW(DateTime(1399, 12, 31, 0, 0, 0, "UTC"), boost::gregorian::bad_year);
    // Numbers that a 16-bit field would wrap into valid ones.
    EXPECT_THROW(DateTime(65536 + 2016, 1, 1, 0, 0, 0, "UTC"), boost::gregorian::bad_year);
    EXPECT_THROW(DateTime(2016, 65536 + 1, 1, 0, 0, 0, "UTC"), boost::gregorian::bad_month);
    EXPECT_THROW(DateTime(2016, 1, 65536 + 1, 0, 0, 0, "UTC"), boost::gregorian::bad_day_of_month);
    // The accepted counterpart of 29 February 2015 above: the limit on the day depends on the
    // year.
    EXPECT_NO_THROW(DateTime(2016, 2, 29, 0, 0, 0, "UTC"));
}

// Hours, minutes and seconds are not limited to a clock's ranges; they are added to midnight of
// the given date and may move it either way. From 29 February 2016, 25:30 gives 01:30 on 1 March,
// and 172800 seconds give 2 March.
TEST(DateTimeTest, TimeOfDayIsADurationFromLocalMidnight) {
    struct Case {
        int hour, minute, second;
        Fields expected;
    };
    const Case cases[] = {
        {24, 0, 0, {2016, 3, 1, 0, 0, 0}},
        {25, 30, 0, {2016, 3, 1, 1, 30, 0}},
        {0, 0, 86400 * 2, {2016, 3, 2, 0, 0, 0}},
        {-1, 0, 0, {2016, 2, 28, 23, 0, 0}},
        // Any negative part makes the whole duration negative: -(1 h + 30 min).
        {-1, 30, 0, {2016, 2, 28, 22, 30, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        expectFields(DateTime(2016, 2, 29, c.hour, c.minute, c.second, "Asia/Shanghai"), c.expected);
    }
}

// A day that the target month lacks is cut to its last day, so 30 January 2016 gives 29 February.
// A start on the last day of a month also lands on the last day: 28 February 2015 plus one month
// is 31 March, not the 28th. Adding a month and taking it away again may therefore not return to
// the start.
TEST(DateTimeTest, MonthArithmeticKeepsTheEndOfTheMonth) {
    struct Case {
        Fields start;
        int months;
        Fields expected;
    };
    const Case cases[] = {
        {{2015, 1, 31, 9, 0, 0}, 1, {2015, 2, 28, 9, 0, 0}},
        {{2015, 2, 28, 9, 0, 0}, 1, {2015, 3, 31, 9, 0, 0}},
        {{2016, 1, 30, 0, 0, 0}, 1, {2016, 2, 29, 0, 0, 0}},
        {{2016, 1, 31, 0, 0, 0}, 1, {2016, 2, 29, 0, 0, 0}},
        {{2016, 3, 31, 8, 0, 0}, -1, {2016, 2, 29, 8, 0, 0}},
        {{2016, 5, 15, 8, 0, 0}, 12, {2017, 5, 15, 8, 0, 0}},
        {{2016, 5, 15, 8, 0, 0}, -17, {2014, 12, 15, 8, 0, 0}},
    };
    for (const auto& c : cases) {
        // Minutes and seconds are passed as zero, not taken from the row, so new rows must keep
        // both at zero or the comparison with c.start fails.
        const DateTime start(c.start.year, c.start.month, c.start.day, c.start.hour, 0, 0, "Asia/Shanghai");
        SCOPED_TRACE(testing::Message() << start << " + " << c.months << " months");
        expectFields(start.addMonthsCopy(c.months), c.expected);
        // The form that changes the value in place must agree with the one that returns a copy.
        DateTime moved = start;
        moved.addMonths(c.months);
        expectFields(moved, c.expected);
        expectFields(start, c.start);  // the copy it was taken from is untouched
    }
}

TEST(DateTimeTest, DayArithmeticKeepsLocalTimeAcrossDaylightSaving) {
    const DateTime before(2016, 3, 12, 12, 0, 0, "America/New_York");
    const DateTime after = before.addDaysCopy(1);
    expectFields(after, {2016, 3, 13, 12, 0, 0});
    // Noon to noon is only 23 hours here, because the clocks skip one on 13 March. Whole days of
    // 86400 seconds would count as 0, so daysSince must compare calendar dates.
    EXPECT_EQ(after.secondsSince(before), 23 * 3600);
    EXPECT_EQ(after.daysSince(before), 1);
    EXPECT_EQ(before.daysSince(after), -1);

    DateTime moved = before;
    // 29 February 2016 lies in between, so 366 days back is the same date a year earlier.
    moved.addDays(-366);
    expectFields(moved, {2015, 3, 12, 12, 0, 0});
}

// The last sample, 2147483648, is one more than a signed 32-bit integer can hold, so a narrowing
// anywhere on the way would change the result. The constructor and addSecondsCopy are both tried,
// since each takes its own seconds argument.
TEST(DateTimeTest, SecondsAreSixtyFourBitThroughout) {
    // Instants after 2038 and before 1901 round-trip through every seconds form.
    for (long long seconds : {k2040, 4102444800LL /* 2100 */, -2208988800LL /* 1900 */, 2147483648LL}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(DateTime(seconds, "UTC").secSince1970(), seconds);
        EXPECT_EQ(DateTime(seconds, "America/New_York").secSince1970(), seconds);
        EXPECT_EQ(DateTime(0, "UTC").addSecondsCopy(seconds).secSince1970(), seconds);
    }
    expectFields(DateTime(k2040, "UTC"), {2040, 1, 1, 0, 0, 0});
    expectFields(DateTime(k2040, "Asia/Shanghai"), {2040, 1, 1, 8, 0, 0});
    expectFields(DateTime(-2208988800LL, "UTC"), {1900, 1, 1, 0, 0, 0});

    // Summer time must still apply in 2040: with the standard offset the instant would be 09:30
    // UTC, 3600 seconds later.
    const DateTime local(2040, 7, 1, 9, 30, 0, "Europe/London");
    EXPECT_EQ(local.secSince1970(), 2224744200LL);  // 2040-07-01 08:30 UTC (BST)
    expectFields(DateTime(local.secSince1970(), "Europe/London"), {2040, 7, 1, 9, 30, 0});

    // Starts ten seconds before the marker of the far future and ends ten seconds after it;
    // passing over that instant must not stop or change the arithmetic. The fields below put the
    // marker itself at 03:14:07 UTC.
    DateTime crossing(DateTime::kFutureSecSince1970 - 10, "UTC");
    crossing.addSeconds(20);
    EXPECT_EQ(crossing.secSince1970(), DateTime::kFutureSecSince1970 + 10);
    expectFields(crossing, {2038, 1, 19, 3, 14, 17});

    EXPECT_GT(DateTime::nowSecSince1970(), 1700000000LL);
}

// The calendar runs from year 1400 to 9999. An instant or a result beyond it becomes an invalid
// value, whereas local fields with such a year throw.
TEST(DateTimeTest, InstantsOutsideTheCalendarAreNotADateTime) {
    for (long long seconds : {-30000000000LL /* 1019 */, 300000000000LL /* 11476 */,
                              std::numeric_limits<long long>::max()}) {
        SCOPED_TRACE(seconds);
        const DateTime value(seconds, "UTC");
        EXPECT_EQ(value.description(), "not-a-date-time");
        EXPECT_EQ(value.year(), 0);
    }
    // The largest 64-bit count must not wrap around into an ordinary date when it is added.
    EXPECT_EQ(DateTime(0, "UTC").addSecondsCopy(std::numeric_limits<long long>::max()).description(),
              "not-a-date-time");
    // One month on would be January 10000, and twenty days back from 10 January 1400 would be 21
    // December 1399: each is just over an end of the calendar.
    EXPECT_EQ(DateTime(9999, 12, 1, 0, 0, 0, "UTC").addMonthsCopy(1).description(), "not-a-date-time");
    EXPECT_EQ(DateTime(1400, 1, 10, 0, 0, 0, "UTC").addDaysCopy(-20).description(), "not-a-date-time");
}

// The marker is one exact second, not a range: a second earlier or later is an ordinary value
// again. isFuture() therefore does not mean "later than now", and arithmetic on the marker loses
// its meaning. It keeps the zone it was made for, though its text does not show it.
TEST(DateTimeTest, FarFutureMarker) {
    const DateTime future = DateTime::future("Asia/Shanghai");
    EXPECT_TRUE(future.isFuture());
    EXPECT_EQ(future.description(), "DateTime(future)");
    EXPECT_EQ(future.tzid(), "Asia/Shanghai");

    const DateTime earlier = future.addSecondsCopy(-1);
    EXPECT_FALSE(earlier.isFuture());
    EXPECT_EQ(earlier.description(), "2038-Jan-19 11:14:06 CST");
    EXPECT_FALSE(future.addSecondsCopy(1).isFuture());
    EXPECT_FALSE(DateTime::now("UTC").isFuture());
}

// Weeks begin on Sunday. Sunday 6 March is its own week's start, while Saturday 5 March goes back
// six days to 28 February, across the end of a month. Each of the derived starts is a local
// midnight.
TEST(DateTimeTest, DerivedDayWeekAndMonthStarts) {
    const DateTime sunday(2016, 3, 6, 10, 0, 0, "Asia/Shanghai");
    expectFields(sunday.weekStart(), {2016, 3, 6, 0, 0, 0});
    const DateTime saturday(2016, 3, 5, 10, 0, 0, "Asia/Shanghai");
    expectFields(saturday.weekStart(), {2016, 2, 28, 0, 0, 0});
    EXPECT_EQ(saturday.weekStart().weekDay(), 0);

    const DateTime value(2016, 2, 17, 15, 45, 10, "Asia/Shanghai");
    expectFields(value.dateStart(), {2016, 2, 17, 0, 0, 0});
    expectFields(value.monthStart(), {2016, 2, 1, 0, 0, 0});
    // The midnight that begins the last day, not the end of the month; 2016 is a leap year, so it
    // is the 29th.
    expectFields(value.monthLastDate(), {2016, 2, 29, 0, 0, 0});
    EXPECT_EQ(value.monthLastDate().tzid(), "Asia/Shanghai");

    EXPECT_TRUE(saturday.isSameWeek(DateTime(2016, 2, 28, 0, 0, 0, "Asia/Shanghai")));
    // These two are only a day apart, but the week turns between them; the next check takes the
    // last second of the Sunday's week.
    EXPECT_FALSE(saturday.isSameWeek(sunday));
    EXPECT_TRUE(sunday.isSameWeek(DateTime(2016, 3, 12, 23, 59, 59, "Asia/Shanghai")));
}

// The day predicates cannot be built on dateStart(), which has no valid result here and would make
// every comparison false. 7 September 2025 is also a Sunday, so the missing midnight is the start
// of the week as well, and isSameWeek() has to manage without it.
TEST(DateTimeTest, PredicatesOnDaysWithoutALocalMidnight) {
    // In Santiago the clock jumps from 24:00 to 01:00 on 2025-09-07: that
    // day's midnight does not exist, yet the day is a day like any other.
    const DateTime morning(2025, 9, 7, 10, 0, 0, "America/Santiago");
    EXPECT_EQ(morning.dateStart().description(), "not-a-date-time");
    const DateTime evening(2025, 9, 7, 22, 0, 0, "America/Santiago");
    EXPECT_TRUE(morning.isSameDay(evening));
    EXPECT_TRUE(morning.isSameWeek(evening));
    EXPECT_EQ(evening.daysSince(morning), 0);
    // Only 14.5 hours lie between the two, yet the date has moved on by one.
    EXPECT_EQ(DateTime(2025, 9, 8, 0, 30, 0, "America/Santiago").daysSince(morning), 1);
}

// The years cover each leap rule: 1900 divides by 100 but not by 400, 2000 divides by both, 2016
// by 4 only. The last row shows that a month outside 1 to 12 is not rejected but counted as 30
// days.
TEST(DateTimeTest, MonthDayCountAndLeapYears) {
    struct Case {
        int year, month, days;
    };
    const Case cases[] = {
        {1900, 2, 28}, {2000, 2, 29}, {2016, 2, 29}, {2015, 2, 28}, {2016, 1, 31}, {2016, 4, 30},
        {2016, 7, 31}, {2016, 8, 31}, {2016, 9, 30}, {2016, 12, 31}, {2016, 13, 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::monthDayCount(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
    EXPECT_TRUE(DateTime::isLeapYear(2000));
    EXPECT_TRUE(DateTime::isLeapYear(2024));
    EXPECT_FALSE(DateTime::isLeapYear(1900));
    EXPECT_FALSE(DateTime::isLeapYear(2023));
}

// Midnight UTC and 08:00 in Shanghai are one instant and compare equal, although their fields and
// identifiers differ. Equality therefore does not promise that two values print alike.
TEST(DateTimeTest, ComparisonUsesTheInstantOnly) {
    const DateTime shanghai(2016, 3, 5, 8, 0, 0, "Asia/Shanghai");
    const DateTime utc(2016, 3, 5, 0, 0, 0, "UTC");
    EXPECT_TRUE(shanghai == utc);
    EXPECT_FALSE(shanghai < utc);
    EXPECT_TRUE(utc < utc.addSecondsCopy(1));
}

// Changing a copy, by days or by seconds, must leave the value it was taken from as it was.
TEST(DateTimeTest, CopiesShareNothingThatChanges) {
    DateTime original(2016, 3, 5, 8, 0, 0, "Asia/Shanghai");
    DateTime copy = original;
    copy.addDays(1);
    copy.addSeconds(60);
    expectFields(original, {2016, 3, 5, 8, 0, 0});
    expectFields(copy, {2016, 3, 6, 8, 1, 0});
}

// An identifier is a name, never a file path. The last two would lead to Tokyo's data if they were
// followed as paths, and the offset would then be nine hours instead of zero. The caller gets its
// own identifier back unchanged, so tzid() does not reveal that the zone was not found.
TEST(DateTimeTest, UnresolvableZoneReadsAsUtcAndKeepsItsIdentifier) {
    for (const char* tzid : {"Mars/Olympus_Mons", "Customized Time Zone", "../../etc/passwd",
                             "/usr/share/zoneinfo/Asia/Tokyo", "Asia/../Asia/Tokyo"}) {
        SCOPED_TRACE(tzid);
        const DateTime value(2016, 3, 5, 8, 0, 0, tzid);
        EXPECT_EQ(value.tzid(), tzid);
        EXPECT_EQ(value.gmtOffset(), 0);
        EXPECT_EQ(value.secSince1970(), DateTime(2016, 3, 5, 8, 0, 0, "UTC").secSince1970());
        EXPECT_EQ(DateTime::timeZoneRulePosixString(tzid), "");
    }
}

// The Etc names carry the reversed sign of POSIX: "Etc/GMT-14" is fourteen hours ahead of UTC. The
// offset of India, 19800 seconds, is five and a half hours, so offsets cannot be held in whole
// hours.
TEST(DateTimeTest, ZonesOutsideTheTableComeFromTheSystemZoneDatabase) {
    struct Case {
        const char* tzid;
        int offset;
        const char* printed;  // 2016-01-01 00:00 UTC
    };
    const Case cases[] = {
        {"Asia/Kolkata", 19800, "2016-Jan-01 05:30:00 IST"},
        {"Asia/Calcutta", 19800, "2016-Jan-01 05:30:00 IST"},
        {"Etc/GMT-14", 14 * 3600, "2016-Jan-01 14:00:00 +14"},
        {"Etc/UTC", 0, "2016-Jan-01 00:00:00 UTC"},
        {"CET", 3600, "2016-Jan-01 01:00:00 CET"},
        {"EST5EDT", -5 * 3600, "2015-Dec-31 19:00:00 EST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tzid);
        const DateTime value(1451606400LL, c.tzid);
        EXPECT_EQ(value.gmtOffset(), c.offset);
        EXPECT_EQ(value.description(), c.printed);
    }
    // A zone loaded this way brings its daylight rules too, not just one offset: July prints CEST.
    EXPECT_EQ(DateTime(2016, 7, 1, 12, 0, 0, "CET").description(), "2016-Jul-01 12:00:00 CEST");
}

TEST(DateTimeTest, AliasesResolveTheSameWayInEveryOperation) {
    // 2016-03-05 03:00 UTC is still 4 March in Los Angeles.
    const long long instant = 1457146800LL;
    const DateTime pacific(instant, "US/Pacific");
    const DateTime angeles(instant, "America/Los_Angeles");
    const DateTime utc(instant, "UTC");

    expectFields(pacific, {2016, 3, 4, 19, 0, 0});
    // The alias is resolved for reading only; the value keeps the name it was given.
    EXPECT_EQ(pacific.tzid(), "US/Pacific");

    // The local dates differ, 5 March in UTC and 4 March in Los Angeles, but it is one instant.
    // Both values must be read in the same zone before their dates are compared.
    EXPECT_TRUE(utc.isSameDay(pacific));
    EXPECT_EQ(utc.isSameDay(pacific), utc.isSameDay(angeles));
    EXPECT_EQ(utc.daysSince(pacific), 0);
    EXPECT_TRUE(utc.isSameWeek(pacific));
    EXPECT_EQ(DateTime::timeZoneRulePosixString("US/Pacific"),
              DateTime::timeZoneRulePosixString("America/Los_Angeles"));
    // Without this check, two empty strings from two failed lookups would pass as equal above.
    EXPECT_NE(DateTime::timeZoneRulePosixString("America/Los_Angeles"), "");

    // A Windows zone name from a calendar invitation.
    expectFields(DateTime(instant, "Pacific Standard Time"), {2016, 3, 4, 19, 0, 0});
    expectFields(DateTime(instant, "China Standard Time"), {2016, 3, 5, 11, 0, 0});
}

// Kiritimati and Pago Pago are 25 hours apart, so their dates always differ, and a mix-up with the
// machine's own zone or UTC would show in at least one of them.
TEST(DateTimeTest, TodayAndYesterdayInAZone) {
    for (const char* tzid : {"Asia/Shanghai", "US/Pacific", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(tzid);
        const long long before = DateTime::nowSecSince1970();
        const DateTime now = DateTime::now(tzid);
        const DateTime yesterday = DateTime::yesterday(tzid);
        const DateTime start = now.dateStart();
        // Skip the rare run that crosses local midnight while it runs.
        if (DateTime(before, tzid).day() != now.day()) continue;

        EXPECT_TRUE(now.isToday(tzid));
        EXPECT_FALSE(now.isYesterday(tzid));
        EXPECT_TRUE(yesterday.isYesterday(tzid));
        EXPECT_FALSE(yesterday.isToday(tzid));
        EXPECT_EQ(yesterday.tzid(), tzid);
        // yesterday() gives the midnight that begins the day, not this moment a day ago.
        EXPECT_EQ(yesterday.hour(), 0);
        EXPECT_EQ(start.daysSince(yesterday), 1);
        // The last second before today's midnight is the far edge of yesterday.
        EXPECT_TRUE(start.addSecondsCopy(-1).isYesterday(tzid));
        // The same instant read in the zone of the other identifier.
        EXPECT_TRUE(DateTime(now.secSince1970(), "UTC").isToday(tzid));
    }
}

TEST(DateTimeTest, EmptyIdentifierIsThePlatformZone) {
    // Must come before the first lookup of the local zone, and lives until the end of the test,
    // when the former value returns.
    const ScopedTZ tz("Asia/Tokyo");
    EXPECT_EQ(DateTime::localTimeZoneName(), "Asia/Tokyo");
    const DateTime local(0, "");
    // An explicit empty identifier stays empty in the value, while localNow() and localYesterday()
    // carry the resolved name.
    EXPECT_EQ(local.tzid(), "");
    EXPECT_EQ(local.hour(), 9);
    EXPECT_EQ(local.gmtOffset(), 9 * 3600);
    EXPECT_EQ(DateTime::localNow().tzid(), "Asia/Tokyo");
    EXPECT_TRUE(DateTime::localNow().isToday("Asia/Tokyo"));
    EXPECT_EQ(DateTime::localYesterday().tzid(), "Asia/Tokyo");
    EXPECT_EQ(DateTime::timeZoneRulePosixString(""), DateTime::timeZoneRulePosixString("Asia/Tokyo"));
}

// "M3.2.0" is the second Sunday of March and "M11.1.0" the first Sunday of November, both at
// 02:00. Offsets count east as positive, so New York is -05; the $TZ variable uses the opposite
// sign, and this text must not be put there unchanged. A zone without daylight time has no rule
// part.
TEST(DateTimeTest, PosixRuleTextOfAZone) {
    EXPECT_EQ(DateTime::timeZoneRulePosixString("America/New_York"), "EST-05EDT+01,M3.2.0/02:00,M11.1.0/02:00");
    EXPECT_EQ(DateTime::timeZoneRulePosixString("Asia/Shanghai"), "CST+08");
    // UTC gives the same empty text as a zone that cannot be resolved, so an empty result does not
    // prove a failure.
    EXPECT_EQ(DateTime::timeZoneRulePosixString("UTC"), "");
}

// A stream must show the same text as description(), for the marker as well as for an ordinary
// value, and allow further output after it.
TEST(DateTimeTest, StreamOutputUsesTheStreamsFacet) {
    std::ostringstream out;
    out << DateTime(2016, 3, 5, 14, 3, 7, "Asia/Shanghai") << " and " << DateTime::future("UTC");
    EXPECT_EQ(out.str(), "2016-Mar-05 14:03:07 CST and DateTime(future)");
}

}  // namespace
