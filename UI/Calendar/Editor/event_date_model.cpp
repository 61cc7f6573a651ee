/*
 * Holds an event's start, end, repetition and reminder as days, times and pop-up indexes, and
 * turns them back into the values to save. One of the two set-up methods fills the fields,
 * `propose` and the setters change them as the user picks, and the getters build the dates, the
 * alarm and the rule on demand. The touched flags decide between what was loaded and what the
 * pop-ups say, so a set-up clears them and a setter raises them. Start and end keep day and time
 * apart; `combine` joins them and drops the seconds.
 */
#include "UI/Calendar/Editor/event_date_model.h"

#include <QLocale>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"

namespace kvm {

// Entry i names entry i of `kRepeatValues`, and the view adds its items in this order, so the two
// tables must change together: index 2 is the weekly text here and the value 1 there.
const std::array<const char*, 5> EventDateModel::kRepeatKeys{
    "calendar.compose.recurrence.none", "calendar.compose.recurrence.daily", "calendar.compose.recurrence.weekly",
    "calendar.compose.recurrence.monthly", "calendar.compose.recurrence.yearly"};
// The position is the value: the set-up, the rule's making and the view's layout compare it with 1
// and 2, so a new order here would change what is saved.
const std::array<const char*, 3> EventDateModel::kRepeatEndKeys{"calendar.compose.recurrence.end.never",
                                                                "calendar.compose.recurrence.end.bycount",
                                                                "calendar.compose.recurrence.end.bydate"};
// Runs in step with `kReminderValues`: index 4 is the 15-minute text here and 900 seconds there.
const std::array<const char*, 13> EventDateModel::kReminderKeys{
    "calendar.compose.remind.none",         "calendar.compose.remind.onevent",
    "calendar.compose.remind.before5min",   "calendar.compose.remind.before10min",
    "calendar.compose.remind.before15min",  "calendar.compose.remind.before30min",
    "calendar.compose.remind.before1hour",  "calendar.compose.remind.before2hour",
    "calendar.compose.remind.before6hour",  "calendar.compose.remind.before12hour",
    "calendar.compose.remind.before1day",   "calendar.compose.remind.before2day",
    "calendar.compose.remind.before7day"};

namespace {

// Must equal the first entry of `kRepeatValues`, because index 0 is selected for an event without
// a rule.
constexpr int kNoRepetition = -4;

// The no-repetition value is in the table too, at index 0, so callers that need a real frequency
// test for it first.
int indexOfRepeat(int freq) {
    for (size_t i = 0; i < EventDateModel::kRepeatValues.size(); ++i) {
        if (EventDateModel::kRepeatValues[i] == freq) return static_cast<int>(i);
    }
    return -1;
}

// Matches whole seconds exactly: 900 gives 4, 1200 gives -1, which leaves the pop-up without a
// selected item.
int indexOfReminder(qint64 offset) {
    for (size_t i = 0; i < EventDateModel::kReminderValues.size(); ++i) {
        if (EventDateModel::kReminderValues[i] == offset) return static_cast<int>(i);
    }
    return -1;
}

// An all-day end kept as 23:59:59.999 therefore reads as 23:59:00, and start and end are compared
// by the minute.
QDateTime combine(const QDate& day, const QTime& time) {
    return QDateTime(day, QTime(time.hour(), time.minute(), 0), Qt::LocalTime);
}

// A rule the pop-ups show as it is: a tabled frequency, every period, no
// day, week, month or position lists.
bool popUpsCanShow(const WANCalendarRecurrence& rule) {
    // An interval of 0 passes as every period, like 1. One filled list is enough to fail: a weekly
    // rule that names its weekdays is not shown as plain weekly.
    return indexOfRepeat(rule.freq()) >= 0 && rule.interval() <= 1 && rule.byDayListOfWeek().isEmpty() &&
           rule.byDayListOfMonth().isEmpty() && rule.byDayListOfYear().isEmpty() &&
           rule.byMonthListOfYear().isEmpty() && rule.bySetPosList().isEmpty() && rule.byWeekListOfYear().isEmpty();
}

// The cases are the non-negative entries of `kRepeatValues`. No repetition falls through to the
// empty text, which clears the collapsed line.
QString frequencyDescription(int freq) {
    switch (freq) {
        case 0: return localized(QStringLiteral("calendar.compose.recurrence.daily.desc"));
        case 1: return localized(QStringLiteral("calendar.compose.recurrence.weekly.desc"));
        case 2: return localized(QStringLiteral("calendar.compose.recurrence.monthly.desc"));
        case 5: return localized(QStringLiteral("calendar.compose.recurrence.yearly.desc"));
        default: return {};
    }
}

}  // namespace

// The C locale keeps the digits the same in every user language: five past nine on 5 March 2024
// gives "2024-3-5  9:05".
QString EventDateModel::startDateString(const QDateTime& time) {
    return QLocale::c().toString(time, QStringLiteral("yyyy-M-d  H:mm"));
}

QString EventDateModel::endDateString(const QDateTime& time) {
    return QLocale::c().toString(time, QStringLiteral("H:mm"));
}

// One day gives "2024-3-5  9:00 ~ 10:30"; an end past midnight gives "2024-3-5  22:00 ~ 2024-3-6
// 1:00", or just "1:00" after the tilde with `shortEnd`.
QString EventDateModel::summary(const QDateTime& start, const QDateTime& end, bool shortEnd) {
    const bool sameDay = start.date() == end.date();
    return QStringLiteral("%1 ~ %2").arg(startDateString(start),
                                         shortEnd || sameDay ? endDateString(end) : startDateString(end));
}

// Minutes are rounded down, so 90 seconds read as 1 and an hour as 60. Below a minute the text has
// no number.
QString EventDateModel::reminderDescription(qint64 offset) {
    if (offset < 60) return localized(QStringLiteral("calendar.detail.reminder.desc"));
    return localized(QStringLiteral("calendar.detail.reminder.desc.fmt")).arg(offset / 60);
}

// No repetition is sorted out first because `popUpsCanShow` would accept it as a tabled value. A
// weekly rule with interval 2 gets the custom text.
QString EventDateModel::repetitionDescription(const WANCalendarRecurrence& rule) {
    if (rule.isNull() || rule.freq() == kNoRepetition) return {};
    if (!popUpsCanShow(rule)) return localized(QStringLiteral("calendar.compose.recurrence.custom"));
    return frequencyDescription(rule.freq());
}

std::optional<QString> EventDateModel::filterCount(const QString& text) {
    if (text == QLatin1String("0")) return QStringLiteral("1");
    // Lets the user clear the field before typing another number; left empty, it is saved as a
    // count of 0.
    if (text.isEmpty()) return text;
    if (text.size() > 4) return std::nullopt;
    bool ok = false;
    text.trimmed().toInt(&ok);
    // Trailing blanks are not read by a number scanner; leading ones are.
    if (!ok || text.back().isSpace()) return std::nullopt;
    return text;
}

void EventDateModel::setStart(const QDateTime& start) {
    startDay_ = start.date();
    startTime_ = start.time();
}

void EventDateModel::setEnd(const QDateTime& end) {
    endDay_ = end.date();
    endTime_ = end.time();
}

void EventDateModel::writeSummary(bool shortEnd) { summary_ = summary(getStartDate(), getEndDate(), shortEnd); }

void EventDateModel::setupForNewEvent(const std::optional<QDateTime>& start, const QDateTime& now) {
    allDay_ = false;
    isAllEventInitialed_ = false;
    // A given start is cut to its hour as well. Without one, 14:37 becomes 15:37 and the event
    // runs from 15:00 to 16:00.
    const QDateTime base = start ? start->toLocalTime() : now.toLocalTime().addSecs(3600);
    const QDateTime hour(base.date(), QTime(base.time().hour(), 0), Qt::LocalTime);
    setStart(hour);
    setEnd(hour.addSecs(3600));
    writeSummary(true);
    untilDay_ = startDay_;
    const int quarter = indexOfReminder(900);
    reminderIndex_ = quarter >= 0 ? quarter : 0;
    loadedRule_ = {};
    loadedAlarm_.reset();
    ruleTouched_ = reminderTouched_ = false;
}

// The occurrence's times win over the event's own when there is one. The summary is made from
// these local values because the day and time fields are filled at the very end.
void EventDateModel::setupWithEvent(const WANCalendarEvent& event, const WANCalendarInstance& instance) {
    const qint64 startSecs = instance.isNull() ? event.startTime() : instance.startTime();
    const qint64 endSecs = instance.isNull() ? event.endTime() : instance.endTime();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(startSecs).toLocalTime();
    const QDateTime end = QDateTime::fromSecsSinceEpoch(endSecs).toLocalTime();
    summary_ = summary(start, end);
    ruleTouched_ = reminderTouched_ = false;

    const QVariant alarm = event.alarm();
    // No value means no reminder, whereas an offset of 0 is a real reminder at the event's time.
    if (alarm.isValid() && !alarm.isNull()) {
        const qint64 offset = alarm.toLongLong();
        loadedAlarm_ = offset;
        hasReminder_ = true;
        reminderDesc_ = reminderDescription(offset);
        // Cut to the minute before the search: 930 selects the 900 entry, while 1200 finds none
        // and `getAlarm` hands back the loaded offset.
        reminderIndex_ = indexOfReminder(offset / 60 * 60);
    } else {
        loadedAlarm_.reset();
        hasReminder_ = false;
        reminderIndex_ = 0;
    }

    loadedRule_ = recurrenceOf(event);
    hasRecurrence_ = true;
    if (loadedRule_.isNull() || loadedRule_.freq() == kNoRepetition) {
        repeatIndex_ = 0;
        hasRecurrence_ = false;
        repeatDesc_.clear();
    } else {
        const int index = indexOfRepeat(loadedRule_.freq());
        // A frequency outside the table must not store -1, since `repeatValue` uses the index
        // without a check.
        if (index >= 0) repeatIndex_ = index;
        repeatDesc_ = repetitionDescription(loadedRule_);
        if (loadedRule_.until() != 0) {
            repeatEndIndex_ = 2;
            untilDay_ = QDateTime::fromSecsSinceEpoch(loadedRule_.until()).toLocalTime().date();
        }
        // Comes after the end date, so a rule with both is shown as ending by count.
        if (loadedRule_.count() > 0) {
            repeatEndIndex_ = 1;
            countText_ = QString::number(loadedRule_.count());
        }
    }
    if (untilDay_.isNull()) untilDay_ = start.date();

    allDay_ = event.isAllDayEvent();
    isAllEventInitialed_ = false;
    setStart(start);
    setEnd(end);
}

// A moved start takes the end along: 10:00 to 11:30 with the start put at 14:00 ends at 15:30. A
// moved end stays alone and may equal the start but not precede it, so 9:00 would be refused
// there.
bool EventDateModel::propose(Picker picker, const QDateTime& proposed) {
    const QDateTime start = getStartDate();
    const QDateTime end = getEndDate();
    // Measured before a field changes; afterwards the old length would be lost.
    const qint64 duration = start.secsTo(end);
    switch (picker) {
        case Picker::StartDay: {
            const QDateTime newStart = combine(proposed.date(), startTime_);
            setStart(newStart);
            setEnd(newStart.addSecs(duration));
            break;
        }
        case Picker::StartTime: {
            const QDateTime newStart = combine(startDay_, proposed.time());
            setStart(newStart);
            setEnd(newStart.addSecs(duration));
            break;
        }
        case Picker::EndDay: {
            const QDateTime newEnd = combine(proposed.date(), endTime_);
            if (newEnd < start) return false;
            endDay_ = proposed.date();
            break;
        }
        case Picker::EndTime: {
            const QDateTime newEnd = combine(endDay_, proposed.time());
            if (newEnd < start) return false;
            endTime_ = QTime(proposed.time().hour(), proposed.time().minute());
            break;
        }
    }
    writeSummary();
    return true;
}

void EventDateModel::setAllDay(bool on) {
    allDay_ = on;
    // The first switch-on after a set-up stretches the event over its start day, even if it ran
    // for several. Later switches leave days and times alone, and switching off does not bring the
    // old times back.
    if (on && !isAllEventInitialed_) {
        startTime_ = QTime(0, 0);
        endDay_ = startDay_;
        endTime_ = QTime(23, 59, 59, 999);
        isAllEventInitialed_ = true;
    }
    // The summary follows the switch, so the collapsed line says what is
    // saved.
    writeSummary();
}

// The rule counts as touched even if the same item is picked again: weekly chosen on an
// every-two-weeks series makes it every week.
void EventDateModel::setRepeatIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kRepeatValues.size())) return;
    repeatIndex_ = index;
    ruleTouched_ = true;
    hasRecurrence_ = repeatValue() >= 0;
    // The collapsed line describes what is chosen now.
    repeatDesc_ = frequencyDescription(repeatValue());
}

