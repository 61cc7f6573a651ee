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

    // An item's events, and an item by folder and item id, are looked up on
    // every sync and expansion: without these each look-up reads the table.
    static constexpr const char* kEventIndex =
        "CREATE INDEX IF NOT EXISTS CalendarEvent_calendarRID ON CalendarEvent (calendarRID);";
    static constexpr const char* kItemIndex =
        "CREATE INDEX IF NOT EXISTS Calendar_folderRID_itemID ON Calendar (folderRID, itemID);";
    // The calendar trigger removes an item's occurrences by this column: a
    // folder of N items removed would read every occurrence N times.
    static constexpr const char* kInstanceIndex =
        "CREATE INDEX IF NOT EXISTS CalendarInstance_calendarRID ON CalendarInstance (calendarRID);";

    void RegisterTables(const std::shared_ptr<gem::Context>& context) override;
    void SetupTables(const std::shared_ptr<gem::Context>& context,
                     const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    void Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void PrepareLocalData(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&,
                          const std::shared_ptr<Account>&) override {}
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
};

}  // namespace wan
