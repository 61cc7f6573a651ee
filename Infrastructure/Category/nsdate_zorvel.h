// The interface's one vocabulary for dates: calendar components, day, week,
// month and year arithmetic, bounds, differences, fixed formats and the
// display texts of the session list, the mail header and relative times.
//
// A date is an instant (`QDateTime`, in any zone or offset). Every calendar
// question is answered in the zone of `uiEnv()` with the Gregorian
// calendar; "current calendar" rows use the user's first weekday, the
// others Sunday. "Now" is `uiEnv().now()`. Formats are ICU patterns;
// formatters are cached per thread by pattern, zone and language. Pure
// functions of their arguments and `uiEnv()`; any thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace kvm::date {

using Date = QDateTime;

// Calendar units for `dateComponents`.
enum Unit : unsigned {
    UnitYear = 1u << 0, UnitMonth = 1u << 1, UnitDay = 1u << 2, UnitHour = 1u << 3,
    UnitMinute = 1u << 4, UnitSecond = 1u << 5, UnitWeekday = 1u << 6, UnitWeekOfMonth = 1u << 7,
};

// Components; fields outside the asked mask stay unset.
struct Components {
    std::optional<int64_t> year, month, day, hour, minute, second, weekday, weekOfMonth;
};

Date now();

// Components and calendar facts.
Components dateComponents(const Date& d, unsigned units);
Components dateComponentsDate(const Date& d);
uint64_t getYear(const Date& d);
uint64_t getMonth(const Date& d);
uint64_t getDay(const Date& d);
int32_t getHour(const Date& d);
int32_t getMinute(const Date& d);
int64_t year(const Date& d);
int64_t month(const Date& d);
int64_t day(const Date& d);
int64_t hour(const Date& d);
int64_t minute(const Date& d);
int64_t second(const Date& d);
uint64_t weekday(const Date& d);
int64_t weekdayIfWeekStartAt(const Date& d, int64_t firstWeekday);
int64_t numberOfDaysOfMonth(const Date& d);
int64_t weekdayInFirstDayOfMonth(const Date& d);
bool isThisYear(const Date& d);
int32_t getWeekOfYear(const Date& d);
double minuteOffset(const Date& d);
int64_t timeIntervalsSinceSelfDay(const Date& d);
bool hasThisDayIndex(const Date& d, int64_t n);
int64_t daysIntervalsFromWeekday(int64_t weekday, int64_t weekStart);

// Arithmetic.
Date tomorrow(const Date& d);
Date nextMonday(const Date& d);
Date dateMonthStart(const Date& d);
Date dateByAddingMonth(const Date& d, int64_t n);
Date dateByAppendingMonths(const Date& d, int64_t n);
Date dateAfterDay(const Date& d, int32_t n);
Date dateAfterMinute(const Date& d, int32_t n);
Date dateByAppendingYears(const Date& d, int64_t n);
Date dateByAppendingHours(const Date& d, int64_t n);
Date dateByAppendingMinutes(const Date& d, int64_t n);
Date dateByAppendingSeconds(const Date& d, int64_t n);
Date dateByAppendingDays(const Date& d, int64_t n);
Date dateByAddingDays(const Date& d, int64_t n);
Date dateBySubtractingDays(const Date& d, int64_t n);
Date dateWithDaysFromNow(int64_t n);
Date dateWithDaysBeforeNow(int64_t n);
Date dateTomorrow();
Date dateYesterday();
Date dateWithYear(int64_t year, int64_t month, int64_t day);
Date getDateTimeByCombineDayTime(const Date& day, const Date& time);
Date dateBySettingMonthDayToOne(const Date& d);
std::optional<Date> dateBySettingMonthDayTo(const Date& d, int64_t n);
Date toLocalTime(const Date& d);
Date toGlobalTime(const Date& d);
int64_t adjustTimeIntervalForAllDayEventTimeInterval(double secondsSince1970);
double adjustAlldayEventStartTimeFromLocalZoneToUTC(double secondsSince1970);