void EventDateModel::setRepeatEndIndex(int index) {
    if (index < 0 || index > 2) return;
    // Each pick of the by-date end starts again from the event's last day.
    if (index == 2) untilDay_ = endDay_;
    repeatEndIndex_ = index;
    ruleTouched_ = true;
}

void EventDateModel::setCountText(const QString& text) {
    // Unchanged text leaves the flag down, so the loaded rule is still saved whole.
    if (text == countText_) return;
    countText_ = text;
    ruleTouched_ = true;
}

void EventDateModel::setUntilDay(const QDate& day) {
    if (day == untilDay_) return;
    untilDay_ = day;
    ruleTouched_ = true;
}

void EventDateModel::setReminderIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kReminderValues.size())) return;
    reminderIndex_ = index;
    reminderTouched_ = true;
    const qint64 value = kReminderValues[static_cast<size_t>(index)];
    if (value >= 0) {
        hasReminder_ = true;
        reminderDesc_ = reminderDescription(value);
    } else {
        hasReminder_ = false;
    }
}

QDateTime EventDateModel::getStartDate() const { return combine(startDay_, startTime_); }
QDateTime EventDateModel::getEndDate() const { return combine(endDay_, endTime_); }

std::optional<qint64> EventDateModel::getAlarm() const {
    if (reminderIndex_ < 0) {
        // An offset the pop-up has not is saved as loaded.
        return reminderTouched_ ? std::nullopt : loadedAlarm_;
    }
    const qint64 value = kReminderValues[static_cast<size_t>(reminderIndex_)];
    if (value < 0) return std::nullopt;
    return value;
}

