/*
 * Decides daylight saving by comparing UTC instants, then gives the date library a fixed-offset
 * zone so that it has nothing left to decide. The constructor builds a standard and a daylight
 * view once. Reading a UTC instant picks one of them through isDaylightSaving; reading a wall time
 * tries both offsets and keeps the reading that is in force at its own instant. Rules that are not
 * a ZoneRules are left to the library.
 */
#include "ZorvelSDK-Depends/common/util/timezone_rules.h"

#include <boost/make_shared.hpp>

namespace zorvel {

namespace bg = boost::gregorian;
namespace bl = boost::local_time;
namespace bp = boost::posix_time;

namespace {

bl::time_zone_ptr fixedView(const std::string& name, const std::string& abbreviation,
                            const bp::time_duration& offset) {
    // The null rule makes has_dst() false for the view, so the library adds no shift to the
    // offset.
    return boost::make_shared<bl::custom_time_zone>(
        bl::time_zone_names(name, abbreviation, "", ""), offset,
        bl::dst_adjustment_offsets(bp::hours(0), bp::hours(0), bp::hours(0)),
        boost::shared_ptr<bl::dst_calc_rule>());
}

// Years whose rules can be worked out without the library throwing.
bool isComputableYear(int year) { return year > 1400 && year < 9999; }

}  // namespace

// The base class is built first, so has_dst() can be called here. standard_view_ must stay
// declared before daylight_view_, which copies it when the zone has no daylight saving.
ZoneRules::ZoneRules(const time_zone_names& names, const time_duration_type& utc_offset,
                     const bl::dst_adjustment_offsets& dst_shift, boost::shared_ptr<bl::dst_calc_rule> rule)
    : bl::custom_time_zone(names, utc_offset, dst_shift, rule),
      names_(names),
      dst_shift_(dst_shift),
      rule_(rule),
      standard_view_(fixedView(names.std_zone_name(), names.std_zone_abbrev(), utc_offset)),
      daylight_view_(has_dst() ? fixedView(names.dst_zone_name(), names.dst_zone_abbrev(),
                                           utc_offset + dst_shift.dst_adjust_)
                               : standard_view_) {}

boost::shared_ptr<ZoneRules> ZoneRules::clone() const {
    // The constructor builds new views; the rule object itself stays shared between the copies.
    return boost::make_shared<ZoneRules>(names_, base_utc_offset(), dst_shift_, rule_);
}

bool ZoneRules::isDaylightSaving(const bp::ptime& utc) const {
    if (!has_dst() || utc.is_special()) return false;
    // The year comes from the standard local date, not the UTC one: at +12:00, 13:00 UTC on 31
    // December already belongs to the next year's rules.
    const bp::ptime standard_local = utc + base_utc_offset();
    const int year = standard_local.date().year();
    if (!isComputableYear(year)) return false;
    // The start is given in standard time, the end in daylight saving time.
    const bp::ptime start = dst_local_start_time(static_cast<unsigned short>(year)) - base_utc_offset();
    // With base -5 h and shift +1 h, an end at 02:00 is 02:00 + 5 h - 1 h = 06:00 UTC.
    const bp::ptime end =
        dst_local_end_time(static_cast<unsigned short>(year)) - base_utc_offset() - dst_offset();
    // The start instant counts as daylight saving, the end instant does not.
    if (start < end) return start <= utc && utc < end;
    return utc >= start || utc < end;  // southern hemisphere: across the new year
}

bl::local_date_time zonedTime(const bp::ptime& utc, const bl::time_zone_ptr& rules) {
    if (!rules) return bl::local_date_time(utc, rules);
    if (const auto* zone = dynamic_cast<const ZoneRules*>(rules.get())) {
        return bl::local_date_time(utc, zone->isDaylightSaving(utc) ? zone->daylightView() : zone->standardView());
    }
    return bl::local_date_time(utc, rules);
}

bl::local_date_time zonedTimeFromLocal(const bp::ptime& local, const bl::time_zone_ptr& rules) {
    if (local.is_special()) return bl::local_date_time(local, rules);
    const auto* zone = rules ? dynamic_cast<const ZoneRules*>(rules.get()) : nullptr;
    if (!zone) {
        if (!rules) return bl::local_date_time(local, rules);
        return bl::local_date_time(local.date(), local.time_of_day(), rules,
                                   bl::local_date_time::NOT_DATE_TIME_ON_ERROR);
    }
    const bp::ptime as_standard = local - zone->base_utc_offset();
    if (!zone->has_dst()) return bl::local_date_time(as_standard, zone->standardView());
    const bp::ptime as_daylight = as_standard - zone->dst_offset();
    // The wall time exists once when exactly one of the two readings is the
    // one in force at its instant.
    const bool standard_holds = !zone->isDaylightSaving(as_standard);
    const bool daylight_holds = zone->isDaylightSaving(as_daylight);
    // Take base -5 h, shift +1 h, changes at 02:00. In spring 02:30 reads as 07:30 or 06:30 UTC,
    // and neither holds; in autumn 01:30 reads as 06:30 or 05:30 UTC, and both hold.
    if (standard_holds == daylight_holds) {
        return bl::local_date_time(boost::date_time::not_a_date_time, zone->standardView());
    }
    return standard_holds ? bl::local_date_time(as_standard, zone->standardView())
                          : bl::local_date_time(as_daylight, zone->daylightView());
}

}  // namespace zorvel
