// Date texts and arithmetic against a fixed clock, zone and language: the
// session list's headers and row times, the mail header's time, relative
// texts in both languages, row times asked in list order, the days next to
// a change of the clocks, and the calendar arithmetic around month ends and
// daylight-saving days.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "tests/Infrastructure/Category/ui_test_env.h"

namespace {

using namespace kvm::date;
using quenrak::test::fixedUiEnv;
using quenrak::test::localTime;

// Shanghai keeps one UTC offset all through 2023 and 2024, so its days have 24 hours; the
// clock-change cases use Berlin and New York instead.
constexpr const char* kShanghai = "Asia/Shanghai";

QDateTime shanghai(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return localTime(kShanghai, y, mo, d, h, mi, s);
}

// Sunday 2024-03-10 09:00 in Shanghai.
QDateTime fixedNow() { return shanghai(2024, 3, 10, 9, 0); }

// One date with both of its texts: `header` is the section title above a group of rows, `row` the
// time shown in the row itself.
struct ListCase {
    const char* name;
    QDateTime date;
    const char* language;
    const char* header;
    const char* row;
};

TEST(DateDisplayTest, SessionListHeaderAndRowTimeFollowTheDayAndLanguage) {
    // The two texts part ways after today: the header goes on with "Yesterday" and weekday names,
    // while the row turns to month and day at once. Both add the year only when it is not the
    // clock's year.
    const std::vector<ListCase> cases = {
        {"today", shanghai(2024, 3, 10, 8, 5), "en", "Today", "08:05"},
        {"today", shanghai(2024, 3, 10, 8, 5), "zh-Hans", "今天", "08:05"},
        {"yesterday", shanghai(2024, 3, 9, 15, 30), "en", "Yesterday", "Mar 9"},
        {"yesterday", shanghai(2024, 3, 9, 15, 30), "zh-Hans", "昨天", "3月9日"},
        {"3 days ago", shanghai(2024, 3, 7, 12, 0), "en", "Thu", "Mar 7"},
        {"3 days ago", shanghai(2024, 3, 7, 12, 0), "zh-Hans", "周四", "3月7日"},
        {"8 days ago", shanghai(2024, 3, 2, 12, 0), "en", "Mar 2", "Mar 2"},
        {"8 days ago", shanghai(2024, 3, 2, 12, 0), "zh-Hans", "3月2日", "3月2日"},
        {"last year", shanghai(2023, 12, 25, 12, 0), "en", "Dec 25, 2023", "Dec 25, 2023"},
        {"last year", shanghai(2023, 12, 25, 12, 0), "zh-Hans", "2023年12月25日", "2023年12月25日"},
        // A date ahead of the clock is never "today" or a weekday.
        {"tomorrow", shanghai(2024, 3, 11, 10, 0), "en", "Mar 11", "Mar 11"},
        {"tomorrow", shanghai(2024, 3, 11, 10, 0), "zh-Hans", "3月11日", "3月11日"},
    };
    for (const ListCase& c : cases) {
        // Made anew for each case and undone at the end of the pass, so that a case sees only its
        // own language and the fixed clock, not the real day of the run.
        kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, QString::fromUtf8(c.language)));
        SCOPED_TRACE(std::string(c.name) + " " + c.language);
        EXPECT_EQ(descriptionForSessionSection(c.date), QString::fromUtf8(c.header));
        EXPECT_EQ(descriptionForSessionDisplay(c.date), QString::fromUtf8(c.row));
    }
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "en"));
    // The mail header keeps the clock time in all three cases: alone for today, after "Yesterday",
    // and after a full numeric date for a day ahead.
    EXPECT_EQ(descriptionForMailDisplay(shanghai(2024, 3, 11, 10, 0)), "2024-03-11 10:00");
    EXPECT_EQ(descriptionForMailDisplay(shanghai(2024, 3, 9, 7, 5)), "Yesterday 07:05");
    EXPECT_EQ(descriptionForMailDisplay(shanghai(2024, 3, 10, 7, 5)), "07:05");
}

