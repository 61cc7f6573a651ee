// The process-wide time-zone database of the date library, and how a zone
// identifier is resolved to zone rules.
//
// The database starts with the zone table compiled into the framework (loaded
// when the framework loads) and grows, never shrinks, as identifiers are
// resolved through registered providers or the system's zone database.
// Everything here is callable from any thread. Resolving an identifier that
// was resolved before on the same thread takes no lock.
#pragma once

#include <string>

#include <boost/date_time/local_time/local_time_types.hpp>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

// Serves zone rows (the embedded table's eleven-field layout) that the
// framework does not carry, for example the zone definitions of calendar
// items. A provider is called with the database's lock held, so it must not
// build DateTime values or resolve zones itself. It belongs to whoever
// registered it, and is unregistered before it is destroyed.
class ZORVEL_EXPORT TimerZoneInfoProvider {
public:
    // Zone rows for `tzid` (one or more lines), or "" when it has none.
    virtual std::string timeZoneInfo(const std::string& tzid) = 0;

protected:
    ~TimerZoneInfoProvider() = default;
};

// Zone rules of the date library (a ZoneRules, timezone_rules.h); empty means
// UTC (offset 0, no daylight saving). A zone's rules are one object per
// thread: the same object for every identifier of that zone on one thread,
// equal copies on different threads.
using TimeZoneRules = boost::local_time::time_zone_ptr;

struct ResolvedTimeZone {
    // The identifier resolved: the caller's one, or the platform's current
    // zone for "". Empty for "UTC".
    std::string tzid;
    TimeZoneRules rules;
};

// Appends `provider` to the list asked for unknown identifiers; a provider
// may be listed more than once.
ZORVEL_EXPORT void registerTimeZoneInfoProvider(TimerZoneInfoProvider* provider);
// Removes the first listing of `provider`; nothing happens when it is not
// listed.
ZORVEL_EXPORT void unregisterTimeZoneInfoProvider(TimerZoneInfoProvider* provider);
// The first non-empty answer of the providers in order of registration, or "".
ZORVEL_EXPORT std::string querytimeZoneInfo(const std::string& tzid);

// Resolves `tzid`, the same way for every operation of DateTime:
// 1. "UTC" is UTC (empty identifier, no rules).
// 2. "" stands for the platform's current zone (UTC when the platform has no
//    time-zone provider).
// 3. the rows of the database; 4. the zone the identifier is an alias of
//    (DateTimeZoneBackwardHelper); 5. the rows the providers answer for it;
// 6. the system's zone database, for the identifier and then its alias.
// An identifier nothing resolves reads as UTC (no rules); that is never an
// error. A provider row that is malformed is skipped, not raised: it comes
// from a calendar item, and no caller of a constructor expects an exception.
// The day tests and the rule text resolve this way too, rather than reading
// only the table entry stored under that exact identifier: an alias, or a
// zone not loaded yet, would otherwise read as UTC and give the wrong day.
ZORVEL_EXPORT ResolvedTimeZone expectTimeZoneInfo(const std::string& tzid);

// Number of zones held by the database (the embedded table's rows and every
// zone loaded since).
ZORVEL_EXPORT std::size_t timeZoneDatabaseSize();

}  // namespace zorvel
