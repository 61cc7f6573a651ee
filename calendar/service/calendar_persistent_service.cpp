/*
 * Registers, sets up and empties the calendar tables of a user database. SetupTables brings the
 * tables to their schema and then runs the header's SQL on the same connection; each step's result
 * goes to report, which only logs, so the caller is not told of a failed step.
 */
#include "calendar/service/calendar_persistent_service.h"

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar_recurrence.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "local_time.h"

namespace wan {

namespace calendar_persistent_detail {

// False both when the statement cannot be prepared and when it fails to run; the log line does not
// tell the two apart.
bool execute(const std::shared_ptr<gem::ReadWriteConnection>& connection, const char* sql) {
    auto statement = gem::SQLQuery::prepare(connection, sql, false);
    return statement && statement->execute();
}

// A failed step is named, and the set-up goes on: one table an older
// database cannot migrate must not leave the tables after it unmigrated,
// their column positions unread and the triggers and indexes missing.
void report(bool done, const char* step) {
    if (!done) LogError("CalendarPersistentService", "SetupTables", "", "%s could not be set up", step);
}

}  // namespace calendar_persistent_detail

void CalendarPersistentService::RegisterTables(const std::shared_ptr<gem::Context>& context) {
    Calendar::registerClass(context);
    CalendarEvent::registerClass(context);
    CalendarInstance::registerClass(context);
    CalendarRecurrence::registerClass(context);
    CalendarAttendee::registerClass(context);
    LocalTime::registerClass(context);
}

void CalendarPersistentService::SetupTables(const std::shared_ptr<gem::Context>& context,
                                            const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    namespace d = calendar_persistent_detail;
    d::report(Calendar::setupTable(context, connection), "table Calendar");
    d::report(CalendarEvent::setupTable(context, connection), "table CalendarEvent");
    d::report(CalendarInstance::setupTable(context, connection), "table CalendarInstance");
    d::report(CalendarRecurrence::setupTable(context, connection), "table CalendarRecurrence");
    d::report(CalendarAttendee::setupTable(context, connection), "table CalendarAttendee");
    d::report(LocalTime::setupTable(context, connection), "table LocalTime");
    // The tables come first because a trigger or index can only be created on a table that exists.
    // These statements run at every set-up, and IF NOT EXISTS keeps whatever already has the name:
    // a changed trigger text reaches an existing database only if the old trigger is dropped
    // first.
    d::report(d::execute(connection, kFolderTrigger), "trigger calendar_folder_trigger");
    d::report(d::execute(connection, kCalendarTrigger), "trigger calendar_trigger");
    d::report(d::execute(connection, kEventIndex), "index CalendarEvent_calendarRID");
    d::report(d::execute(connection, kInstanceIndex), "index CalendarInstance_calendarRID");
    d::report(d::execute(connection, kDropItemIndex), "removal of index Calendar_folderRID_itemID");
}

void CalendarPersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    // The condition "1=1" matches every row. Occurrences and events go before the calendars, so
    // calendar_trigger, which runs for each deleted Calendar row, finds nothing left to remove.
    CalendarInstance::deleteWithCondition("1=1", connection);
    CalendarEvent::deleteWithCondition("1=1", connection);
    Calendar::deleteWithCondition("1=1", connection);
}

}  // namespace wan
