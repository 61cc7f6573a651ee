/*
 * Expands a repeat rule into calendar days by walking its periods, one day, week, month or year at
 * a time, from the event's first date. RuleOf copies the stored recurrence into a plain Rule,
 * PeriodDays lists the candidate days of period k, and ForEachRecurrenceDay drops those before the
 * first day, counts the rest and hands them to a visitor. RecurrenceOccurrences is such a visitor:
 * it adds the time of day, the UNTIL test and the limit. Dates are handled as day numbers since
 * 1970-01-01, so stepping and comparing are integer arithmetic, and a year, month and day are
 * worked out where a filter or the result needs them. The walk relies on each period's days being
 * ascending and on period starts growing with k, because it stops at the first day on or past its
 * bound.
 */
#include "src/calendar_min/item/recurrence_occurrences.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "local_time.h"
#include "src/calendar_min/codec/calendar_codec.h"

namespace wan {

// Named, not anonymous: these helpers share a unity batch with the kit's
// other files.
namespace occurrence_math {

constexpr int64_t kSecondsPerDay = 86400;
// The values compared with CalendarRecurrence::freq(). Any other value makes IsDayRecurrence
// false, and the event is then given its first day alone.
constexpr int32_t kDaily = 0;
constexpr int32_t kWeekly = 1;
constexpr int32_t kMonthly = 2;
constexpr int32_t kYearly = 5;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day comes last. 2024-02-29 becomes day index 337 + 28 = 365 of the year that began in
    // March 2023.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates toward zero, so negative years are shifted by 399 to round down:
    // year -1 gives era -1, not 0, and yearOfEra stays within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // The fraction adds up the month lengths from March: 0 for March, 155 / 5 = 31 for April, 308
    // / 5 = 61 for May.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01, where the eras
    // begin, and 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil, undoing its steps in reverse order through the same eras and
// March-based years. The two must keep the same constants, or a day converted there and back would
// move.
void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. Day 1460, the leap day that
    // ends the fourth year, gives 1459 / 365 = 3; a plain division would already give 4.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // Month indexes 10 and 11 are January and February, which belong to the next civil year; the
    // line below adds that year back.
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// 0 Sunday to 6 Saturday (1970-01-01 was a Thursday).
int32_t WeekdayOf(int64_t days) { return static_cast<int32_t>(((days % 7) + 7 + 4) % 7); }

// The month must be 1 to 12, since it indexes the table directly. Callers that take a month from a
// rule or an event check it first.
int32_t DaysInMonth(int32_t year, int32_t month) {
    static const int32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

// A rule's lists in plain form. The sets are sorted and free of duplicates, which the expansion
// uses to produce days in ascending order. An empty list sets no limit, and an ordinal of 0 in
// `days` means every such weekday.
struct Rule {
    int32_t freq = -4;
    int32_t interval = 1;
    int32_t weekStart = 0;
    std::vector<std::pair<int32_t, int32_t>> days;  // weekday, ordinal
    std::set<int32_t> monthDays;
    std::set<int32_t> months;
    std::set<int32_t> yearDays;
    std::set<int32_t> weekNumbers;
    std::set<int32_t> setPositions;
};

// The days (since 1970) of one month the rule names; `fallbackDay` when it
// names none by day.
std::vector<int64_t> DaysOfMonth(const Rule& rule, int32_t year, int32_t month, int32_t fallbackDay) {
    const int32_t length = DaysInMonth(year, month);
    const int64_t first = DaysFromCivil(year, month, 1);
    std::set<int32_t> byMonthDay;
    for (int32_t d : rule.monthDays) {
        // Negative days count from the month's end: in a 30-day month -1 gives 30, while -31 gives
        // 0 and is dropped below.
        const int32_t day = d > 0 ? d : length + d + 1;
        if (d != 0 && day >= 1 && day <= length) byMonthDay.insert(day);
    }
    std::set<int32_t> byDay;
    for (const auto& [weekday, ordinal] : rule.days) {
        // The first date in the month with this weekday. When the 1st is a Wednesday (3) and
        // Tuesday (2) is wanted, 1 + (2 - 3 + 7) % 7 gives the 7th.
        const int32_t firstMatch = 1 + (weekday - WeekdayOf(first) + 7) % 7;
        if (ordinal == 0) {
            for (int32_t day = firstMatch; day <= length; day += 7) byDay.insert(day);
        } else if (ordinal > 0) {
            // A fifth weekday that the month does not have is left out, not moved to the fourth.
            const int32_t day = firstMatch + 7 * (ordinal - 1);
            if (day <= length) byDay.insert(day);
        } else {
            // With the first match on the 7th of a 30-day month, the last is 7 + 7 * (23 / 7) =
            // 28. Ordinal -1 keeps it and -2 gives the 21st.
            const int32_t lastMatch = firstMatch + 7 * ((length - firstMatch) / 7);
            const int32_t day = lastMatch + 7 * (ordinal + 1);
            if (day >= 1) byDay.insert(day);
        }
    }
    std::set<int32_t> chosen;
    // The rule's own lists are tested, not the computed sets. A rule for the 31st therefore gives
    // nothing in April, instead of falling back to the event's own day.
    if (!rule.monthDays.empty() && !rule.days.empty()) {
        // Month days and weekdays together must both hold, so Friday with 13 leaves a Friday the
        // 13th. The algorithm needs sorted input, which the sets provide.
        std::set_intersection(byMonthDay.begin(), byMonthDay.end(), byDay.begin(), byDay.end(),
                              std::inserter(chosen, chosen.begin()));
    } else if (!rule.monthDays.empty()) {
        chosen = std::move(byMonthDay);
    } else if (!rule.days.empty()) {
        chosen = std::move(byDay);
    } else if (fallbackDay <= length) {
        // Months too short for the event's day are skipped: an event on the 31st has no occurrence
        // in April rather than one on the 30th.
        chosen.insert(fallbackDay);
    }
    std::vector<int64_t> out;
    for (int32_t day : chosen) out.push_back(first + day - 1);
    return out;
}

// The days of one year the rule names by weekday without naming months: the
// ordinals count within the year.
std::vector<int64_t> WeekdaysOfYear(const Rule& rule, int32_t year) {
    const int64_t first = DaysFromCivil(year, 1, 1);
    // The first day of the next year, so the range excludes it and leap years need no separate
    // case.
    const int64_t end = DaysFromCivil(year + 1, 1, 1);
    std::set<int64_t> chosen;
    for (const auto& [weekday, ordinal] : rule.days) {
        const int64_t firstMatch = first + (weekday - WeekdayOf(first) + 7) % 7;
        if (ordinal == 0) {
            for (int64_t day = firstMatch; day < end; day += 7) chosen.insert(day);
        } else if (ordinal > 0) {
            const int64_t day = firstMatch + 7 * (ordinal - 1);
            if (day < end) chosen.insert(day);
        } else {
            // The last match is sought from `end - 1`, the year's last day; ordinal -1 then keeps
            // it and -2 goes one week back.
            const int64_t lastMatch = firstMatch + 7 * ((end - 1 - firstMatch) / 7);
            const int64_t day = lastMatch + 7 * (ordinal + 1);
            if (day >= first) chosen.insert(day);
        }
    }
    return {chosen.begin(), chosen.end()};
}

bool InMonths(const Rule& rule, int64_t day) {
    if (rule.months.empty()) return true;
    int32_t y = 0, m = 0, d = 0;
    CivilFromDays(day, y, m, d);
    return rule.months.count(m) > 0;
}

// Different lists must all match, while within one list a single match is enough. Ordinals are not
// looked at, so an entry for the second Tuesday accepts any Tuesday.
bool FitsDailyFilters(const Rule& rule, int64_t day) {
    if (!InMonths(rule, day)) return false;
    if (!rule.monthDays.empty()) {
        int32_t y = 0, m = 0, d = 0;
        CivilFromDays(day, y, m, d);
        const int32_t length = DaysInMonth(y, m);
        bool found = false;
        // A wanted day of 0 matches nothing, since d starts at 1. In a 31-day month -1 matches the
        // 31st.
        for (int32_t wanted : rule.monthDays) found = found || wanted == d || (wanted < 0 && length + wanted + 1 == d);
        if (!found) return false;
    }
    if (!rule.days.empty()) {
        bool found = false;
        for (const auto& entry : rule.days) found = found || entry.first == WeekdayOf(day);
        if (!found) return false;
    }
    return true;
}

// The days of one year a rule names by day of the year (negative ones count
// from the year's end), kept when they fit its months, month days and
// weekdays.
std::vector<int64_t> YearDaysOf(const Rule& rule, int32_t year) {
    const int64_t first = DaysFromCivil(year, 1, 1);
    const int64_t length = DaysFromCivil(year + 1, 1, 1) - first;
    std::set<int64_t> chosen;
    for (int32_t n : rule.yearDays) {
        // Converts to a zero-based index: 1 becomes 0 and -1 becomes length - 1. Day 366 of a
        // 365-day year has index 365 and is skipped. In such a year 365 and -1 name the same day,
        // which the set keeps once.
        const int64_t index = n > 0 ? n - 1 : length + n;
        if (n == 0 || index < 0 || index >= length) continue;
        const int64_t day = first + index;
        Rule plainDays = rule;
        for (auto& entry : plainDays.days) entry.second = 0;
        if (FitsDailyFilters(plainDays, day)) chosen.insert(day);
    }
    return {chosen.begin(), chosen.end()};
}

// 0 Monday to 6 Sunday, the numbering the week numbers are counted in.
int32_t MondayWeekday(int64_t days) { return (WeekdayOf(days) + 6) % 7; }

// The days of one year in the weeks the rule numbers, weeks starting on the
// rule's week start and week 1 being the first with four days in the year;
// negative numbers count from the year's last week. Days of week 1 of the
// next year and of the last week of the year before that lie in this year
// count as well.
std::vector<bool> WeekNumberMask(const Rule& rule, int32_t year) {
    const int64_t first = DaysFromCivil(year, 1, 1);
    const int32_t yearLength = static_cast<int32_t>(DaysFromCivil(year + 1, 1, 1) - first);
    // Moves the week start from Sunday-based to Monday-based numbering, to match MondayWeekday:
    // Monday goes from 1 to 0 and Sunday from 0 to 6.
    const int32_t wkst = (rule.weekStart + 6) % 7;
    const int32_t yearWeekday = MondayWeekday(first);
    // The seven spare entries let a week that begins in the last days of the year be marked past
    // its end; they are cut off before returning.
    std::vector<bool> mask(static_cast<size_t>(yearLength) + 7, false);
    auto weekdayAt = [&](int32_t index) { return (yearWeekday + index) % 7; };
    // The index of the year's first week-start day. 2021 began on a Friday (4), so with weeks
    // starting on Monday it is (7 - 4 + 0) % 7 = 3, the 4th of January.
    const int32_t firstWkst = (7 - yearWeekday + wkst) % 7;
    int32_t no1Wkst = firstWkst;
    int32_t weekYearLength = 0;
    if (no1Wkst >= 4) {
        // Four or more days before the first week start form week 1 themselves, so it is counted
        // from index 0 although it began in the year before. The length then includes its days
        // from that year: for 2020 with Monday weeks, 366 + 2 = 368.
        no1Wkst = 0;
        weekYearLength = yearLength + (yearWeekday - wkst + 7) % 7;
    } else {
        weekYearLength = yearLength - no1Wkst;
    }
    // Four or more leftover days make one more week. 368 days give 52 + 4 / 4 = 53 weeks for 2020,
    // and 362 give 51 + 5 / 4 = 52 for 2021.
    const int32_t weeks = weekYearLength / 7 + (weekYearLength % 7) / 4;
    // Marks up to seven days but stops at the next week start, because week 1 may be cut short by
    // the start of the year. In 2020 it marks indexes 0 to 4 and stops at Monday the 6th.
    auto markWeek = [&](int32_t index) {
        for (int32_t j = 0; j < 7 && index < static_cast<int32_t>(mask.size()); ++j) {
            mask[static_cast<size_t>(index)] = true;
            ++index;
            if (weekdayAt(index) == wkst) break;
        }
    };
    for (int32_t n : rule.weekNumbers) {
        // `n` is a copy, so the rule is unchanged. In a year of 53 weeks -1 becomes 53; numbers
        // still outside 1 to `weeks` are skipped.
        if (n < 0) n += weeks + 1;
        if (n <= 0 || n > weeks) continue;
        int32_t index = no1Wkst;
        if (n > 1) {
            index = no1Wkst + (n - 1) * 7;
            // When week 1 was counted from index 0 without being a full week, later weeks move
            // back by its missing days. Week 2 of 2020 is 0 + 7 - (7 - 5) = 5, Monday the 6th of
            // January.
            if (no1Wkst != firstWkst) index -= 7 - firstWkst;
        }
        markWeek(index);
    }
    // The last days of December can belong to week 1 of the next year. With Monday weeks in 2024
    // the index is 52 * 7 = 364, so the 30th and 31st of December are marked.
    if (rule.weekNumbers.count(1) > 0) {
        int32_t index = no1Wkst + weeks * 7;
        if (no1Wkst != firstWkst) index -= 7 - firstWkst;
        if (index < yearLength) markWeek(index);
    }
    // A non-zero value means the days before it belong to the last week of the year before. At 0
    // the year has no such days.
    if (no1Wkst != 0) {
        int32_t lastWeeks = -1;
        // -1 names the last week whatever its number, so that year's weeks need not be counted.
        if (rule.weekNumbers.count(-1) == 0) {
            const int64_t lastFirst = DaysFromCivil(year - 1, 1, 1);
            const int32_t lastWeekday = MondayWeekday(lastFirst);
            const int32_t lastNo1 = (7 - lastWeekday + wkst) % 7;
            const int32_t lastLength = static_cast<int32_t>(first - lastFirst);
            lastWeeks = lastNo1 >= 4 ? 52 + ((lastLength + (lastWeekday - wkst + 7) % 7) % 7) / 4
                                     : 52 + ((yearLength - no1Wkst) % 7) / 4;
        }
        if (rule.weekNumbers.count(lastWeeks) > 0) {
            for (int32_t i = 0; i < no1Wkst; ++i) mask[static_cast<size_t>(i)] = true;
        }
    }
    mask.resize(static_cast<size_t>(yearLength));
    return mask;
}

// The days of one year a rule names by week number, kept when they fit
// its months, days of the year and of the month, and weekdays.
std::vector<int64_t> WeekNumberDaysOf(const Rule& rule, int32_t year) {
    const int64_t first = DaysFromCivil(year, 1, 1);
    const std::vector<bool> mask = WeekNumberMask(rule, year);
    const auto length = static_cast<int64_t>(mask.size());
    Rule plainDays = rule;
    for (auto& entry : plainDays.days) entry.second = 0;
    std::vector<int64_t> out;
    for (int64_t i = 0; i < length; ++i) {
        if (!mask[static_cast<size_t>(i)]) continue;
        // A day of the year may be named from either end: the last day of a 365-day year, i = 364,
        // matches 365 or -1.
        if (!rule.yearDays.empty() && rule.yearDays.count(static_cast<int32_t>(i + 1)) == 0 &&
            rule.yearDays.count(static_cast<int32_t>(i - length)) == 0) {
            continue;
        }
        if (FitsDailyFilters(plainDays, first + i)) out.push_back(first + i);
    }
    return out;
}

// The candidate days of period `k` (the k-th day, week, month or year from
// the first one, interval included), in order, before set positions.
std::vector<int64_t> PeriodDays(const Rule& rule, const OccurrenceStart& first, int64_t firstDay, int64_t k) {
    // May stay empty, for instance for February under a rule for the 30th. The caller then simply
    // moves on to the next period.
    std::vector<int64_t> days;
    switch (rule.freq) {
        case kDaily: {
            const int64_t day = firstDay + k * rule.interval;
            if (FitsDailyFilters(rule, day)) days.push_back(day);
            break;
        }
        case kWeekly: {
            // Steps back to the week start before adding whole weeks, so intervals count calendar
            // weeks and not spans from the event's day. A Sunday event with weeks starting on
            // Monday goes back (0 - 1 + 7) % 7 = 6 days.
            const int64_t weekBegins = firstDay - (WeekdayOf(firstDay) - rule.weekStart + 7) % 7 + 7 * k * rule.interval;
            for (int64_t day = weekBegins; day < weekBegins + 7; ++day) {
                // Without listed weekdays the event repeats on the weekday of its first day.
                bool wanted = rule.days.empty() ? WeekdayOf(day) == WeekdayOf(firstDay) : false;
                for (const auto& entry : rule.days) wanted = wanted || entry.first == WeekdayOf(day);
                if (wanted && InMonths(rule, day)) days.push_back(day);
            }
            break;
        }
        case kMonthly: {
            // Counts months through the years so that steps carry over: November 2024 is 24298,
            // and three months on, 24301 is 2025 with remainder 1, February.
            const int64_t index = static_cast<int64_t>(first.year) * 12 + (first.month - 1) + k * rule.interval;
            const int32_t year = static_cast<int32_t>(index / 12);
            const int32_t month = static_cast<int32_t>(index % 12) + 1;
            if (!rule.months.empty() && rule.months.count(month) == 0) break;
            days = DaysOfMonth(rule, year, month, first.day);
            break;
        }
        case kYearly: {
            const int32_t year = static_cast<int32_t>(first.year + k * rule.interval);
            // The order of these branches matters. Week numbers come first because
            // WeekNumberDaysOf also applies the days of the year, and months come before plain
            // weekdays because ordinals then count within each month instead of the year.
            if (!rule.weekNumbers.empty()) {
                days = WeekNumberDaysOf(rule, year);
            } else if (!rule.yearDays.empty()) {
                days = YearDaysOf(rule, year);
            } else if (!rule.months.empty()) {
                // The set yields months in ascending order, which keeps the joined days sorted for
                // the set positions and the caller's early stop.
                for (int32_t month : rule.months) {
                    // DaysOfMonth would index the month length table with this value.
                    if (month < 1 || month > 12) continue;
                    for (int64_t day : DaysOfMonth(rule, year, month, first.day)) days.push_back(day);
                }
            } else if (!rule.days.empty() && rule.monthDays.empty()) {
                days = WeekdaysOfYear(rule, year);
            } else if (!rule.monthDays.empty()) {
                for (int32_t month = 1; month <= 12; ++month) {
                    for (int64_t day : DaysOfMonth(rule, year, month, first.day)) days.push_back(day);
                }
            } else if (first.day <= DaysInMonth(year, first.month)) {
                // Reached when the rule has none of these lists. An event on 29 February recurs in
                // leap years alone, as other years fail the length test.
                days.push_back(DaysFromCivil(year, first.month, first.day));
            }
            break;
        }
        default: break;
    }
    // Positions count over the whole period, including days before the event's first day, which
    // are removed later by ForEachRecurrenceDay.
    if (rule.setPositions.empty() || days.empty()) return days;
    std::vector<int64_t> picked;
    const auto size = static_cast<int64_t>(days.size());
    for (int32_t position : rule.setPositions) {
        const int64_t index = position > 0 ? position - 1 : size + position;
        if (position != 0 && index >= 0 && index < size) picked.push_back(days[static_cast<size_t>(index)]);
    }
    // The set yields negative positions first, so {-1, 1} picks the last day before the first. In
    // a period with a single day both pick the same one, hence the removal of duplicates.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    return picked;
}

// How many years are looked at before a rule that names no date stops.
int64_t PeriodBound(int32_t freq) { return freq == kYearly ? 500 : 200; }

}  // namespace occurrence_math

namespace occurrence_math {

Rule RuleOf(const CalendarRecurrence& recurrence) {
    Rule rule;
    rule.freq = recurrence.freq();
    // An interval of 0 would keep every period at the same place, and the walk might never reach
    // its bound.
    rule.interval = recurrence.interval() > 0 ? recurrence.interval() : 1;
    rule.weekStart = recurrence.weekStart() >= 0 && recurrence.weekStart() <= 6 ? recurrence.weekStart() : 0;
    for (int32_t code : recurrence.byDayListOfWeek()) rule.days.emplace_back(WeekdayOfCode(code), OrdinalOfCode(code));
    rule.monthDays = recurrence.byDayListOfMonth();
    rule.months = recurrence.byMonthListOfYear();
    rule.yearDays = recurrence.byDayListOfYear();
    rule.weekNumbers = recurrence.byWeekListOfYear();
    rule.setPositions = recurrence.bySetPosList();
    return rule;
}

// The first day of period `k`: no candidate of that period lies before it.
int64_t PeriodFirstDay(const Rule& rule, const OccurrenceStart& first, int64_t firstDay, int64_t k) {
    switch (rule.freq) {
        case kDaily: return firstDay + k * rule.interval;
        case kWeekly: return firstDay - (WeekdayOf(firstDay) - rule.weekStart + 7) % 7 + 7 * k * rule.interval;
        case kMonthly: {
            const int64_t index = static_cast<int64_t>(first.year) * 12 + (first.month - 1) + k * rule.interval;
            return DaysFromCivil(index / 12, static_cast<int32_t>(index % 12) + 1, 1);
        }
        // Stands for the yearly case, since ForEachRecurrenceDay returns before this call for
        // frequencies that do not repeat by days.
        default: return DaysFromCivil(first.year + k * rule.interval, 1, 1);
    }
}

}  // namespace occurrence_math

bool IsDayRecurrence(const CalendarRecurrence& rule) {
    namespace om = occurrence_math;
    const int32_t freq = rule.freq();
    return freq == om::kDaily || freq == om::kWeekly || freq == om::kMonthly || freq == om::kYearly;
}

void ForEachRecurrenceDay(const CalendarRecurrence& recurrence, const OccurrenceStart& first, int64_t dayBound,
                          const std::function<bool(int64_t day)>& visit) {
    namespace om = occurrence_math;
    const om::Rule rule = om::RuleOf(recurrence);
    const int64_t firstDay = om::DaysFromCivil(first.year, first.month, first.day);
    if (!IsDayRecurrence(recurrence)) {
        if (firstDay < dayBound) visit(firstDay);
        return;
    }
    // -1 never equals `visited`, so a rule without a count runs until the bound or the visitor
    // stops it.
    const int64_t count = recurrence.count() > 0 ? recurrence.count() : -1;
    int64_t visited = 0;
    for (int64_t k = 0;; ++k) {
        // Also ends rules that never yield a day, such as 30 February every year, where the checks
        // inside the inner loop are never reached.
        if (om::PeriodFirstDay(rule, first, firstDay, k) >= dayBound) return;
        for (int64_t day : om::PeriodDays(rule, first, firstDay, k)) {
            // The first week, month or year can hold candidates before the event began. They are
            // skipped without using up the count.
            if (day < firstDay) continue;
            if (day >= dayBound) return;
            if (!visit(day)) return;
            // Counted after the visit, so a count of 3 ends right after the third day has been
            // handed over.
            if (++visited == count) return;
        }
    }
}

std::vector<Occurrence> RecurrenceOccurrences(const CalendarRecurrence& recurrence, const OccurrenceStart& first,
                                              size_t limit) {
    namespace om = occurrence_math;
    std::vector<Occurrence> out;
    // The visitor below stores an occurrence before it checks the limit, so a limit of 0 would
    // otherwise return one.
    if (limit == 0) return out;
    // Zero or less means no end. Otherwise it is compared with the start of each occurrence's day:
    // an UNTIL at noon still admits an event at 18:00 that day.
    const int64_t until = recurrence.until();
    const int64_t firstDay = om::DaysFromCivil(first.year, first.month, first.day);
    // A rule that names no date ever would otherwise be walked for ever.
    const int64_t bound = firstDay + om::PeriodBound(recurrence.freq()) * 366;
    ForEachRecurrenceDay(recurrence, first, bound, [&](int64_t day) {
        // Whole days are added to the first start, so the distance from `first.start` is a
        // multiple of 86400 seconds.
        const int64_t start = first.start + (day - firstDay) * om::kSecondsPerDay;
        // The until admits the whole day it falls on, as the instance
        // table's expansion reads it.
        if (IsDayRecurrence(recurrence) && until > 0 && start - first.secondOfDay > until) return false;
        Occurrence occurrence;
        om::CivilFromDays(day, occurrence.year, occurrence.month, occurrence.day);
        occurrence.start = start;
        out.push_back(occurrence);
        // Returning false stops the walk as soon as the last wanted occurrence is stored.
        return out.size() < limit;
    });
    return out;
}

OccurrenceStart OccurrenceStartOf(const CalendarEvent& event) {
    namespace om = occurrence_math;
    OccurrenceStart first;
    first.start = event.startTime();
    auto local = event.dtStart();
    // The month is checked before DaysInMonth uses it as an index. A date that does not exist,
    // such as 30 February, is treated like a missing one and the start time is used instead.
    if (local && local->month() >= 1 && local->month() <= 12 && local->day() >= 1 &&
        local->day() <= om::DaysInMonth(local->year(), local->month())) {
        first.year = local->year();
        first.month = local->month();
        first.day = local->day();
        first.secondOfDay = local->hour() * 3600 + local->minute() * 60 + local->second();
        return first;
    }
    // Rounds down for times before 1970, where plain division would round toward zero. A start of
    // -1 gives day -1, 1969-12-31, and 86399 as the second of the day.
    const int64_t days = first.start >= 0 ? first.start / om::kSecondsPerDay
                                          : (first.start - om::kSecondsPerDay + 1) / om::kSecondsPerDay;
    om::CivilFromDays(days, first.year, first.month, first.day);
    first.secondOfDay = static_cast<int32_t>(first.start - days * om::kSecondsPerDay);
    return first;
}

}  // namespace wan