// A list asks for its rows in date order; each row keeps its own day and
// year, and the texts follow a change of language.
TEST(DateDisplayTest, RowTimesInListOrderEachNameTheirOwnDay) {
    // The rows step back over the new year and then forward again, with neighbours one second
    // apart: midnight on January 1 reads "Jan 1" and the second before it "Dec 31, 2023". A day or
    // year carried over from the row before would show up here.
    const std::vector<std::pair<QDateTime, const char*>> rows = {
        {shanghai(2024, 3, 10, 8, 0), "08:00"},           {shanghai(2024, 1, 2, 0, 0), "Jan 2"},
        {shanghai(2024, 1, 1, 23, 59, 59), "Jan 1"},      {shanghai(2024, 1, 1, 0, 0), "Jan 1"},
        {shanghai(2023, 12, 31, 23, 59, 59), "Dec 31, 2023"}, {shanghai(2023, 12, 31, 0, 0), "Dec 31, 2023"},
        {shanghai(2024, 1, 1, 12, 0), "Jan 1"},           {shanghai(2024, 3, 9, 23, 59, 59), "Mar 9"},
        {shanghai(2024, 3, 10, 0, 0), "00:00"},
    };
    {
        kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "en"));
        for (const auto& [date, text] : rows) EXPECT_EQ(descriptionForSessionDisplay(date), text) << text;
    }
    {
        // Across the 23-hour day of Europe/Berlin.
        constexpr const char* kBerlin = "Europe/Berlin";
        kvm::ScopedUiEnv env(fixedUiEnv(localTime(kBerlin, 2024, 4, 10, 9, 0, 0), kBerlin, "en"));
        EXPECT_EQ(descriptionForSessionDisplay(localTime(kBerlin, 2024, 3, 31, 23, 30, 0)), "Mar 31");
        // March 31 has 23 hours in Berlin, so its midnight plus 24 hours is 01:00 on April 1. If
        // days were counted as 86400 seconds, 00:10 on April 1 would still be named "Mar 31".
        EXPECT_EQ(descriptionForSessionDisplay(localTime(kBerlin, 2024, 4, 1, 0, 10, 0)), "Apr 1");
        EXPECT_EQ(descriptionForSessionDisplay(localTime(kBerlin, 2024, 3, 31, 0, 10, 0)), "Mar 31");
        EXPECT_EQ(descriptionForSessionDisplay(localTime(kBerlin, 2024, 3, 30, 23, 50, 0)), "Mar 30");
    }
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "zh-Hans"));
    // The same day read "Mar 9" in the English block above; the text must come from the language
    // now in force, not from an earlier answer.
    EXPECT_EQ(descriptionForSessionDisplay(shanghai(2024, 3, 9, 12, 0)), QString::fromUtf8("3月9日"));
}

// The day before a change of the clocks has 23 or 25 hours; either way it
// is yesterday, never today.
TEST(DateDisplayTest, TheDayBeforeAClockChangeIsYesterday) {
    constexpr const char* kBerlin = "Europe/Berlin";
    // `now` differs per case because the clock itself has to stand on, or just after, the day of
    // the change.
    struct Case {
        QDateTime now;
        QDateTime date;
        const char* header;
        const char* row;
    };
    // In the last case April 1 at 00:30 is only 23.5 hours after the midnight that began March 31,
    // yet it must not read as today. October 27 is the opposite, a day of 25 hours.
    const std::vector<Case> cases = {
        {localTime(kBerlin, 2024, 4, 1, 9, 0, 0), localTime(kBerlin, 2024, 3, 31, 12, 0, 0), "Yesterday", "Mar 31"},
        {localTime(kBerlin, 2024, 10, 28, 9, 0, 0), localTime(kBerlin, 2024, 10, 27, 12, 0, 0), "Yesterday",
         "Oct 27"},
        {localTime(kBerlin, 2024, 3, 31, 9, 0, 0), localTime(kBerlin, 2024, 3, 31, 0, 30, 0), "Today", "00:30"},
        {localTime(kBerlin, 2024, 3, 31, 9, 0, 0), localTime(kBerlin, 2024, 4, 1, 0, 30, 0), "Apr 1", "Apr 1"},
    };
    for (const Case& c : cases) {
        kvm::ScopedUiEnv env(fixedUiEnv(c.now, kBerlin, "en"));
        SCOPED_TRACE(c.row);
        EXPECT_EQ(descriptionForSessionSection(c.date), c.header);
        EXPECT_EQ(descriptionForSessionDisplay(c.date), c.row);
    }
}

// A negative `secondsAgo` is a moment ahead of the clock.
struct RelativeCase {
    int64_t secondsAgo;
    const char* text;
};

