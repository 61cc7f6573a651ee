// What the mail kit reads of a calendar object carried by a reply mail: the
// calendar's item id and the attendees of its first event with their answer
// status. The calendar kit's row readers fill it; until the calendar kit is
// in the process a reader is installed that reads the service's JSON keys
// directly ("itemId", "eventList"[0]."attendeeList"[]."email"/"status").
//
// Threads: any; the installed reader is swapped and read under a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

struct CalendarReplyInfo {
    struct Attendee {
        std::string email;
        int32_t status = 0;
    };
    std::string itemID;
    // The first event's attendees; empty when the object carries no event.
    std::vector<Attendee> firstEventAttendees;
    bool hasEvent = false;
};

using CalendarReplyReader = std::function<std::optional<CalendarReplyInfo>(const json11::Json& calendar)>;

// The reader in use; never null.
CalendarReplyReader GetCalendarReplyReader();
// Replaces it (null restores the JSON reader).
void SetCalendarReplyReader(CalendarReplyReader reader);
// The JSON reader.
std::optional<CalendarReplyInfo> ReadCalendarReplyFromJson(const json11::Json& calendar);

}  // namespace wan
