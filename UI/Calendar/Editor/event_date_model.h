// `KVMCalendarComposeDateView`'s decisions without widgets: when an event
// starts and ends, whether and how it repeats, and when to remind. The view
// shows what the model holds and hands every change of its controls here;
// a refused proposal leaves the model as it was, so the view puts the
// control back.
//
// Times are local wall-clock times of the process's zone: a day picker holds
// a date, a time picker a time of day; a read start or end takes the day of
// the one and the hour and minute of the other, seconds 0.
//
// A loaded repetition or reminder the pop-ups cannot show (every two weeks,
// Monday, Wednesday and Friday, a reminder 20 minutes before) is described as
// it is and saved unchanged until the user picks another value in its
// pop-ups, so that saving a subject change does not rewrite the series.
// GUI thread.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <array>
#include <optional>

#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/records/wan_calendar_recurrence.h"

namespace kvm {

class EventDateModel {
public:
    enum class Picker { StartDay, StartTime, EndDay, EndTime };

    // Repeat pop-up values (the core's frequencies), -4 no repetition.
    static constexpr std::array<int, 5> kRepeatValues{-4, 0, 1, 2, 5};
    static const std::array<const char*, 5> kRepeatKeys;
    // Repeat-end pop-up: 0 never, 1 by count, 2 by date.
    static const std::array<const char*, 3> kRepeatEndKeys;
    // Reminder pop-up offsets in seconds, -1 no reminder.
    static constexpr std::array<qint64, 13> kReminderValues{-1,    0,     300,   600,    900,    1800,  3600,
                                                            7200,  21600, 43200, 86400, 172800, 604800};
    static const std::array<const char*, 13> kReminderKeys;

    // The summary patterns: "yyyy-M-d  H:mm" (two blanks) and "H:mm".
    static QString startDateString(const QDateTime& time);
    static QString endDateString(const QDateTime& time);
    // "%@ ~ %@", the end short when it falls on the start's day (or always
    // when `shortEnd`).
    static QString summary(const QDateTime& start, const QDateTime& end, bool shortEnd = false);
    static QString reminderDescription(qint64 offset);
    static QString repetitionDescription(const WANCalendarRecurrence& rule);

    // The count field's filter: the text to show for a typed text, or none
    // when the typing is refused ("0" becomes "1", more than 4 characters
    // and anything but one integer are refused, empty passes).
    static std::optional<QString> filterCount(const QString& text);

    // A new event at `start`, or an hour after `now` without one: the hour
    // cut to its start, one hour long, reminded 15 minutes before.
    void setupForNewEvent(const std::optional<QDateTime>& start, const QDateTime& now);
    void setupWithEvent(const WANCalendarEvent& event, const WANCalendarInstance& instance);

    // A change of a start or end picker. True when accepted (the model then
    // holds the new start and end); false leaves everything as it was.
    bool propose(Picker picker, const QDateTime& proposed);

    void setAllDay(bool on);
    void setRepeatIndex(int index);
    void setRepeatEndIndex(int index);
    void setCountText(const QString& text);
    void setUntilDay(const QDate& day);
    void setReminderIndex(int index);
    void setViewMode(int mode) { viewMode_ = mode == 1 ? 1 : 0; }

    bool isAllDayEvent() const { return allDay_; }
    QDateTime getStartDate() const;
    QDateTime getEndDate() const;
    std::optional<qint64> getAlarm() const;
    // Null when the event does not repeat.
    WANMutableCalendarRecurrence getRecurrenceRuleWithDurationInSeconds(double duration) const;
    // Whether the repetition controls changed since set-up (the loaded rule
    // is then no longer what the user sees).
    bool ruleChangedByUser() const { return ruleTouched_; }

    QDate startDay() const { return startDay_; }
    QTime startTime() const { return startTime_; }
    QDate endDay() const { return endDay_; }
    QTime endTime() const { return endTime_; }
    QDate untilDay() const { return untilDay_; }
    int repeatIndex() const { return repeatIndex_; }
    int repeatValue() const { return kRepeatValues[static_cast<size_t>(repeatIndex_)]; }
    int repeatEndIndex() const { return repeatEndIndex_; }
    const QString& countText() const { return countText_; }
    // -1: no item selected (a loaded offset the pop-up has not).
    int reminderIndex() const { return reminderIndex_; }
    const QString& summaryText() const { return summary_; }
    const QString& repeatDescription() const { return repeatDesc_; }
    const QString& reminderDescriptionText() const { return reminderDesc_; }
    bool hasRecurrence() const { return hasRecurrence_; }
    bool hasReminder() const { return hasReminder_; }
    int viewMode() const { return viewMode_; }

private:
    void writeSummary(bool shortEnd = false);
    void setStart(const QDateTime& start);
    void setEnd(const QDateTime& end);

    bool allDay_ = false;
    bool isAllEventInitialed_ = false;
    QDate startDay_, endDay_, untilDay_;
    QTime startTime_, endTime_;
    int repeatIndex_ = 0;
    int repeatEndIndex_ = 0;
    QString countText_ = QStringLiteral("1");
    int reminderIndex_ = 0;
    bool hasRecurrence_ = false;
    bool hasReminder_ = false;
    int viewMode_ = 0;
    QString summary_, repeatDesc_, reminderDesc_;
    // What was loaded, kept until the user changes the matching controls.
    WANCalendarRecurrence loadedRule_;
    bool ruleTouched_ = false;
    std::optional<qint64> loadedAlarm_;
    bool reminderTouched_ = false;
};

}  // namespace kvm
