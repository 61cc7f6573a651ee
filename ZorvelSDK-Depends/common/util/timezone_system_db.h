// Zones of the system's zone database (the zoneinfo tree), for identifiers
// that the embedded table lacks. A zone is turned into one row of the table's
// eleven-field layout from its current rules: the POSIX TZ rule text that
// ends every zoneinfo file of version 2 or later.
//
// Stateless and callable from any thread; every call reads the file again.
#pragma once

#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

// The folder of the system's zoneinfo files.
extern const char kSystemZoneInfoDir[];

// Whether `tzid` has the form of a zone identifier ("Asia/Kolkata",
// "Etc/GMT-14", "EST5EDT"): components of letters, digits, '_', '+' and '-'
// separated by single '/'. Only such identifiers are looked up as files, so
// that an identifier from outside (a calendar invitation) never names a path
// outside the zoneinfo tree.
ZORVEL_EXPORT bool isZoneIdentifier(const std::string& tzid);

// The row (without a newline) for the system zone `tzid`, or "" when `tzid`
// is not a zone identifier, has no readable zoneinfo file, or has rules the
// table's layout cannot hold.
ZORVEL_EXPORT std::string systemTimeZoneSpecRow(const std::string& tzid);

// The row for `tzid` from a POSIX TZ rule text such as
// "EST5EDT,M3.2.0,M11.1.0", or "" when the text is not one or has rules the
// table's layout cannot hold (day-of-year rules other than all-year daylight
// saving).
ZORVEL_EXPORT std::string timeZoneSpecRowFromPosix(const std::string& tzid, const std::string& posix);

}  // namespace zorvel
