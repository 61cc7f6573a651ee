// Zone rules of calendar items for the date library.
//
// Calendar items carry the definitions of the zones their events use (the
// item's "timeZoneList", kept in Calendar.timeZoneListDump). The provider
// keeps those definitions by zone id and, when the date library meets an id
// its own table lacks, turns the stored definition into one row of the
// library's zone table (eleven quoted fields; see TimeZoneSpecFromJson).
//
// The provider registers itself with the date library for its whole life.
// Threads: `addTimeZoneInfo` and the library's queries may come from any
// thread at once; the table is locked, and the lock is never held while the
// provider calls anything else (the library calls it with its own lock
// held).
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/common/util/timezone_db.h"

namespace wan {

class CalendarTimeZoneInfoProvider final : public zorvel::TimerZoneInfoProvider {
public:
    CalendarTimeZoneInfoProvider();
    ~CalendarTimeZoneInfoProvider();
    CalendarTimeZoneInfoProvider(const CalendarTimeZoneInfoProvider&) = delete;
    CalendarTimeZoneInfoProvider& operator=(const CalendarTimeZoneInfoProvider&) = delete;

    // Stores the definition text (the JSON of one zone definition) under the
    // id; the first definition of an id stays.
    void addTimeZoneInfo(const std::string& tzid, const std::string& definition);
    // The zone row of the definition stored under the id; "" without one.
    std::string timeZoneInfo(const std::string& tzid) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> definitions_;
};

// One zone definition ({"tzId", "standardcList", "daylightcList"}) as a zone
// row of the date library, ended by a line feed; "" for a definition that
// cannot be read, and for a zone id the row could not hold (a quote, a comma
// or a control character: the row format has no escapes).
std::string TimeZoneSpecFromJson(const std::string& definition);

// The offset field of a zone row for milliseconds: "+08:00:00", "-03:30:00".
std::string WriteZoneOffset(long long milliseconds);

}  // namespace wan