// Touching any repetition control, even just the end, gives a rule rebuilt with interval 1. The
// duration loses its fraction of a second.
WANMutableCalendarRecurrence EventDateModel::getRecurrenceRuleWithDurationInSeconds(double duration) const {
    if (!ruleTouched_ && !loadedRule_.isNull() && loadedRule_.freq() != kNoRepetition) {
        // The loaded rule as it is, stretched to the event's new length:
        // rebuilt from the pop-ups, it would lose what they cannot show (an
        // interval, by-day lists), data the user never changed.
        WANMutableCalendarRecurrence kept = loadedRule_.mutableCopy();
        kept.setDurationInSecond(static_cast<qint64>(duration));
        return kept;
    }
    if (repeatValue() == kNoRepetition) return WANMutableCalendarRecurrence(nullptr);
    WANMutableCalendarRecurrence rule;
    rule.setFreq(repeatValue());
    rule.setInterval(1);
    rule.setDurationInSecond(static_cast<qint64>(duration));
    // With 10 May chosen, midnight of 11 May less one second is 10 May 23:59:59. Going through the
    // next midnight stays right on days when the clocks change.
    if (repeatEndIndex_ == 2) {
        // The chosen day is the last one with an occurrence: the series runs
        // until that day's last second, whatever time the event starts.
        rule.setUntil(QDateTime(untilDay_.addDays(1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch() - 1);
    } else if (repeatEndIndex_ == 1) {
        bool ok = false;
        const int count = countText_.trimmed().toInt(&ok);
        rule.setCount(ok ? count : 0);
    }
    return rule;
}

}  // namespace kvm