TEST(DateDisplayTest, MillisecondTimestampsReadAsRelativeTexts) {
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "zh-Hans"));
    const int64_t nowMs = fixedNow().toMSecsSinceEpoch();
    const std::vector<RelativeCase> cases = {
        {-30, "刚刚"}, {59, "刚刚"}, {60, "1分钟前"}, {119, "1分钟前"}, {120, "2分钟前"},
        {3599, "59分钟前"}, {3600, "8:00"},
        // Exactly a day old at the same clock second is no longer yesterday.
        {86400, "3月9日"}, {86400 + 3600, "昨天"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        // The function takes milliseconds, hence the factor 1000. Minutes are rounded down: 119
        // seconds give 1 minute, 120 give 2. From 3600 seconds on, a moment of the same day shows
        // its clock time, here 8:00 without a leading zero.
        EXPECT_EQ(dateToString(nowMs - c.secondsAgo * 1000, true), QString::fromUtf8(c.text));
    }
    const int64_t lastYear = shanghai(2023, 12, 25, 7, 5).toMSecsSinceEpoch();
    // The flag set to true leaves the clock time out for an older date; false appends it.
    EXPECT_EQ(dateToString(lastYear, true), "2023-12-25");
    EXPECT_EQ(dateToString(lastYear, false), "2023-12-25 7:05");

    // 90 minutes back across midnight is another day of the month.
    kvm::ScopedUiEnv afterMidnight(fixedUiEnv(shanghai(2024, 3, 10, 0, 30), kShanghai, "en"));
    // Only 90 minutes have passed, but the calendar day decides once the first hour is over. The
    // environment made last is the one in force, so the text is English although the Chinese one
    // is still in scope.
    EXPECT_EQ(dateToString(shanghai(2024, 3, 9, 23, 0).toMSecsSinceEpoch(), true), "Yesterday");
}

TEST(DateDisplayTest, ChineseRelativeTimeCountsMinutesThenHours) {
    // The language is English on purpose: this text is Chinese whatever the environment says.
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "en"));
    const std::vector<RelativeCase> cases = {
        {-5, "刚刚"}, {59, "刚刚"}, {60, "1分钟前"}, {3599, "59分钟前"}, {3600, "1小时前"}, {86399, "23小时前"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        // Elapsed time goes before the calendar here: 86399 seconds ago is 09:00:01 on March 9,
        // already the day before, and still reads as 23 hours.
        EXPECT_EQ(formatDateStringForSession(fixedNow().addSecs(-c.secondsAgo)), QString::fromUtf8(c.text));
    }
    // 25 hours back, past the hour count, so the calendar day is named; older dates give month and
    // day with two digits each.
    EXPECT_EQ(formatDateStringForSession(shanghai(2024, 3, 9, 8, 0)), "昨天");
    EXPECT_EQ(formatDateStringForSession(shanghai(2024, 2, 1, 8, 0)), "02月01日");
}

TEST(DateDisplayTest, EnglishDisplayTextPrefixesTimeAndDay) {
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "en"));
    EXPECT_EQ(stringForDisplayFromDate(shanghai(2024, 3, 10, 8, 0), true), "at 8:00 AM");
    EXPECT_EQ(stringForDisplayFromDate(shanghai(2024, 3, 10, 8, 0), false), "8:00 AM");
    // This is March 3 at 10:00, a Sunday. The next date is 08:59 on the same March 3 and no longer
    // gets a weekday, so the limit is a moment seven days back and not a whole day.
    const QDateTime sixDays23Hours = fixedNow().addSecs(-(6 * 86400 + 23 * 3600));
    EXPECT_EQ(stringForDisplayFromDate(sixDays23Hours, true), "on Sunday");
    const QDateTime sevenDaysOneMinute = fixedNow().addSecs(-(7 * 86400 + 60));
    EXPECT_EQ(stringForDisplayFromDate(sevenDaysOneMinute, true), "on Mar 3");
    EXPECT_EQ(stringForDisplayFromDate(shanghai(2023, 3, 3, 12, 0), true), "on Mar 3, 2023");
    EXPECT_EQ(stringForDisplayFromDate(shanghai(2023, 3, 3, 12, 0), false), "Mar 3, 2023");
    // Seven calendar days back from now, across the spring change of the
    // clocks (a day of 23 hours): the same clock time a week ago.
    const QDateTime newYorkNow = localTime("America/New_York", 2024, 3, 12, 12, 0, 0);
    kvm::ScopedUiEnv newYork(fixedUiEnv(newYorkNow, "America/New_York", "en"));
    EXPECT_EQ(stringForDisplayFromDate(localTime("America/New_York", 2024, 3, 5, 12, 30, 0), false), "Tuesday");
    // Because of the lost hour only 167 hours and 1 minute have passed, less than 7 * 24 = 168. A
    // limit counted in seconds would still say "Tuesday"; seven calendar days back is 12:00, and
    // 11:59 lies before it.
    EXPECT_EQ(stringForDisplayFromDate(localTime("America/New_York", 2024, 3, 5, 11, 59, 0), false), "Mar 5");
}

