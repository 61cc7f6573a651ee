// The date-and-time value of the system: an instant together with the time
// zone in which it is read. Year, month, day, hour, minute and second are
// always the local wall time of that zone.
//
// Zone identifiers are resolved by `expectTimeZoneInfo` (timezone_db.h), the
// same way for construction, arithmetic and every predicate: "UTC" is UTC,
// "" the platform's current zone, and an identifier nothing resolves reads as
// UTC while `tzid` keeps it as given.
//
// A value is immutable and may be copied and read from any thread; copies
// share one implementation object. `addDays`, `addMonths` and `addSeconds`
// repoint only the object they are called on; one object must not be changed
// while another thread uses that same object.
//
// A local wall time that does not exist or exists twice in its zone (the
// daylight-saving changes) gives a value whose instant is not-a-date-time; it
// prints as "not-a-date-time" and its field readers answer 0.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

class DateTime;
class DateTimeImp;

// "DateTime(future)" for the far-future marker, else the date library's text
// of the zoned time through the stream's date-time facet (by default
// "%Y-%b-%d %H:%M:%S%F %z": 2016-Mar-05 14:03:07 CST).
ZORVEL_EXPORT std::ostream& operator<<(std::ostream& out, const DateTime& value);

class ZORVEL_EXPORT DateTime {
public:
    // The seconds count that marks "the far future" (2038-01-19 03:14:07 UTC).
    static constexpr long long kFutureSecSince1970 = 2147483647LL;

    // 1970-01-01 00:00:00 UTC, with an empty tzid and no zone rules.
    DateTime();
    // The instant `seconds` after 1970-01-01 00:00:00 UTC (any 64-bit count;
    // instants outside the years 1400 to 9999 are not-a-date-time).
    DateTime(long long seconds, const std::string& tzid);
    // That local wall time in the zone. The date must be valid (year 1400 to
    // 9999, month 1 to 12, day within the month), else the date library's
    // out-of-range error (bad_year, bad_month, bad_day_of_month) is thrown.
    // Hour, minute and second are a duration from local midnight and may
    // leave their ranges (hour 24 is midnight of the next day).
    DateTime(int year, int month, int day, int hour, int minute, int second, const std::string& tzid);

    int year() const;
    int month() const;    // 1 to 12
    int day() const;      // 1 to 31
    int hour() const;     // 0 to 23
    int minute() const;   // 0 to 59
    int second() const;   // 0 to 59
    int weekDay() const;  // 0 Sunday to 6 Saturday

    // Whole seconds since 1970-01-01 00:00:00 UTC, truncated toward zero.
    long long secSince1970() const;
    // The identifier as given at construction.
    std::string tzid() const;
    std::string timeZoneName() const;
    // The zone's standard offset from UTC in seconds (daylight saving left
    // out); 0 without zone rules.
    int gmtOffset() const;
    // What operator<< writes.
    std::string description() const;
    std::string toString() const;

    void addDays(long long days);
    DateTime addDaysCopy(long long days) const;
    // Months move with the end-of-month rule: from the last day of a month
    // to the last day of the target month; otherwise the same day, lowered to
    // the target month's last day.
    void addMonths(int months);
    DateTime addMonthsCopy(int months) const;
    // Moves the instant; the zone identifier is resolved again.
    void addSeconds(long long seconds);
    DateTime addSecondsCopy(long long seconds) const;

    // The local date of this instant read in `other`'s zone, minus `other`'s
    // local date, in days.
    long long daysSince(const DateTime& other) const;
    // This instant minus `other`'s, in whole seconds truncated toward zero.
    long long secondsSince(const DateTime& other) const;

    // Local 00:00:00 of this day, of the Sunday on or before it, of day 1 of
    // this month and of the month's last day, in the same zone.
    DateTime dateStart() const;
    DateTime weekStart() const;
    DateTime monthStart() const;
    DateTime monthLastDate() const;

    bool isToday(const std::string& tzid) const;
    bool isYesterday(const std::string& tzid) const;
    // Whether this is the far-future marker (`future`).
    bool isFuture() const;
    // Whether this instant, read in `other`'s zone, falls on `other`'s local
    // date (week, running Sunday to Saturday).
    bool isSameDay(const DateTime& other) const;
    bool isSameWeek(const DateTime& other) const;
    // Compare the instants only.
    bool operator<(const DateTime& other) const;
    bool operator==(const DateTime& other) const;

    static DateTime now(const std::string& tzid);
    static DateTime localNow();
    // Local 00:00:00 of the day before today in the zone.
    static DateTime yesterday(const std::string& tzid);
    static DateTime localYesterday();
    static DateTime future(const std::string& tzid);
    static long long nowSecSince1970();
    // The platform's current zone identifier.
    static std::string localTimeZoneName();
    static bool isLeapYear(int year);
    static int monthDayCount(int year, int month);
    // The POSIX-style rule text of the zone's rules; "" without zone rules.
    static std::string timeZoneRulePosixString(const std::string& tzid);

private:
    friend std::ostream& operator<<(std::ostream& out, const DateTime& value);
    explicit DateTime(std::shared_ptr<const DateTimeImp> imp);

    std::shared_ptr<const DateTimeImp> imp_;
};

}  // namespace zorvel
