// The recurrence rule view: frequency and weekday mappings, the setters an
// editable view ignores, and a read-only view that never marks its row.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar_recurrence.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/recurrence_rule.h"

namespace {

using Row = wan::MutableCalendarRecurrence;

// Lets a list from the view be compared where its order is not part of the check. Duplicates
// vanish too, so it cannot show that a value came twice.
std::set<int32_t> sorted(const std::vector<int32_t>& values) { return {values.begin(), values.end()}; }

TEST(RecurrenceRuleView, EditsReachTheRowThroughTheInterfacesNumbers) {
    // Each edit goes through the view alone, and the check then looks at the row and, where the
    // numbers differ, at the view as well.
    struct Case {
        const char* what;
        std::function<void(wan::RecurrenceRule&)> edit;
        std::function<void(Row&, wan::RecurrenceRule&)> check;
    };
    const std::vector<Case> cases = {
        {"yearly stores 5 and reads 7", [](auto& v) { v.setFreqType(zorvel_gen::FreqTypeYearly); },
         [](Row& r, auto& v) {
             // Row and view numbers lie four apart, as with -4 and 0 for none. Yearly departs from
             // that: it is stored as 5, yet reads 7 and not 9.
             EXPECT_EQ(r.freq(), 5);
             EXPECT_EQ(v.freqType(), 7);
         }},
        {"none stores -4", [](auto& v) { v.setFreqType(zorvel_gen::FreqTypeNone); },
         [](Row& r, auto& v) {
             EXPECT_EQ(r.freq(), -4);
             EXPECT_EQ(v.freqType(), 0);
         }},
        {"the current frequency leaves the mask", [](auto& v) { v.setFreqType(zorvel_gen::FreqTypeDaily); },
         [](Row& r, auto&) { EXPECT_EQ(r.changeBits(), 0u); }},
        {"an interval of 0 or -2 is ignored",
         [](auto& v) {
             v.setInterval(0);
             v.setInterval(-2);
         },
         [](Row& r, auto&) {
             // Both values are dropped rather than clamped to 1: the row keeps its initial 0 and
             // no change bit is set.
             EXPECT_EQ(r.interval(), 0);
             EXPECT_EQ(r.changeBits(), 0u);
         }},
        {"an interval of 2 is stored", [](auto& v) { v.setInterval(2); },
         [](Row& r, auto& v) {
             EXPECT_EQ(r.interval(), 2);
             EXPECT_EQ(v.interval(), 2);
         }},
        {"days 1 and 7 are stored as 0 and 6", [](auto& v) { v.setDaysOfWeek({1, 7}); },
         [](Row& r, auto& v) {
             // The view counts weekdays from 1 and the row from 0, so each day is shifted down by
             // one when stored and up by one when read.
             EXPECT_EQ(r.byDayListOfWeek(), (std::set<int32_t>{0, 6}));
             EXPECT_EQ(sorted(v.daysOfWeek()), (std::set<int32_t>{1, 7}));
         }},
        {"the week start is not shifted", [](auto& v) { v.setWeekStart(1); },
         [](Row& r, auto& v) {
             // Unlike the weekdays above, this number is the same on both sides; shifting it too
             // would move the start of the week by a day.
             EXPECT_EQ(r.weekStart(), 1);
             EXPECT_EQ(v.weekStart(), 1);
         }},
        {"days of the month collapse", [](auto& v) { v.setDaysOfTheMonth({15, 15, 1}); },
         [](Row& r, auto&) { EXPECT_EQ(r.byDayListOfMonth(), (std::set<int32_t>{1, 15})); }},
        {"the other columns pass unchanged",
         [](auto& v) {
             v.setRepeatCount(3);
             v.setRepeatEndDate(1798761599);
             v.setDuration(3600);
             v.setMonthsOfTheYear({12});
             v.setWeeksOfTheYear({-1});
             v.setDaysOfTheYear({100});
             v.setSetPositions({-1, 2});
         },
         [](Row& r, auto& v) {
             EXPECT_EQ(r.count(), 3);
             EXPECT_EQ(r.until(), 1798761599);
             EXPECT_EQ(r.durationInSecond(), 3600);
             EXPECT_EQ(v.monthsOfTheYear(), (std::vector<int32_t>{12}));
             EXPECT_EQ(v.weeksOfTheYear(), (std::vector<int32_t>{-1}));
             EXPECT_EQ(v.daysOfTheYear(), (std::vector<int32_t>{100}));
             // Compared as a set because two positions may come back in either order; the
             // single-element lists above need no such care.
             EXPECT_EQ(sorted(v.setPositions()), (std::set<int32_t>{-1, 2}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh row for each case, so the change bits start at 0 and no edit leaks into the next
        // check. The view shares this row, which is how its edits become visible here.
        auto row = std::make_shared<Row>();  // freq 0: daily
        wan::RecurrenceRule view(row);
        EXPECT_EQ(view.freqType(), zorvel_gen::FreqTypeDaily);
        c.edit(view);
        c.check(*row, view);
    }
}

TEST(RecurrenceRuleView, ARowMadeOfAViewKeepsWhatTheInterfaceCannotShow) {
    // An exception event's rule: it replaces one occurrence and repeats not.
    auto exception = std::make_shared<Row>();
    exception->setFreq(-4);
    // This value is what makes RowOf return a row although the frequency is -4; the next block has
    // the same frequency without it and gets none.
    exception->setRecurIDForException(1781515800);
    wan::RecurrenceRule exceptionView(exception);
    auto kept = wan::RecurrenceRule::RowOf(exceptionView);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->recurIDForException(), 1781515800);
    EXPECT_EQ(kept->freq(), -4);

    // A rule that does not repeat and replaces nothing is no row.
    auto single = std::make_shared<Row>();
    single->setFreq(-4);
    wan::RecurrenceRule singleView(single);
    EXPECT_FALSE(wan::RecurrenceRule::RowOf(singleView));

    // The last Friday of each month keeps its ordinal.
    auto monthly = std::make_shared<Row>();
    monthly->setFreq(2);
    monthly->setByDayListOfWeek({wan::WeekdayCode(5, -1)});
    wan::RecurrenceRule monthlyView(monthly);
    // The view shows Friday as 6 and has no place for the ordinal -1, so the caller sees a plain
    // weekday.
    EXPECT_EQ(monthlyView.daysOfWeek(), (std::vector<int32_t>{6}));
    // Writing back the days just read must not turn the last Friday of the month into every
    // Friday, so the row's ordinal has to outlive a list that does not mention it.
    monthlyView.setDaysOfWeek(monthlyView.daysOfWeek());
    EXPECT_EQ(wan::RecurrenceRule::RowOf(monthlyView)->byDayListOfWeek(), (std::set<int32_t>{wan::WeekdayCode(5, -1)}));

    // Made weekly, it repeats on every Friday: a weekly rule has no ordinals.
    monthlyView.setFreqType(zorvel_gen::FreqTypeWeekly);
    const auto weekly = wan::RecurrenceRule::RowOf(monthlyView);
    EXPECT_EQ(weekly->freq(), 1);
    // The plain code 5, without the ordinal. Keeping it would leave a weekly rule with a part that
    // has no meaning there.
    EXPECT_EQ(weekly->byDayListOfWeek(), (std::set<int32_t>{5}));
}

TEST(RecurrenceRuleView, AReadOnlyViewIgnoresEverySetterAndLeavesTheCallersRowAlone) {
    auto written = std::make_shared<Row>();
    written->setFreq(1);
    written->setByDayListOfWeek({2});
    // As the event item gets it: a rule read back from its event's column.
    const auto stored = wan::CalendarRecurrence::fromMessageBytes(written->toMessageBytes());
    // The false makes the view read-only. The setters below get values that differ from the weekly
    // rule on day 2, so one that got through would show in the change bits or in the values read
    // afterwards.
    wan::RecurrenceRule view(stored, false);
    view.setFreqType(zorvel_gen::FreqTypeYearly);
    view.setRepeatCount(4);
    view.setRepeatEndDate(9);
    view.setDuration(9);
    view.setInterval(3);
    view.setWeekStart(2);
    view.setDaysOfWeek({1});
    view.setDaysOfTheMonth({1});
    view.setMonthsOfTheYear({1});
    view.setWeeksOfTheYear({1});
    view.setDaysOfTheYear({1});
    view.setSetPositions({1});
    EXPECT_EQ(view.row()->changeBits(), 0u);
    EXPECT_NE(view.row(), stored) << "the view works on its own copy";
    EXPECT_EQ(view.freqType(), zorvel_gen::FreqTypeWeekly);
    // Still the stored day 2, shifted up by one.
    EXPECT_EQ(view.daysOfWeek(), (std::vector<int32_t>{3}));
    // Values nobody names pass through the same arithmetic.
    auto odd = std::make_shared<Row>();
    odd->setFreq(3);
    // Frequency 3 is raised by four to 7, the number the stored 5 also gives, so the view cannot
    // tell the two apart.
    EXPECT_EQ(wan::RecurrenceRule(odd).freqType(), 7);
    // A temporary view is enough, because it edits the shared row: 8 less four leaves 4 there
    // after the view is gone.
    wan::RecurrenceRule(odd).setFreqType(static_cast<zorvel_gen::FreqType>(8));
    EXPECT_EQ(odd->freq(), 4);
}

}  // namespace
