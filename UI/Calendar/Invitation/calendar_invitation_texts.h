// What every invitation view derives alike from an invitation's event: the
// time range, the place, the attendees by role, the organiser and whether
// the event is over. Times read in the interface's zone (`uiEnv()`).
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_event.h"

namespace kvm::calendar {

inline constexpr qint32 kRoleRequired = 1;
inline constexpr qint32 kRoleOptional = 2;

// "yyyy-M-d  H:mm ~ H:mm"; the end's date is written too when it falls on
// another day. No event reads as one at 0.
QString invitationTimeText(const std::optional<WANCalendarEvent>& event);
// The event's place, or "mail.calendar.nolocation" when it has none (a
// blank place is kept).
QString invitationLocationText(const std::optional<WANCalendarEvent>& event);
// The attendees of one role in the event's order; none without an event.
QList<WANCalendarAttendee> invitationAttendeesOfRole(const std::optional<WANCalendarEvent>& event, qint32 role);
// A new attendee of the event's organiser name and address.
WANAttendee invitationOrganizer(const std::optional<WANCalendarEvent>& event);
// Whether now (with its fraction) is past the event's end; an event that
// ends exactly now is not over.
bool invitationIsExpired(const std::optional<WANCalendarEvent>& event);

}  // namespace kvm::calendar
