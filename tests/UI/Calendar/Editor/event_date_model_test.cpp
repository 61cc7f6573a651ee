/*
 * Exercises the editor's date, reminder and repetition state with no view or services behind it.
 * Each test sets up a fresh model, from a start time or from a stored event, moves it through the
 * same pop-up indices and picker proposals an editor would use, and reads back dates, texts and
 * the recurrence rule. Setup has to come first, because the later setters work on the dates and
 * rule it loads. One test goes further and expands the resulting rule into occurrences, so the
 * stored end of a series is checked by the days it yields.
 */
#include "UI/Calendar/Editor/event_date_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Infrastructure/Category/kvm_localized.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar_event.h"
#include "tests/UI/Calendar/Editor/event_editor_fakes.h"

namespace {

using kvm::EventDateModel;
using Picker = EventDateModel::Picker;

// Builds a local time. Epoch values are turned back with toLocalTime() below, so the expected days
// hold in whatever zone the machine runs.
QDateTime at(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime); }

// Leaves the alarm and the recurrence rule unset, which the model reads as no reminder and no
// repetition. Times are kept as whole seconds since the epoch.
WANMutableCalendarEvent eventAt(const QDateTime& start, const QDateTime& end) {
    WANMutableCalendarEvent event;
    event.setStartTime(start.toSecsSinceEpoch());
    event.setEndTime(end.toSecsSinceEpoch());
    return event;
}

// A given start is rounded down to its hour and the current time plays no part: 10:37 gives 10:00.
// Without a start, the current time is moved on to the next hour: 10:37 gives 11:00. The alarm is
// in seconds, so 900 is the default quarter of an hour.
TEST(EventDateModel, NewEventStartsOnTheHourForOneHour) {
    struct Case {
        std::optional<QDateTime> start;
        QDateTime now;
        QDateTime wantStart, wantEnd;
        QString summary;
    };
    const Case cases[] = {
        {at(2024, 3, 5, 10, 37), at(2024, 3, 1, 8, 0), at(2024, 3, 5, 10, 0), at(2024, 3, 5, 11, 0),
         "2024-3-5  10:00 ~ 11:00"},
        {std::nullopt, at(2024, 3, 5, 10, 37), at(2024, 3, 5, 11, 0), at(2024, 3, 5, 12, 0), "2024-3-5  11:00 ~ 12:00"},
        // Past midnight the end is still written short.
        {at(2024, 3, 5, 23, 20), at(2024, 3, 1, 8, 0), at(2024, 3, 5, 23, 0), at(2024, 3, 6, 0, 0),
         "2024-3-5  23:00 ~ 0:00"},
    };
    for (const Case& c : cases) {
        EventDateModel model;
        model.setupForNewEvent(c.start, c.now);
        EXPECT_EQ(model.getStartDate(), c.wantStart);
        EXPECT_EQ(model.getEndDate(), c.wantEnd);
        EXPECT_EQ(model.summaryText(), c.summary);
        EXPECT_EQ(model.getAlarm(), std::optional<qint64>(900)) << "reminded 15 minutes before";
        // A rule whose toCore() is null stands for no repetition, whatever duration is passed in.
        EXPECT_FALSE(model.getRecurrenceRuleWithDurationInSeconds(3600).toCore()) << "no repetition";
        EXPECT_FALSE(model.isAllDayEvent());
    }
}