TEST(DateArithmeticTest, SettingTheDayOfMonthCountsFromEitherEnd) {
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "en"));
    const QDateTime february = shanghai(2024, 2, 10, 14, 30, 15);
    // Pairs of the day asked for and the day expected, where 0 stands for no result. February 2024
    // has 29 days, so -1 is the 29th, -29 the 1st, and 30 and -30 fall outside.
    const std::vector<std::pair<int64_t, int>> days = {{29, 29}, {-1, 29}, {-29, 1}, {1, 1}, {30, 0}, {0, 0}, {-30, 0}};
    for (const auto& [n, expected] : days) {
        SCOPED_TRACE(n);
        const auto moved = dateBySettingMonthDayTo(february, n);
        if (expected == 0) {
            EXPECT_FALSE(moved.has_value());
        } else {
            ASSERT_TRUE(moved.has_value());
            // Only the day moves; the clock time 14:30:15 stays.
            EXPECT_EQ(*moved, shanghai(2024, 2, expected, 14, 30, 15));
        }
    }
    const QDateTime april = shanghai(2024, 4, 10);
    EXPECT_TRUE(hasThisDayIndex(april, 30));
    EXPECT_TRUE(hasThisDayIndex(april, -30));
    // Zero passes here, although dateBySettingMonthDayTo gives no date for it, so a true answer
    // for 0 does not mean that the day can be set.
    EXPECT_TRUE(hasThisDayIndex(april, 0));
    EXPECT_FALSE(hasThisDayIndex(april, 31));
    EXPECT_FALSE(hasThisDayIndex(april, -31));
    // Counts the days forward from the second weekday to the first, with Sunday as 1: from Monday
    // (2) to Sunday is 6 days, to Tuesday (3) is 1.
    EXPECT_EQ(daysIntervalsFromWeekday(1, 2), 6);
    EXPECT_EQ(daysIntervalsFromWeekday(3, 2), 1);
}

TEST(DateArithmeticTest, DayBoundsOnTheDayClocksGoForward) {
    constexpr const char* kBerlin = "Europe/Berlin";
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kBerlin, "en"));
    const QDateTime changeDay = localTime(kBerlin, 2024, 3, 31, 12, 0);
    EXPECT_EQ(beginningOfDay(changeDay), localTime(kBerlin, 2024, 3, 31, 0, 0));
    // endOfDay lies 24 hours after the day's start, which on this 23-hour day is 01:00 on April 1.
    // dateOfEndOfDay stays inside the calendar day, at its last millisecond.
    EXPECT_EQ(endOfDay(changeDay), localTime(kBerlin, 2024, 4, 1, 1, 0));
    EXPECT_EQ(dateOfEndOfDay(changeDay), localTime(kBerlin, 2024, 3, 31, 23, 59, 59, 999));
}

