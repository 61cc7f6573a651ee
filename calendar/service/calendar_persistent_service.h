// The calendar tables of every user database: Calendar, CalendarEvent,
// CalendarInstance, CalendarRecurrence, CalendarAttendee and LocalTime,
// brought to their schema at set-up, with two look-up indexes and the two
// delete triggers that make removing a calendar folder (types 200 to 299)
// remove its calendars, and removing a calendar remove its events and
// occurrences. A reset empties the occurrence, event and calendar tables;
// recurrence, attendee and local-time rows stay. A set-up step that fails
// is logged by name and the steps after it still run.
//
// Threads: set-up and reset run inside write jobs of the user database.
#pragma once

#include <cstdint>
#include <memory>

#include "src/skeleton/registry/service_factory.h"

namespace wan {

class CalendarPersistentService final : public PersistentService {
public:
    static constexpr const char* kFolderTrigger =
        "CREATE TRIGGER IF NOT EXISTS calendar_folder_trigger AFTER DELETE ON Folder WHEN OLD.type >= 200 AND "
        "OLD.type < 300 BEGIN DELETE FROM Calendar WHERE folderRID = OLD.rid; END;";
    static constexpr const char* kCalendarTrigger =
        "CREATE TRIGGER IF NOT EXISTS calendar_trigger AFTER DELETE ON Calendar BEGIN DELETE FROM CalendarEvent "
        "WHERE calendarRID = OLD.rid; DELETE FROM CalendarInstance WHERE calendarRID = OLD.rid; END;";

    // Kept for "calendarRID = ?" on CalendarEvent: the instance builder's
    // expandCalendar reads an item's events by it on every expansion, the
    // calendar module on every change of an item, calendar_trigger and the
    // removals by "calendarRID IN (...)" delete by it.
    static constexpr const char* kEventIndex =
        "CREATE INDEX IF NOT EXISTS CalendarEvent_calendarRID ON CalendarEvent (calendarRID);";
    // Kept for calendar_trigger's "DELETE FROM CalendarInstance WHERE
    // calendarRID = OLD.rid" and the sync entity's and the module's removal
    // of items' occurrences by "calendarRID IN (...)": a folder of N items
    // removed would otherwise read every occurrence N times.
    static constexpr const char* kInstanceIndex =
        "CREATE INDEX IF NOT EXISTS CalendarInstance_calendarRID ON CalendarInstance (calendarRID);";
    // Databases set up by earlier versions hold an index on Calendar
    // (folderRID, itemID); its look-ups, "itemID = ?" and "folderRID = ? AND
    // itemID = ?", are served by the item table's own Calendar_itemID_idx.
    static constexpr const char* kDropItemIndex = "DROP INDEX IF EXISTS Calendar_folderRID_itemID;";

    void RegisterTables(const std::shared_ptr<gem::Context>& context) override;
    void SetupTables(const std::shared_ptr<gem::Context>& context,
                     const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    void Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void PrepareLocalData(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&,
                          const std::shared_ptr<Account>&) override {}
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
};

}  // namespace wan
