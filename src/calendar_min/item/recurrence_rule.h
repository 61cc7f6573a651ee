// `wan::RecurrenceRule`: one event's recurrence rule as the user interface
// sees it, a thin view over one writable rule row. Frequencies map to the
// interface's numbers (0 none, 4 daily, 5 weekly, 6 monthly, 7 yearly) and
// the days of the week shift by one (1 Sunday); every other value passes
// unchanged. An editable view writes through to the row's pending values
// (nothing reaches a database from here); a read-only view ignores every
// setter.
//
// Threads: no lock; used on its caller's thread, and its row must not be
// written from another thread meanwhile.
#pragma once

#include <memory>
#include <vector>

#include "src/calendar_min/zorvel_gen/recurrence_rule.h"

namespace wan {

class CalendarRecurrence;
class MutableCalendarRecurrence;

class RecurrenceRule final : public zorvel_gen::RecurrenceRule {
public:
    // A view over the rule's own mutable copy: the caller's row is never
    // touched.
    RecurrenceRule(const std::shared_ptr<CalendarRecurrence>& rule, bool editable);
    // An editable view sharing `row` with its giver.
    explicit RecurrenceRule(std::shared_ptr<MutableCalendarRecurrence> row);

    zorvel_gen::FreqType freqType() override;
    void setFreqType(zorvel_gen::FreqType type) override;
    int32_t repeatCount() override;
    void setRepeatCount(int32_t count) override;
    int64_t repeatEndDate() override;
    void setRepeatEndDate(int64_t date) override;
    int64_t duration() override;
    void setDuration(int64_t seconds) override;
    int32_t interval() override;
    void setInterval(int32_t interval) override;
    int32_t weekStart() override;
    void setWeekStart(int32_t day) override;
    std::vector<int32_t> daysOfWeek() override;
    void setDaysOfWeek(const std::vector<int32_t>& days) override;
    std::vector<int32_t> daysOfTheMonth() override;
    void setDaysOfTheMonth(const std::vector<int32_t>& days) override;
    std::vector<int32_t> monthsOfTheYear() override;
    void setMonthsOfTheYear(const std::vector<int32_t>& months) override;
    std::vector<int32_t> weeksOfTheYear() override;
    void setWeeksOfTheYear(const std::vector<int32_t>& weeks) override;
    std::vector<int32_t> daysOfTheYear() override;
    void setDaysOfTheYear(const std::vector<int32_t>& days) override;
    std::vector<int32_t> setPositions() override;
    void setSetPositions(const std::vector<int32_t>& positions) override;

    const std::shared_ptr<MutableCalendarRecurrence>& row() const { return row_; }

    // The row's frequency code of an interface value, and back.
    static int32_t FreqFromType(int32_t type);
    static int32_t TypeFromFreq(int32_t freq);
    // A new row holding what `rule` says, null when it does not repeat (and,
    // for a view, its row replaces no occurrence of a series). The
    // day, month and week lists are taken as the frequency reads them (the
    // days of the week from weekly on, the days of the month for a monthly
    // rule, the year's lists for a yearly one); the set positions only when
    // one of those lists is given. The days of the week of a monthly or
    // yearly `wan::RecurrenceRule` are its row's day codes, ordinals
    // included; a weekly rule keeps the weekdays alone.
    static std::shared_ptr<MutableCalendarRecurrence> RowOf(zorvel_gen::RecurrenceRule& rule);

private:
    const std::shared_ptr<MutableCalendarRecurrence> row_;
    const bool editable_;
};

}  // namespace wan