// Bounds.
Date beginningOfDay(const Date& d);
Date endOfDay(const Date& d);
Date dateOfStartOfDay(const Date& d);
Date dateOfEndOfDay(const Date& d);
Date beginningOfWeek(const Date& d);
Date endOfWeek(const Date& d);
Date nearestFirstWeekdayOfDate(const Date& d);
Date dateOfStartOfWeek(const Date& d);
Date dateOfEndOfWeek(const Date& d);
Date weekStartDateIfWeekStartAt(const Date& d, int64_t firstWeekday);
// For a date that is itself the first day of its week: the same clock time
// seven days later.
Date nextWeekStartDateIfWeekStartAt(const Date& d, int64_t firstWeekday);
Date beginningOfMonth(const Date& d);
Date endOfMonth(const Date& d);
Date dateOfStartOfMonth(const Date& d);
Date dateOfEndOfMonth(const Date& d);
Date dateOfStartOfYear(const Date& d);

// Differences (the receiver is the earlier end).
uint64_t dayIntervalSinceToday(const Date& d);
uint64_t daysAgo(const Date& d);
uint64_t daysAgoAgainstMidnight(const Date& d);
int64_t daysIntervalsToDate(const Date& d, const Date& other);
int64_t monthsIntervalsToDate(const Date& d, const Date& other);
int64_t yearsIntervalsToDate(const Date& d, const Date& other);
int64_t monthsBetweenDate(const Date& d, const Date& other);
int64_t daysBetweenDate(const Date& d, const Date& other);
int64_t minutesBetweenDate(const Date& d, const Date& other);
int64_t secondsBetweenDate(const Date& d, const Date& other);
int32_t dayAfterNumWithAnotherDate(const Date& d, const Date& other);
int32_t minutesAfterNumWithAnotherDate(const Date& d, const Date& other);

// Comparisons.
bool isEqualToDateIgnoringTime(const Date& d, const Date& other);
bool isToday(const Date& d);
bool isTomorrow(const Date& d);
bool isYesterday(const Date& d);
bool isSameWeekAsDate(const Date& d, const Date& other);

// Format strings, formatting and parsing.
QString dateFormatString();
QString timeFormatString();
QString timestampFormatString();
QString dbFormatString();
// Formats with the preferred-language locale.
QString stringWithFormat(const Date& d, const QString& pattern);
inline QString toString(const Date& d, const QString& pattern) { return stringWithFormat(d, pattern); }
QString string(const Date& d);
inline QString stringFromDate(const Date& d) { return string(d); }
inline QString stringFromDate(const Date& d, const QString& pattern) { return stringWithFormat(d, pattern); }
// There are no shared calendar or formatter objects to hand out
// (`currentCalendar`, `timeFormattter`, `dateFormatter`,
// `dateTimeFormatter`): callers name the pattern, and the per-thread
// caches above stand in for the shared formatters.
std::optional<Date> dateFromString(const QString& text);
std::optional<Date> dateFromString(const QString& text, const QString& pattern);
// ICU's date and time styles (icu::DateFormat::EStyle values; -1 none).
QString stringWithDateStyle(const Date& d, int dateStyle, int timeStyle);
QString getFormatYearMonthDay(const Date& d);
QString toIMShortDateString(const Date& d);
QString toIMMiddleDateString(const Date& d);
QString toIMLongDateString(const Date& d);
QString toIMFullDateString(const Date& d);
QString toShortDateString(const Date& d);
QString toCNShortDateString(const Date& d);
QString toCalendarStartDateString(const Date& d);
QString toCalendarEndDateString(const Date& d);
QString toLongDateString(const Date& d);
inline QString toString(const Date& d) { return toLongDateString(d); }
QString toFileNameString(const Date& d);
QString getMonthName(const Date& d);  // null for no month
QString getWeekName(const Date& d);
QString getChinaWeekName(const Date& d);
QString getChinaWeekName2(const Date& d);

// Formatting and parsing with the machine's locale (for the text helpers
// that the user's language does not concern); parsing is strict.
QString machineFormat(const Date& d, const QString& pattern);
std::optional<Date> machineParse(const QString& text, const QString& pattern);

// Display texts.
QString descriptionForSessionSection(const Date& d);
QString normalDesc(const Date& d);
QString descriptionForSessionDisplay(const Date& d);
QString descriptionForMailDisplay(const Date& d);
QString stringDaysAgo(const Date& d);
QString stringDaysAgoAgainstMidnight(const Date& d, bool againstMidnight);
QString stringForDisplayFromDate(const Date& d, bool prefixed = false);
QString dateToString(int64_t millisecondsSince1970, bool truncateTime);
QString formatDateStringForChat(const Date& d);
QString formatDateStringForSession(const Date& d);

}  // namespace kvm::date
