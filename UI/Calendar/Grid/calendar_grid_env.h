// What the week and month views reach outside themselves, filled by the
// program's composition root: the account they show, its (filtered)
// occurrence list, the events of occurrences, the folder colours and the
// event windows. An unset window seam is reported once by name and its
// command is not offered.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

#include "acd/model.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"

namespace calendarui {

struct CalendarGridEnv {
    std::function<std::optional<WANAccount>()> firstAccount;
    // The filtered occurrences of the account.
    std::function<std::shared_ptr<acd::Model>(const WANAccount&)> instances;
    std::function<QMap<qint64, WANCalendarEvent>(const QList<WANCalendarInstance>&, const WANAccount&)> eventCache;
    std::function<void(const QSet<qint64>& monthStarts, const WANAccount&)> expandMonths;
    std::function<QColor(quint64 folderRid)> folderColor;
    // The occurrence's window (raised when it is open already).
    std::function<void(const WANCalendarEvent&, const WANCalendarInstance&)> openOccurrence;
    // A new event's window starting at the time.
    std::function<void(const QDateTime&)> newEventAt;
    std::function<QDateTime()> now;
    // The calendar item an event belongs to, handed to delete and forward.
    std::function<WANCalendar(const WANCalendarEvent&)> calendarOf;
    // The system calendars' occurrences in [from, to) outside the hidden
    // folders; `found` runs later, on the GUI thread, while `receiver` lives.
    std::function<void(qint64 from, qint64 to, const WANAccount&, QObject* receiver,
                       std::function<void(const QList<WANSystemCalendarOccurrence>&)> found)>
        systemOccurrences;
};

// Whether the occurrence belongs to a system calendar (read-only).
inline bool isSystemOccurrence(const WANCalendarInstance& instance) {
    return !instance.isNull() && WANSystemCalendarOccurrence::isSystem(instance.rid());
}

// The system calendars' occurrences a view shows beside its own: asked for
// the view's range at each of its refreshes, kept until an answer differs,
// and merged into the view's list by start. GUI thread.
class SystemOccurrenceFeed {
public:
    // Asks for [a, b); `changed` runs when an answer for the latest question
    // differs from the kept rows (the view refreshes then; a refresh made
    // from `changed` does not ask again).
    void ask(const CalendarGridEnv& env, qint64 a, qint64 b, QObject* receiver, std::function<void()> changed);
    // The kept rows overlapping [a, b) join `list` (kept in start order) and
    // their events `events`.
    void mergeInto(qint64 a, qint64 b, QList<WANCalendarInstance>& list, QMap<qint64, WANCalendarEvent>& events) const;
    bool answering() const { return answering_; }
    const QList<WANSystemCalendarOccurrence>& rows() const { return rows_; }

private:
    QList<WANSystemCalendarOccurrence> rows_;
    quint64 serial_ = 0;
    bool answering_ = false;
};

// The event's calendar item through the seam; none when it is unset.
WANCalendar calendarOfEvent(const CalendarGridEnv& env, const WANCalendarEvent& event);

// The module's answers by default; the window seams stay unset.
CalendarGridEnv defaultGridEnv();
// Whether the seam is set; reports it once by name when it is not.
bool seamSet(bool set, const char* name);

}  // namespace calendarui
