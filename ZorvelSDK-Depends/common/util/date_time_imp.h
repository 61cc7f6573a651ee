// The immutable state behind a DateTime: the identifier as the caller gave it,
// the zone's rules (empty: UTC) and the zoned time (the instant in UTC with
// the view of the zone in force at that instant, see timezone_rules.h).
#pragma once

#include <string>

#include <boost/date_time/local_time/local_time.hpp>

namespace zorvel {

class DateTimeImp {
public:
    // 1970-01-01 00:00:00 UTC, empty tzid, no rules.
    DateTimeImp();
    DateTimeImp(std::string tzid, boost::local_time::time_zone_ptr rules, boost::local_time::local_date_time time);

    const std::string tzid;
    const boost::local_time::time_zone_ptr rules;
    const boost::local_time::local_date_time time;
};

}  // namespace zorvel
