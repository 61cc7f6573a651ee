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
    auto* view = dynamic_cast<RecurrenceRule*>(&rule);
    // The occurrence an exception event replaces is no part of the
    // interface: a view's own row keeps it, or the exception would be
    // saved as an event of its own.
    const int64_t replaced = view ? view->row()->recurIDForException() : 0;
    if (type == zorvel_gen::FreqTypeNone && replaced == 0) return nullptr;
    auto row = std::make_shared<MutableCalendarRecurrence>();
    if (replaced != 0) row->setRecurIDForException(replaced);
    if (type == zorvel_gen::FreqTypeNone) {
        row->setFreq(view->row()->freq());
        return row;
    }
    row->setFreq(type > zorvel_gen::FreqTypeMonthly ? 5 : type - 4);
    row->setInterval(rule.interval());
    row->setDurationInSecond(rule.duration());
    row->setCount(rule.repeatCount());
    row->setUntil(rule.repeatEndDate());
    bool anyList = false;
    if (type >= zorvel_gen::FreqTypeWeekly) {
        // A view's own row keeps the ordinals ("the second Tuesday") that
        // the interface's weekday list cannot show, where the frequency has
        // them: a weekly rule repeats on the weekdays alone (RFC 5545 gives
        // BYDAY of a weekly rule no ordinal).
        const bool ordinals = view && type > zorvel_gen::FreqTypeWeekly;
        row->setByDayListOfWeek(ordinals ? view->row()->byDayListOfWeek() : setOf(rule.daysOfWeek(), -1));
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
    if (!editable_) return;
    // A weekday that stays listed keeps its stored codes, ordinals
    // included: the list given holds the weekdays alone, as daysOfWeek
    // reads them, so an editor that sets back what it read changes nothing.
    const std::set<int32_t> weekdays = setOf(days, -1);
    std::set<int32_t> codes;
    std::set<int32_t> kept;
    for (int32_t code : row_->byDayListOfWeek()) {
        if (weekdays.count(WeekdayOfCode(code)) == 0) continue;
        codes.insert(code);
        kept.insert(WeekdayOfCode(code));
    }
    for (int32_t weekday : weekdays) {
        if (kept.count(weekday) == 0) codes.insert(weekday);
    }
    row_->setByDayListOfWeek(codes);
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
