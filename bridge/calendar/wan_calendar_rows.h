// What the calendar rows cross beyond their plain columns: an event's
// row-valued columns (its start and end as local times, its recurrence, its
// attendees), written from their record wrappers, and the rows a calendar,
// an event or an occurrence names by row id (its folder, calendar, event).
//
// The row-valued columns read as the wrappers registered under "LocalTime",
// "CalendarRecurrence" and "CalendarAttendee" (`WANCalendarEvent::dtStart()`,
// ...). A null record stores none; null records in a list are left out.
//
// The relation readers run one query on the given connection; a row id of 0
// answers a null record without a query. Without a connection they read on
// the row's context and wait; a row with no live context answers null. The
// relation setters store the row's id (0 for a null record).
#pragma once

#include <QList>
#include <memory>

#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/records/wan_calendar_recurrence.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_local_time.h"

namespace gem {
class Connection;
}

namespace bridge::calendar {

void setDtStart(WANMutableCalendarEvent& event, const WANLocalTime& time);
void setDtEnd(WANMutableCalendarEvent& event, const WANLocalTime& time);
void setRecurrenceRule(WANMutableCalendarEvent& event, const WANCalendarRecurrence& recurrence);
void setAttendeeList(WANMutableCalendarEvent& event, const QList<WANCalendarAttendee>& attendees);
QList<WANCalendarAttendee> attendeeList(const WANCalendarEvent& event);

WANFolder folder(const WANCalendar& calendar, const std::shared_ptr<gem::Connection>& connection = nullptr);
WANFolder folder(const WANCalendarEvent& event, const std::shared_ptr<gem::Connection>& connection = nullptr);
WANCalendar calendar(const WANCalendarEvent& event, const std::shared_ptr<gem::Connection>& connection = nullptr);
WANFolder folder(const WANCalendarInstance& instance, const std::shared_ptr<gem::Connection>& connection = nullptr);
WANCalendar calendar(const WANCalendarInstance& instance,
                     const std::shared_ptr<gem::Connection>& connection = nullptr);
WANCalendarEvent event(const WANCalendarInstance& instance,
                       const std::shared_ptr<gem::Connection>& connection = nullptr);

void setFolder(WANMutableCalendar& calendar, const WANFolder& folder);
void setFolder(WANMutableCalendarEvent& event, const WANFolder& folder);
void setCalendar(WANMutableCalendarEvent& event, const WANCalendar& calendar);
void setFolder(WANMutableCalendarInstance& instance, const WANFolder& folder);
void setCalendar(WANMutableCalendarInstance& instance, const WANCalendar& calendar);
void setEvent(WANMutableCalendarInstance& instance, const WANCalendarEvent& event);

}  // namespace bridge::calendar
