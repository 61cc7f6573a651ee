// The generated interface of an event's recurrence rule as the user
// interface sees it. Slot order is the order below. Days of the week are
// 1 Sunday to 7 Saturday here; the week start is 0 Sunday to 6 Saturday.
#pragma once

#include <cstdint>
#include <vector>

namespace zorvel_gen {

// The system uses only these numbers; other values pass through unnamed.
enum FreqType : int32_t {
    FreqTypeNone = 0,
    FreqTypeDaily = 4,
    FreqTypeWeekly = 5,
    FreqTypeMonthly = 6,
    FreqTypeYearly = 7,
};

class RecurrenceRule {
public:
    virtual ~RecurrenceRule() = default;

    virtual FreqType freqType() = 0;
    virtual void setFreqType(FreqType type) = 0;
    virtual int32_t repeatCount() = 0;
    virtual void setRepeatCount(int32_t count) = 0;
    virtual int64_t repeatEndDate() = 0;
    virtual void setRepeatEndDate(int64_t date) = 0;
    virtual int64_t duration() = 0;
    virtual void setDuration(int64_t seconds) = 0;
    virtual int32_t interval() = 0;
    virtual void setInterval(int32_t interval) = 0;
    virtual int32_t weekStart() = 0;
    virtual void setWeekStart(int32_t day) = 0;
    virtual std::vector<int32_t> daysOfWeek() = 0;
    virtual void setDaysOfWeek(const std::vector<int32_t>& days) = 0;
    virtual std::vector<int32_t> daysOfTheMonth() = 0;
    virtual void setDaysOfTheMonth(const std::vector<int32_t>& days) = 0;
    virtual std::vector<int32_t> monthsOfTheYear() = 0;
    virtual void setMonthsOfTheYear(const std::vector<int32_t>& months) = 0;
    virtual std::vector<int32_t> weeksOfTheYear() = 0;
    virtual void setWeeksOfTheYear(const std::vector<int32_t>& weeks) = 0;
    virtual std::vector<int32_t> daysOfTheYear() = 0;
    virtual void setDaysOfTheYear(const std::vector<int32_t>& days) = 0;
    virtual std::vector<int32_t> setPositions() = 0;
    virtual void setSetPositions(const std::vector<int32_t>& positions) = 0;
};

}  // namespace zorvel_gen
