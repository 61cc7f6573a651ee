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
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

#include "acd/model.h"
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
};

// The event's calendar item through the seam; none when it is unset.
WANCalendar calendarOfEvent(const CalendarGridEnv& env, const WANCalendarEvent& event);

// The module's answers by default; the window seams stay unset.
CalendarGridEnv defaultGridEnv();
// Whether the seam is set; reports it once by name when it is not.
bool seamSet(bool set, const char* name);

}  // namespace calendarui