TEST(EventDateModel, MovingTheStartCarriesTheEndAndAnEarlyEndIsRefused) {
    EventDateModel model;
    model.setupWithEvent(eventAt(at(2024, 3, 5, 9, 0), at(2024, 3, 5, 10, 30)), WANCalendarInstance());

    // A time picker hands over a whole QDateTime, but only its time of day counts, so the year
    // 2000 here is dropped. The 90 minutes between start and end are kept: 14:00 moves the end to
    // 15:30. A day picker works the other way round and leaves the 14:00 alone.
    EXPECT_TRUE(model.propose(Picker::StartTime, at(2000, 1, 1, 14, 0)));
    EXPECT_EQ(model.getEndDate(), at(2024, 3, 5, 15, 30));
    EXPECT_TRUE(model.propose(Picker::StartDay, at(2024, 3, 8, 0, 0)));
    EXPECT_EQ(model.getStartDate(), at(2024, 3, 8, 14, 0));
    EXPECT_EQ(model.getEndDate(), at(2024, 3, 8, 15, 30));

    // A refused proposal returns false and leaves the model as it was. 13:00 would fall on 8
    // March, an hour before the start, and 7 March would put the end at 15:30 the day before it.
    EXPECT_FALSE(model.propose(Picker::EndTime, at(2000, 1, 1, 13, 0))) << "before the start";
    EXPECT_FALSE(model.propose(Picker::EndDay, at(2024, 3, 7, 0, 0)));
    EXPECT_EQ(model.getEndDate(), at(2024, 3, 8, 15, 30)) << "the held end stays";
    EXPECT_EQ(model.summaryText(), "2024-3-8  14:00 ~ 15:30");
    EXPECT_TRUE(model.propose(Picker::EndTime, at(2000, 1, 1, 14, 0))) << "an end equal to the start passes";
    // The end keeps its 14:00 and moves one day on, a span of 24 hours, so the summary writes the
    // end's date too. The one-hour event from 23:00 to 0:00 above also ends on the next day but is
    // written short.
    EXPECT_TRUE(model.propose(Picker::EndDay, at(2024, 3, 9, 0, 0)));
    EXPECT_EQ(model.summaryText(), "2024-3-8  14:00 ~ 2024-3-9  14:00");
}

TEST(EventDateModel, LoadedRemindersSelectTheirItemAndDescribeTheOffset) {
    struct Case {
        qint64 alarm;
        int index;
        QString description;
    };
    // The offset is shown in whole minutes: 330 seconds is 5 minutes with the 30 left over
    // dropped, which still selects the five-minute item. A day stays in minutes as well, 86400 /
    // 60 = 1440.
    const Case cases[] = {
        {0, 1, kvm::localized("calendar.detail.reminder.desc")},
        {330, 2, kvm::localized("calendar.detail.reminder.desc.fmt").arg(5)},
        {86400, 10, kvm::localized("calendar.detail.reminder.desc.fmt").arg(1440)},
        // Not in the pop-up: nothing selected, saved as loaded.
        {1200, -1, kvm::localized("calendar.detail.reminder.desc.fmt").arg(20)},
    };
    for (const Case& c : cases) {
        WANMutableCalendarEvent event = eventAt(at(2024, 3, 5, 9, 0), at(2024, 3, 5, 10, 0));
        event.setAlarm(QVariant(c.alarm));
        EventDateModel model;
        model.setupWithEvent(event, WANCalendarInstance());
        EXPECT_EQ(model.reminderIndex(), c.index) << c.alarm;
        EXPECT_TRUE(model.hasReminder());
        EXPECT_EQ(model.reminderDescriptionText(), c.description);
    }
    EventDateModel model;
    // No alarm and an alarm of 0 are different states: index 0 means none and reads back as
    // nullopt, index 1 means at the start and reads back as 0. Testing the value for zero would
    // lose the second.
    model.setupWithEvent(eventAt(at(2024, 3, 5, 9, 0), at(2024, 3, 5, 10, 0)), WANCalendarInstance());
    EXPECT_EQ(model.reminderIndex(), 0);
    EXPECT_EQ(model.getAlarm(), std::nullopt);
    model.setReminderIndex(1);
    EXPECT_EQ(model.getAlarm(), std::optional<qint64>(0)) << "at the event is 0, not none";
}

// The repeat index is one above the rule's frequency: weekly is item 2 and gives 1, and item 0
// gives no rule. The end index picks which limit goes into the rule: 0 none, 1 a count, 2 a last
// day.
TEST(EventDateModel, RulesFromThePopUps) {
    EventDateModel model;
    model.setupForNewEvent(at(2024, 3, 5, 9, 0), at(2024, 3, 1, 8, 0));
    model.setRepeatIndex(2);  // weekly
    model.setRepeatEndIndex(1);
    model.setCountText("12");
    // The fraction is cut off, not rounded: 3600.7 becomes 3600, where rounding would give 3601.
    auto rule = model.getRecurrenceRuleWithDurationInSeconds(3600.7);
    ASSERT_TRUE(rule.toCore());
    EXPECT_EQ(rule.freq(), 1);
    EXPECT_EQ(rule.interval(), 1);
    EXPECT_EQ(rule.count(), 12);
    EXPECT_EQ(rule.until(), 0);
    EXPECT_EQ(rule.durationInSecond(), 3600);
    EXPECT_EQ(model.repeatDescription(), kvm::localized("calendar.compose.recurrence.weekly.desc"));

    // Count and last day exclude each other in the rule. Once the end index is 2 the count comes
    // out as 0, although 12 was typed before.
    model.setRepeatEndIndex(2);
    EXPECT_EQ(model.untilDay(), QDate(2024, 3, 5)) << "the last day starts at the end day";
    model.setUntilDay(QDate(2024, 6, 1));
    rule = model.getRecurrenceRuleWithDurationInSeconds(3600);
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(rule.until()).toLocalTime().date(), QDate(2024, 6, 1))
        << "the rule ends within the chosen day";
    EXPECT_EQ(rule.count(), 0);

    model.setRepeatIndex(0);
    EXPECT_FALSE(model.getRecurrenceRuleWithDurationInSeconds(3600).toCore());
    EXPECT_FALSE(model.hasRecurrence());
}

