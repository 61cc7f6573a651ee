// What the calendar screens, the invitation views and the mail lists share
// about an event and its people: the kind of an event (single, series,
// changed occurrence) and the name a person is shown under, preferring what
// the display-name service holds in memory for the address over the name
// stored with the record. Lookups never touch the database or the network.
// GUI thread.
#pragma once

#include <QString>
#include <functional>

#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_recurrence.h"

namespace kvm {

// The event's recurrence record; null without one.
WANCalendarRecurrence recurrenceOf(const WANCalendarEvent& event);

// 0 single event, 1 recurring series, 2 changed occurrence of a series.
qint64 eventType(const WANCalendarEvent& event);

// The stored name trimmed, else the address before its first "@" (the
// whole address without one).
QString displayNamePlaceholder(const QString& name, const QString& email);

// The memory-cache lookup of the display-name module for the first
// account: the address and its placeholder in, a name out; empty without
// an account. Tests replace it; null restores the module's.
using DisplayNameLookup = std::function<QString(const QString& email, const QString& placeholder, bool* hasAccount)>;
void setDisplayNameLookup(DisplayNameLookup lookup);

QString wan_displayName(const WANCalendarAttendee& attendee);
QString wan_displayName(const WANAttendee& attendee);

}  // namespace kvm
