// The rules of one zone as the zone database holds them, and how an instant
// is read in them.
//
// The date library decides daylight saving day by day, which goes wrong when
// daylight saving ends at local midnight or later (Chile, Egypt, Lebanon,
// Greenland): for the hour before the change the standard-time reading falls
// on the previous day, which the library takes for "still in daylight
// saving". Here the two changes of a year are turned into instants and the
// instant is compared with them, which holds whatever the transition times
// (past 24:00, before 00:00). Values are then handed to the library with a
// fixed-offset view of the zone (the standard or the daylight one), so that
// its readings and text output show the offset and abbreviation in force.
//
// Immutable once built; callable from any thread.
#pragma once

#include <boost/date_time/local_time/local_time.hpp>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

class ZORVEL_EXPORT ZoneRules : public boost::local_time::custom_time_zone {
public:
    ZoneRules(const time_zone_names& names, const time_duration_type& utc_offset,
              const boost::local_time::dst_adjustment_offsets& dst_shift,
              boost::shared_ptr<boost::local_time::dst_calc_rule> rule);

    // An equal zone with objects of its own: values built on one thread from
    // that thread's copy do not contend for the reference counts of the
    // zone every thread uses.
    boost::shared_ptr<ZoneRules> clone() const;

    // Whether daylight saving is in force at the UTC instant.
    bool isDaylightSaving(const boost::posix_time::ptime& utc) const;

    // The zone at a fixed offset: standard time, or daylight saving time.
    const boost::local_time::time_zone_ptr& standardView() const { return standard_view_; }
    const boost::local_time::time_zone_ptr& daylightView() const { return daylight_view_; }

private:
    time_zone_names names_;
    boost::local_time::dst_adjustment_offsets dst_shift_;
    boost::shared_ptr<boost::local_time::dst_calc_rule> rule_;
    boost::local_time::time_zone_ptr standard_view_;
    boost::local_time::time_zone_ptr daylight_view_;
};

// The UTC instant `utc` read in `rules` (empty rules: UTC).
ZORVEL_EXPORT boost::local_time::local_date_time zonedTime(const boost::posix_time::ptime& utc,
                                                           const boost::local_time::time_zone_ptr& rules);

// The instant at which the zone's clocks show `local`; not-a-date-time when
// they never show it (skipped by the spring change) or show it twice
// (repeated by the autumn change).
ZORVEL_EXPORT boost::local_time::local_date_time zonedTimeFromLocal(const boost::posix_time::ptime& local,
                                                                    const boost::local_time::time_zone_ptr& rules);

}  // namespace zorvel