// A daily series that ends on a chosen day has its occurrence on that day,
// whatever its hour, and none the day after.
TEST(EventDateModel, ARepeatUntilADayKeepsThatDaysOccurrence) {
    // The end of the series has to lie late enough on 8 March to keep a late occurrence and early
    // enough to leave out one at 0:00 on 9 March. Setup rounds to the hour, so 23:30 runs as 23:00
    // to midnight.
    for (const QTime start : {QTime(0, 0), QTime(9, 0), QTime(23, 30)}) {
        EventDateModel model;
        const QDateTime first(QDate(2024, 3, 5), start, Qt::LocalTime);
        model.setupForNewEvent(first, at(2024, 3, 1, 8, 0));
        model.setRepeatIndex(1);  // daily
        model.setRepeatEndIndex(2);
        model.setUntilDay(QDate(2024, 3, 8));
        // Takes the dates from the model, not from the loop value, so that event and rule agree on
        // the rounded start.
        auto event = eventAt(model.getStartDate(), model.getEndDate());
        auto rule = model.getRecurrenceRuleWithDurationInSeconds(
            static_cast<double>(model.getEndDate().toSecsSinceEpoch() - model.getStartDate().toSecsSinceEpoch()));
        ASSERT_TRUE(rule.toCore());
        event.toMutableCore()->setRecurrenceRule(rule.toCore());
        // The window is 1 March to 1 April, later bound first. It is wider than the series at both
        // ends, so only the rule can stop the days at 8 March.
        const auto spans = wan::CalendarInstanceBuilder::occurrencesBefore(
            event.toCore(), at(2024, 4, 1, 0, 0).toSecsSinceEpoch(), at(2024, 3, 1, 0, 0).toSecsSinceEpoch());
        QList<QDate> days;
        for (const auto& span : spans) days << QDateTime::fromSecsSinceEpoch(span.start).toLocalTime().date();
        EXPECT_EQ(days, (QList<QDate>{QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2024, 3, 7), QDate(2024, 3, 8)}))
            << start.toString().toStdString();

        // Read back, the rule shows the same last day.
        EventDateModel loaded;
        loaded.setupWithEvent(event, WANCalendarInstance());
        EXPECT_EQ(loaded.untilDay(), QDate(2024, 3, 8)) << start.toString().toStdString();
    }
}

TEST(EventDateModel, LoadedRuleEnds) {
    struct Case {
        qint64 until;
        qint32 count;
        int endIndex;
        QString countText;
    };
    // A rule with neither limit reads as endless. Where no count is stored the count field shows
    // 1, not 0. An end at exactly 0:00 on 1 May still shows 1 May as the last day.
    const Case cases[] = {{at(2024, 5, 1, 0, 0).toSecsSinceEpoch(), 0, 2, "1"}, {0, 3, 1, "3"}, {0, 0, 0, "1"}};
    for (const Case& c : cases) {
        WANMutableCalendarEvent event = eventAt(at(2024, 3, 5, 9, 0), at(2024, 3, 5, 10, 0));
        WANMutableCalendarRecurrence rule;
        rule.setFreq(0);
        rule.setInterval(1);
        rule.setUntil(c.until);
        rule.setCount(c.count);
        bridge::calendar::setRecurrenceRule(event, rule);
        EventDateModel model;
        model.setupWithEvent(event, WANCalendarInstance());
        EXPECT_EQ(model.repeatIndex(), 1);
        EXPECT_EQ(model.repeatEndIndex(), c.endIndex);
        EXPECT_EQ(model.countText(), c.countText);
        if (c.until) EXPECT_EQ(model.untilDay(), QDate(2024, 5, 1));
    }
}