TEST(DateArithmeticTest, WeeksMonthsAndDifferences) {
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "en"));
    const QDateTime wednesday = shanghai(2024, 3, 6, 15, 20);
    EXPECT_EQ(weekday(wednesday), 4u);
    // The result is midnight, without the 15:20 of the input. A Monday gives its own midnight, not
    // the Monday a week later.
    EXPECT_EQ(nextMonday(wednesday), shanghai(2024, 3, 11));
    EXPECT_EQ(nextMonday(shanghai(2024, 3, 11, 9)), shanghai(2024, 3, 11));
    EXPECT_EQ(nearestFirstWeekdayOfDate(wednesday), shanghai(2024, 3, 3));
    // The week runs from Sunday to Saturday here. This one gives Saturday's last millisecond,
    // while endOfWeek gives Saturday at the input's clock time.
    EXPECT_EQ(dateOfEndOfWeek(wednesday), localTime(kShanghai, 2024, 3, 9, 23, 59, 59, 999));
    EXPECT_EQ(endOfWeek(wednesday), shanghai(2024, 3, 9, 15, 20));
    // With the week starting on weekday 2, Monday, Wednesday is its third day. The two start dates
    // below keep the clock time 15:20.
    EXPECT_EQ(weekdayIfWeekStartAt(wednesday, 2), 3);
    EXPECT_EQ(weekStartDateIfWeekStartAt(wednesday, 2), shanghai(2024, 3, 4, 15, 20));
    EXPECT_EQ(nextWeekStartDateIfWeekStartAt(wednesday, 2), shanghai(2024, 3, 11, 15, 20));
    EXPECT_EQ(endOfMonth(shanghai(2024, 2, 10, 8)), shanghai(2024, 2, 29, 8));
    // Despite the likeness to dateOfEndOfDay, this is the midnight that begins the last day, not
    // the last millisecond of the month; endOfMonth keeps the clock time.
    EXPECT_EQ(dateOfEndOfMonth(shanghai(2024, 2, 10, 8)), shanghai(2024, 2, 29));
    EXPECT_EQ(getWeekOfYear(shanghai(2024, 1, 3)), 1);
    EXPECT_EQ(getWeekOfYear(shanghai(2024, 1, 8)), 2);
    // Only year and month count: from November to March is 4, although just three full months and
    // ten days have passed.
    EXPECT_EQ(monthsIntervalsToDate(shanghai(2023, 11, 20), shanghai(2024, 3, 1)), 4);
    // Calendar days are counted, not elapsed time: these two moments are 26 hours apart and still
    // give 2.
    EXPECT_EQ(daysBetweenDate(shanghai(2024, 3, 1, 23), shanghai(2024, 3, 3, 1)), 2);
    EXPECT_EQ(dayIntervalSinceToday(shanghai(2024, 3, 3, 23)), 7u);
    // The count is unsigned, so a day ahead of the clock wraps to a huge number instead of -1. A
    // caller that asks for "fewer than 7 days" thereby leaves future dates out.
    EXPECT_GT(dayIntervalSinceToday(shanghai(2024, 3, 11)), uint64_t{1} << 60);
    EXPECT_EQ(stringDaysAgo(shanghai(2024, 3, 9, 23)), "Yesterday");
    EXPECT_EQ(stringDaysAgo(shanghai(2024, 3, 6, 23)), "4 days ago");
    // The input's UTC day is kept and its local midnight returned. 20:00 UTC on March 10 is
    // already 04:00 on March 11 in Shanghai, yet the result is the start of March 10 there.
    EXPECT_EQ(adjustTimeIntervalForAllDayEventTimeInterval(QDateTime(QDate(2024, 3, 10), QTime(20, 0), Qt::UTC).toSecsSinceEpoch()),
              shanghai(2024, 3, 10).toSecsSinceEpoch());
    EXPECT_EQ(getFormatYearMonthDay(shanghai(2024, 3, 7)), "20240307");
    EXPECT_EQ(toCalendarStartDateString(shanghai(2024, 3, 7, 9, 5)), "2024-3-7  9:05");
    // This text is Chinese in the English environment too.
    EXPECT_EQ(toIMMiddleDateString(shanghai(2024, 3, 9, 9, 5)), "昨天 9:05");
    ASSERT_TRUE(dateFromString("2024-03-07 09:05:00").has_value());
    // The text names no zone and is read in the environment's, here Shanghai. The check before it
    // must stop the test, as an empty result may not be dereferenced.
    EXPECT_EQ(*dateFromString("2024-03-07 09:05:00"), shanghai(2024, 3, 7, 9, 5));
    EXPECT_FALSE(dateFromString("not a date").has_value());
}

TEST(DateDisplayTest, NamesComeFromTheLanguagesTables) {
    kvm::ScopedUiEnv env(fixedUiEnv(fixedNow(), kShanghai, "zh-Hans"));
    EXPECT_EQ(getMonthName(shanghai(2024, 2, 1)), QString::fromUtf8("二月"));
    EXPECT_EQ(getWeekName(shanghai(2024, 3, 10)), QString::fromUtf8("周日"));
    // The same Sunday has two Chinese names, the short one above and this long one, so the two
    // functions are not interchangeable.
    EXPECT_EQ(getChinaWeekName2(shanghai(2024, 3, 10)), QString::fromUtf8("星期天"));
    // Chat times use the 12-hour clock with the half of the day in front: 14:05 becomes 2:05 in
    // the afternoon. For the day before, the word for yesterday goes ahead of both.
    EXPECT_EQ(formatDateStringForChat(shanghai(2024, 3, 10, 14, 5)), QString::fromUtf8("下午2:05"));
    EXPECT_EQ(formatDateStringForChat(shanghai(2024, 3, 9, 8, 5)), QString::fromUtf8("昨天 上午8:05"));
}

}  // namespace
