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

bool execute(const std::shared_ptr<gem::ReadWriteConnection>& connection, const char* sql) {
    auto statement = gem::SQLQuery::prepare(connection, sql, false);
    return statement && statement->execute();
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
    const bool tables = Calendar::setupTable(context, connection) && CalendarEvent::setupTable(context, connection) &&
                        CalendarInstance::setupTable(context, connection) &&
                        CalendarRecurrence::setupTable(context, connection) &&
                        CalendarAttendee::setupTable(context, connection) && LocalTime::setupTable(context, connection);
    // Each trigger on its own: one that fails leaves the other in place.
    const bool folderTrigger = d::execute(connection, kFolderTrigger);
    const bool calendarTrigger = d::execute(connection, kCalendarTrigger);
    const bool indexes = d::execute(connection, kEventIndex) && d::execute(connection, kItemIndex) &&
                         d::execute(connection, kInstanceIndex);
    if (!tables || !folderTrigger || !calendarTrigger || !indexes) {
        LogError("CalendarPersistentService", "SetupTables", "", "a calendar table, trigger or index could not be set up");
    }
}

void CalendarPersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    CalendarInstance::deleteWithCondition("1=1", connection);
    CalendarEvent::deleteWithCondition("1=1", connection);
    Calendar::deleteWithCondition("1=1", connection);
}

}  // namespace wan
