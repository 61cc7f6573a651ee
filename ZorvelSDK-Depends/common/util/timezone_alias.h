// Other names of time zones: old IANA identifiers, the English zone names
// that calendar invitations and other systems write, and Windows zone names,
// each mapped to an identifier of the zone database.
//
// The map is built once, on first use, and only read afterwards; callable
// from any thread.
#pragma once

#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

class ZORVEL_EXPORT DateTimeZoneBackwardHelper {
public:
    // The identifier `tzid` stands for, or "" when it is not an alias. The
    // lookup is exact (byte for byte, case-sensitive).
    static std::string backwardTZID(const std::string& tzid);
};

}  // namespace zorvel