// A series made elsewhere: every two weeks on Monday, Wednesday and
// Friday, reminded 20 minutes before. The pop-ups show none of that.
TEST(EventDateModel, ARuleThePopUpsCannotShowIsKeptUntilTheUserChangesIt) {
    WANMutableCalendarEvent event = eventAt(at(2024, 3, 4, 9, 0), at(2024, 3, 4, 10, 0));
    WANMutableCalendarRecurrence rule;
    rule.setFreq(1);
    rule.setInterval(2);
    rule.setByDayListOfWeek({1, 3, 5});
    rule.setDurationInSecond(3600);
    bridge::calendar::setRecurrenceRule(event, rule);
    event.setAlarm(QVariant(qint64(1200)));

    EventDateModel model;
    model.setupWithEvent(event, WANCalendarInstance());
    EXPECT_EQ(model.repeatDescription(), kvm::localized("calendar.compose.recurrence.custom"));
    // Changing the end time does not count as changing the repetition, so the loaded rule stays.
    // Only its duration follows the event: 9:00 to 10:30 is 5400 seconds in place of the stored
    // 3600.
    EXPECT_TRUE(model.propose(Picker::EndTime, at(2000, 1, 1, 10, 30)));

    auto kept = model.getRecurrenceRuleWithDurationInSeconds(5400);
    ASSERT_TRUE(kept.toCore());
    EXPECT_EQ(kept.freq(), 1);
    EXPECT_EQ(kept.interval(), 2);
    EXPECT_EQ(kept.byDayListOfWeek(), (QList<qint32>{1, 3, 5}));
    EXPECT_EQ(kept.durationInSecond(), 5400) << "stretched to the new length";
    EXPECT_EQ(model.getAlarm(), std::optional<qint64>(1200));

    // Picking a repeat item replaces the loaded rule with one built from the pop-ups, so the
    // interval of 2 and the weekday list are gone. The loaded 1200-second alarm is likewise held
    // only until a reminder item is picked.
    model.setRepeatIndex(3);  // the user picks monthly
    model.setReminderIndex(0);
    auto rebuilt = model.getRecurrenceRuleWithDurationInSeconds(5400);
    EXPECT_EQ(rebuilt.freq(), 2);
    EXPECT_EQ(rebuilt.interval(), 1);
    EXPECT_TRUE(rebuilt.byDayListOfWeek().isEmpty());
    EXPECT_EQ(model.getAlarm(), std::nullopt);
}

// The filter returns the text the field should show, or nullopt to refuse the input. Up to four
// digits pass, 0 is turned into 1, and an empty field is let through, so the rule has to cope with
// it below.
TEST(EventDateModel, CountFieldFilter) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"0", QString("1")}, {"", QString("")},   {"12", QString("12")}, {"9999", QString("9999")},
        {"12345", std::nullopt}, {"1a", std::nullopt}, {"a", std::nullopt}, {"3 ", std::nullopt},
    };
    for (const auto& [typed, shown] : cases) EXPECT_EQ(EventDateModel::filterCount(typed), shown) << typed.toStdString();

    EventDateModel model;
    model.setupForNewEvent(at(2024, 3, 5, 9, 0), at(2024, 3, 1, 8, 0));
    model.setRepeatIndex(1);
    model.setRepeatEndIndex(1);
    model.setCountText("");
    EXPECT_EQ(model.getRecurrenceRuleWithDurationInSeconds(3600).count(), 0) << "empty reads as no count";
}

TEST(EventDateModel, AllDayCoversTheStartDayOnlyTheFirstTime) {
    EventDateModel model;
    // The event runs from 3 to 5 March, and switching to all day cuts it to its first day. The end
    // is 23:59 and not the next midnight, so start and end share one date.
    model.setupWithEvent(eventAt(at(2024, 3, 3, 14, 0), at(2024, 3, 5, 9, 0)), WANCalendarInstance());
    model.setAllDay(true);
    EXPECT_TRUE(model.isAllDayEvent());
    EXPECT_EQ(model.getStartDate(), at(2024, 3, 3, 0, 0));
    EXPECT_EQ(model.getEndDate(), at(2024, 3, 3, 23, 59));
    EXPECT_EQ(model.summaryText(), "2024-3-3  0:00 ~ 23:59") << "the summary follows the switch";
    model.setAllDay(false);
    model.setAllDay(true);
    EXPECT_EQ(model.getStartDate(), at(2024, 3, 3, 0, 0));
    EXPECT_EQ(model.getEndDate(), at(2024, 3, 3, 23, 59));
}

}  // namespace
