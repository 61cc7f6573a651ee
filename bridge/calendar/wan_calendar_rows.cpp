/*
 * Carries row-valued columns and row relations between the record wrappers and the core rows. The
 * column setters unwrap their argument and write through the event's mutable core row, and do
 * nothing when the wrapper has none. The relation readers share one helper, which decides from the
 * row id and the connection whether to query and where; a reader supplies the id to test and the
 * core call to run. The relation setters pass on just an id, and the readers test that same id
 * before looking the row up.
 */
#include "bridge/calendar/wan_calendar_rows.h"

#include <vector>

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar_recurrence.h"
#include "folder.h"
#include "gem/context.h"
#include "local_time.h"

namespace bridge::calendar {
namespace {

// A related row on `connection`, or on the row's context when none is
// given; a row id of 0 reads nothing.
template <class Wrapper, class Row, class Read>
Wrapper calendarRelation(const std::shared_ptr<Row>& row, uint64_t rid,
                         const std::shared_ptr<gem::Connection>& connection, Read&& read) {
    // The row is tested before anything else uses it, since the readers below pass a null row
    // together with the id 0. For an event whose folderRID() is 0 the default wrapper comes back,
    // and neither the connection nor the context is touched.
    if (!row || rid == 0) return {};
    // A given connection is used directly, without going through the row's context, so the caller
    // decides which connection serves the read.
    if (connection) return Wrapper(read(*row, connection));
    auto context = row->context();
    if (!context) return {};
    // The lambda below fills this through a reference and also borrows row and read. That holds
    // only because the call waits: the block has finished before these locals go out of scope.
    Wrapper found;
    context->executeReadAndWait(
        [&](const std::shared_ptr<gem::ReadConnection>& reader) { found = Wrapper(read(*row, reader)); });
    return found;
}

}  // namespace

void setDtStart(WANMutableCalendarEvent& event, const WANLocalTime& time) {
    if (event.toMutableCore()) event.toMutableCore()->setDtStart(time.toCore());
}
void setDtEnd(WANMutableCalendarEvent& event, const WANLocalTime& time) {
    if (event.toMutableCore()) event.toMutableCore()->setDtEnd(time.toCore());
}
void setRecurrenceRule(WANMutableCalendarEvent& event, const WANCalendarRecurrence& recurrence) {
    if (event.toMutableCore()) event.toMutableCore()->setRecurrenceRule(recurrence.toCore());
}
void setAttendeeList(WANMutableCalendarEvent& event, const QList<WANCalendarAttendee>& attendees) {
    // Unlike the one-line setters, this one leaves early, so no list is built for a wrapper
    // without a mutable row.
    if (!event.toMutableCore()) return;
    std::vector<std::shared_ptr<wan::CalendarAttendee>> rows;
    rows.reserve(static_cast<size_t>(attendees.size()));
    for (const auto& attendee : attendees) {
        // Dropping nulls closes the gaps: three wrappers with a null in the middle reach the core
        // as two rows, the first and the third, in that order.
        if (attendee.toCore()) rows.push_back(attendee.toCore());
    }
    // The call is made for an empty list too, so a list of nulls and an empty one have the same
    // effect.
    event.toMutableCore()->setAttendeeList(std::move(rows));
}
QList<WANCalendarAttendee> attendeeList(const WANCalendarEvent& event) {
    QList<WANCalendarAttendee> out;
    if (!event.toCore()) return out;
    for (const auto& row : event.toCore()->attendeeList()) {
        if (row) out.push_back(WANCalendarAttendee(row));
    }
    return out;
}

WANFolder folder(const WANCalendar& calendar, const std::shared_ptr<gem::Connection>& connection) {
    const auto& row = calendar.toCore();
    // The condition keeps folderRID() from being called on a null row and turns that case into the
    // id 0, which the helper answers with a null folder. The readers below follow the same pattern
    // with their own id.
    return calendarRelation<WANFolder>(row, row ? row->folderRID() : 0, connection,
                                       [](const wan::Calendar& r, const auto& c) { return r.folder(c); });
}
WANFolder folder(const WANCalendarEvent& event, const std::shared_ptr<gem::Connection>& connection) {
    const auto& row = event.toCore();
    return calendarRelation<WANFolder>(row, row ? row->folderRID() : 0, connection,
                                       [](const wan::CalendarEvent& r, const auto& c) { return r.folder(c); });
}
WANCalendar calendar(const WANCalendarEvent& event, const std::shared_ptr<gem::Connection>& connection) {
    const auto& row = event.toCore();
    return calendarRelation<WANCalendar>(row, row ? row->calendarRID() : 0, connection,
                                         [](const wan::CalendarEvent& r, const auto& c) { return r.calendar(c); });
}
WANFolder folder(const WANCalendarInstance& instance, const std::shared_ptr<gem::Connection>& connection) {
    const auto& row = instance.toCore();
    return calendarRelation<WANFolder>(row, row ? row->folderRID() : 0, connection,
                                       [](const wan::CalendarInstance& r, const auto& c) { return r.folder(c); });
}
WANCalendar calendar(const WANCalendarInstance& instance, const std::shared_ptr<gem::Connection>& connection) {
    const auto& row = instance.toCore();
    return calendarRelation<WANCalendar>(row, row ? row->calendarRID() : 0, connection,
                                         [](const wan::CalendarInstance& r, const auto& c) { return r.calendar(c); });
}
WANCalendarEvent event(const WANCalendarInstance& instance, const std::shared_ptr<gem::Connection>& connection) {
    const auto& row = instance.toCore();
    return calendarRelation<WANCalendarEvent>(row, row ? row->eventRID() : 0, connection,
                                              [](const wan::CalendarInstance& r, const auto& c) { return r.event(c); });
}

void setFolder(WANMutableCalendar& calendar, const WANFolder& folder) {
    // A null folder gives the id 0, which folder() above reads as no folder, so setting a null
    // record and reading it back agree.
    if (calendar.toMutableCore()) calendar.toMutableCore()->setFolderRID(folder.rid());
}
void setFolder(WANMutableCalendarEvent& event, const WANFolder& folder) {
    if (event.toMutableCore()) event.toMutableCore()->setFolderRID(folder.rid());
}
void setCalendar(WANMutableCalendarEvent& event, const WANCalendar& calendar) {
    if (event.toMutableCore()) event.toMutableCore()->setCalendarRID(calendar.rid());
}
void setFolder(WANMutableCalendarInstance& instance, const WANFolder& folder) {
    if (instance.toMutableCore()) instance.toMutableCore()->setFolderRID(folder.rid());
}
void setCalendar(WANMutableCalendarInstance& instance, const WANCalendar& calendar) {
    if (instance.toMutableCore()) instance.toMutableCore()->setCalendarRID(calendar.rid());
}
void setEvent(WANMutableCalendarInstance& instance, const WANCalendarEvent& event) {
    // This passes on the event's id alone. The occurrence has its own folder and calendar ids,
    // which its folder() and calendar() readers use, so a caller that changes those sets them
    // separately.
    if (instance.toMutableCore()) instance.toMutableCore()->setEventRID(event.rid());
}

}  // namespace bridge::calendar
