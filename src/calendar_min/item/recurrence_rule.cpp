#include "src/calendar_min/item/recurrence_rule.h"

#include <set>
#include <utility>

#include "calendar_recurrence.h"
#include "src/calendar_min/codec/calendar_codec.h"

namespace wan {

namespace {

std::vector<int32_t> listOf(const std::set<int32_t>& values, int32_t shift = 0) {
    std::vector<int32_t> out;
    out.reserve(values.size());
    for (int32_t value : values) out.push_back(value + shift);
    return out;
}

std::set<int32_t> setOf(const std::vector<int32_t>& values, int32_t shift = 0) {
    std::set<int32_t> out;
    for (int32_t value : values) out.insert(value + shift);
    return out;
}

}  // namespace

RecurrenceRule::RecurrenceRule(const std::shared_ptr<CalendarRecurrence>& rule, bool editable)
    : row_(rule ? rule->mutableCopy() : std::make_shared<MutableCalendarRecurrence>()), editable_(editable) {}

RecurrenceRule::RecurrenceRule(std::shared_ptr<MutableCalendarRecurrence> row)
    : row_(row ? std::move(row) : std::make_shared<MutableCalendarRecurrence>()), editable_(true) {}

int32_t RecurrenceRule::FreqFromType(int32_t type) { return type == zorvel_gen::FreqTypeYearly ? 5 : type - 4; }

int32_t RecurrenceRule::TypeFromFreq(int32_t freq) { return freq == 5 ? zorvel_gen::FreqTypeYearly : freq + 4; }

std::shared_ptr<MutableCalendarRecurrence> RecurrenceRule::RowOf(zorvel_gen::RecurrenceRule& rule) {
    const int32_t type = rule.freqType();
    if (type == zorvel_gen::FreqTypeNone) return nullptr;
    auto row = std::make_shared<MutableCalendarRecurrence>();
    row->setFreq(type > zorvel_gen::FreqTypeMonthly ? 5 : type - 4);
    row->setInterval(rule.interval());
    row->setDurationInSecond(rule.duration());
    row->setCount(rule.repeatCount());
    row->setUntil(rule.repeatEndDate());
    bool anyList = false;
    if (type >= zorvel_gen::FreqTypeWeekly) {
        row->setByDayListOfWeek(setOf(rule.daysOfWeek(), -1));
        anyList = anyList || !row->byDayListOfWeek().empty();
    }
    if (type == zorvel_gen::FreqTypeMonthly) {
        row->setByDayListOfMonth(setOf(rule.daysOfTheMonth()));
        anyList = anyList || !row->byDayListOfMonth().empty();
    }
    if (type >= zorvel_gen::FreqTypeYearly) {
        row->setByDayListOfYear(setOf(rule.daysOfTheYear()));
        row->setByMonthListOfYear(setOf(rule.monthsOfTheYear()));
        row->setByWeekListOfYear(setOf(rule.weeksOfTheYear()));
        anyList = anyList || !row->byDayListOfYear().empty() || !row->byMonthListOfYear().empty() ||
                  !row->byWeekListOfYear().empty();
    }
    if (anyList) row->setBySetPosList(setOf(rule.setPositions()));
    return row;
}

zorvel_gen::FreqType RecurrenceRule::freqType() { return static_cast<zorvel_gen::FreqType>(TypeFromFreq(row_->freq())); }

void RecurrenceRule::setFreqType(zorvel_gen::FreqType type) {
    if (!editable_) return;
    const int32_t freq = FreqFromType(type);
    // Setting the current frequency leaves the change bits as they were.
    if (freq != row_->freq()) row_->setFreq(freq);
}

int32_t RecurrenceRule::repeatCount() { return row_->count(); }
void RecurrenceRule::setRepeatCount(int32_t count) {
    if (editable_) row_->setCount(count);
}

int64_t RecurrenceRule::repeatEndDate() { return row_->until(); }
void RecurrenceRule::setRepeatEndDate(int64_t date) {
    if (editable_) row_->setUntil(date);
}

int64_t RecurrenceRule::duration() { return row_->durationInSecond(); }
void RecurrenceRule::setDuration(int64_t seconds) {
    if (editable_) row_->setDurationInSecond(seconds);
}

int32_t RecurrenceRule::interval() { return row_->interval(); }
void RecurrenceRule::setInterval(int32_t interval) {
    if (editable_ && interval > 0) row_->setInterval(interval);
}

int32_t RecurrenceRule::weekStart() { return row_->weekStart(); }
void RecurrenceRule::setWeekStart(int32_t day) {
    if (editable_) row_->setWeekStart(day);
}

std::vector<int32_t> RecurrenceRule::daysOfWeek() {
    // The weekdays alone: a day with an ordinal ("the second Tuesday") is
    // its weekday here.
    std::set<int32_t> weekdays;
    for (int32_t code : row_->byDayListOfWeek()) weekdays.insert(WeekdayOfCode(code));
    return listOf(weekdays, 1);
}
void RecurrenceRule::setDaysOfWeek(const std::vector<int32_t>& days) {
    if (editable_) row_->setByDayListOfWeek(setOf(days, -1));
}

std::vector<int32_t> RecurrenceRule::daysOfTheMonth() { return listOf(row_->byDayListOfMonth()); }
void RecurrenceRule::setDaysOfTheMonth(const std::vector<int32_t>& days) {
    if (editable_) row_->setByDayListOfMonth(setOf(days));
}

std::vector<int32_t> RecurrenceRule::monthsOfTheYear() { return listOf(row_->byMonthListOfYear()); }
void RecurrenceRule::setMonthsOfTheYear(const std::vector<int32_t>& months) {
    if (editable_) row_->setByMonthListOfYear(setOf(months));
}

std::vector<int32_t> RecurrenceRule::weeksOfTheYear() { return listOf(row_->byWeekListOfYear()); }
void RecurrenceRule::setWeeksOfTheYear(const std::vector<int32_t>& weeks) {
    if (editable_) row_->setByWeekListOfYear(setOf(weeks));
}

std::vector<int32_t> RecurrenceRule::daysOfTheYear() { return listOf(row_->byDayListOfYear()); }
void RecurrenceRule::setDaysOfTheYear(const std::vector<int32_t>& days) {
    if (editable_) row_->setByDayListOfYear(setOf(days));
}

std::vector<int32_t> RecurrenceRule::setPositions() { return listOf(row_->bySetPosList()); }
void RecurrenceRule::setSetPositions(const std::vector<int32_t>& positions) {
    if (editable_) row_->setBySetPosList(setOf(positions));
}

}  // namespace wan
