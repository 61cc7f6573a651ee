#include "ZorvelSDK-Depends/common/util/date_time.h"

#include "ZorvelSDK-Depends/common/util/date_clock.h"

#include <chrono>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time_imp.h"
#include "ZorvelSDK-Depends/common/util/timezone_db.h"
#include "ZorvelSDK-Depends/common/util/timezone_rules.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel {

namespace bg = boost::gregorian;
namespace bl = boost::local_time;
namespace bp = boost::posix_time;

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
constexpr long long daysFromCivil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The library numbers days as Julian day numbers.
constexpr long long kEpochDay = 2440588;
// The dates the library can read: a local date outside them cannot be built
// or read without the library throwing.
constexpr long long kFirstDay = kEpochDay + daysFromCivil(1400, 1, 1);
constexpr long long kLastDay = kEpochDay + daysFromCivil(9999, 12, 31);

// Instants whose local date stays readable in every zone (offsets stay
// within a day and a bit).
constexpr long long kMinSeconds = (kFirstDay + 2 - kEpochDay) * 86400;
constexpr long long kMaxSeconds = (kLastDay - 2 - kEpochDay) * 86400 + 86399;

const bp::ptime& epoch() {
    static const bp::ptime instance(bg::date(1970, 1, 1));
    return instance;
}

bl::local_date_time notADateTime(const TimeZoneRules& rules) {
    return zonedTime(bp::ptime(boost::date_time::not_a_date_time), rules);
}

bl::local_date_time fromSeconds(long long seconds, const TimeZoneRules& rules) {
    if (seconds < kMinSeconds || seconds > kMaxSeconds) return notADateTime(rules);
    return zonedTime(epoch() + bp::seconds(seconds), rules);
}

// The local wall time `local_seconds` after local 1970-01-01 00:00:00 in the
// zone; not-a-date-time when it does not exist or exists twice there.
bl::local_date_time fromLocalSeconds(long long local_seconds, const TimeZoneRules& rules) {
    if (local_seconds < (kFirstDay - kEpochDay) * 86400 || local_seconds > (kLastDay - kEpochDay) * 86400 + 86399) {
        return notADateTime(rules);
    }
    return zonedTimeFromLocal(epoch() + bp::seconds(local_seconds), rules);
}

bl::local_date_time fromLocalDate(long long day_number, long long seconds_of_day, const TimeZoneRules& rules) {
    if (day_number < kFirstDay || day_number > kLastDay) return notADateTime(rules);
    return fromLocalSeconds((day_number - kEpochDay) * 86400 + seconds_of_day, rules);
}

// The local calendar day (its day number) of an instant in `rules`, or
// nothing for not-a-date-time and instants whose local date is unreadable.
std::optional<long long> localDay(const bl::local_date_time& time, const TimeZoneRules& rules) {
    if (time.is_special()) return std::nullopt;
    const bp::ptime local = zonedTime(time.utc_time(), rules).local_time();
    const long long day = local.date().day_number();
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    return day;
}

// 0 Sunday to 6 Saturday, from the day number (day numbers count Julian days).
int weekDayOf(long long day_number) { return static_cast<int>((day_number + 1) % 7); }

long long secondsOfDay(const bl::local_date_time& time) {
    return time.local_time().time_of_day().total_seconds();
}

bool addOverflows(long long a, long long b) {
    return (b > 0 && a > std::numeric_limits<long long>::max() - b) ||
           (b < 0 && a < std::numeric_limits<long long>::min() - b);
}

// `imp`'s identifier and rules with another zoned time.
std::shared_ptr<const DateTimeImp> withTime(const DateTimeImp& imp, bl::local_date_time time) {
    return std::make_shared<const DateTimeImp>(imp.tzid, imp.rules, std::move(time));
}

// Local 00:00:00 of that day in `imp`'s zone (not-a-date-time for no day, or
// when that midnight does not exist there).
std::shared_ptr<const DateTimeImp> atLocalMidnight(const DateTimeImp& imp, std::optional<long long> day_number) {
    return withTime(imp, day_number ? fromLocalDate(*day_number, 0, imp.rules) : notADateTime(imp.rules));
}

long long nowSeconds() { return date::now_time_interval(); }

}  // namespace

DateTimeImp::DateTimeImp() : time(epoch(), TimeZoneRules()) {}

DateTimeImp::DateTimeImp(std::string tzid_in, bl::time_zone_ptr rules_in, bl::local_date_time time_in)
    : tzid(std::move(tzid_in)), rules(std::move(rules_in)), time(std::move(time_in)) {}

DateTime::DateTime() : imp_(std::make_shared<const DateTimeImp>()) {}

DateTime::DateTime(std::shared_ptr<const DateTimeImp> imp) : imp_(std::move(imp)) {}

DateTime::DateTime(long long seconds, const std::string& tzid) {
    auto rules = expectTimeZoneInfo(tzid).rules;
    auto time = fromSeconds(seconds, rules);
    imp_ = std::make_shared<const DateTimeImp>(tzid, std::move(rules), std::move(time));
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, const std::string& tzid) {
    // Checked here, not only by the library: it takes these as unsigned short
    // and would wrap larger numbers into valid ones.
    if (year < 1400 || year > 9999) throw bg::bad_year();
    if (month < 1 || month > 12) throw bg::bad_month();
    if (day < 1 || day > 31) throw bg::bad_day_of_month();
    const bg::date date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                        static_cast<unsigned short>(day));
    const long long h = hour, m = minute, s = second;
    long long duration = h * 3600 + m * 60 + s;
    if (h < 0 || m < 0 || s < 0) duration = -((h < 0 ? -h : h) * 3600 + (m < 0 ? -m : m) * 60 + (s < 0 ? -s : s));
    auto rules = expectTimeZoneInfo(tzid).rules;
    auto time = fromLocalDate(date.day_number(), duration, rules);
    imp_ = std::make_shared<const DateTimeImp>(tzid, std::move(rules), std::move(time));
}

int DateTime::year() const {
    return imp_->time.is_special() ? 0 : static_cast<int>(imp_->time.local_time().date().year());
}

int DateTime::month() const {
    return imp_->time.is_special() ? 0 : static_cast<int>(imp_->time.local_time().date().month());
}

int DateTime::day() const {
    return imp_->time.is_special() ? 0 : static_cast<int>(imp_->time.local_time().date().day());
}

int DateTime::hour() const {
    return imp_->time.is_special() ? 0 : static_cast<int>(imp_->time.local_time().time_of_day().hours());
}

int DateTime::minute() const {
    return imp_->time.is_special() ? 0 : static_cast<int>(imp_->time.local_time().time_of_day().minutes());
}

int DateTime::second() const {
    return imp_->time.is_special() ? 0 : static_cast<int>(imp_->time.local_time().time_of_day().seconds());
}

int DateTime::weekDay() const {
    const auto day = localDay(imp_->time, imp_->rules);
    return day ? weekDayOf(*day) : 0;
}

long long DateTime::secSince1970() const { return (imp_->time.utc_time() - epoch()).total_seconds(); }

std::string DateTime::tzid() const { return imp_->tzid; }

std::string DateTime::timeZoneName() const { return imp_->tzid; }

int DateTime::gmtOffset() const {
    return imp_->rules ? static_cast<int>(imp_->rules->base_utc_offset().total_seconds()) : 0;
}

std::string DateTime::description() const {
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::string DateTime::toString() const { return description(); }

void DateTime::addDays(long long days) { *this = addDaysCopy(days); }

DateTime DateTime::addDaysCopy(long long days) const {
    const auto day = localDay(imp_->time, imp_->rules);
    if (!day || days > kLastDay - kFirstDay || days < kFirstDay - kLastDay) {
        return DateTime(withTime(*imp_, notADateTime(imp_->rules)));
    }
    return DateTime(withTime(*imp_, fromLocalDate(*day + days, secondsOfDay(imp_->time), imp_->rules)));
}

void DateTime::addMonths(int months) { *this = addMonthsCopy(months); }

DateTime DateTime::addMonthsCopy(int months) const {
    if (imp_->time.is_special()) return *this;
    const bg::date date = imp_->time.local_time().date();
    const long long target = static_cast<long long>(date.year()) * 12 + (date.month() - 1) + months;
    if (target < 1400LL * 12 || target > 9999LL * 12 + 11) {
        return DateTime(withTime(*imp_, notADateTime(imp_->rules)));
    }
    const bg::date moved = date + bg::months(months);
    return DateTime(withTime(*imp_, fromLocalDate(moved.day_number(), secondsOfDay(imp_->time), imp_->rules)));
}

void DateTime::addSeconds(long long seconds) { *this = addSecondsCopy(seconds); }

DateTime DateTime::addSecondsCopy(long long seconds) const {
    if (imp_->time.is_special() || addOverflows(secSince1970(), seconds)) {
        return DateTime(withTime(*imp_, notADateTime(imp_->rules)));
    }
    return DateTime(secSince1970() + seconds, imp_->tzid);
}

long long DateTime::daysSince(const DateTime& other) const {
    const auto mine = localDay(imp_->time, other.imp_->rules);
    const auto theirs = localDay(other.imp_->time, other.imp_->rules);
    return mine && theirs ? *mine - *theirs : 0;
}

long long DateTime::secondsSince(const DateTime& other) const {
    if (imp_->time.is_special() || other.imp_->time.is_special()) return 0;
    return (imp_->time.utc_time() - other.imp_->time.utc_time()).total_seconds();
}

DateTime DateTime::dateStart() const { return DateTime(atLocalMidnight(*imp_, localDay(imp_->time, imp_->rules))); }

DateTime DateTime::weekStart() const {
    auto day = localDay(imp_->time, imp_->rules);
    if (day) *day -= weekDayOf(*day);
    return DateTime(atLocalMidnight(*imp_, day));
}

DateTime DateTime::monthStart() const {
    auto day = localDay(imp_->time, imp_->rules);
    if (day) *day -= imp_->time.local_time().date().day() - 1;
    return DateTime(atLocalMidnight(*imp_, day));
}

DateTime DateTime::monthLastDate() const {
    if (imp_->time.is_special()) return DateTime(atLocalMidnight(*imp_, std::nullopt));
    return DateTime(atLocalMidnight(*imp_, imp_->time.local_time().date().end_of_month().day_number()));
}

bool DateTime::isToday(const std::string& tzid) const {
    const auto rules = expectTimeZoneInfo(tzid).rules;
    const auto today = localDay(fromSeconds(nowSeconds(), rules), rules);
    const auto mine = localDay(imp_->time, rules);
    return today && mine && *today == *mine;
}

bool DateTime::isYesterday(const std::string& tzid) const {
    const auto rules = expectTimeZoneInfo(tzid).rules;
    const auto today = localDay(fromSeconds(nowSeconds(), rules), rules);
    const auto mine = localDay(imp_->time, rules);
    return today && mine && *today - 1 == *mine;
}

bool DateTime::isFuture() const {
    return !imp_->time.is_special() && secSince1970() == kFutureSecSince1970;
}

bool DateTime::isSameDay(const DateTime& other) const {
    const auto mine = localDay(imp_->time, other.imp_->rules);
    const auto theirs = localDay(other.imp_->time, other.imp_->rules);
    return mine && theirs && *mine == *theirs;
}

bool DateTime::isSameWeek(const DateTime& other) const {
    const auto mine = localDay(imp_->time, other.imp_->rules);
    const auto theirs = localDay(other.imp_->time, other.imp_->rules);
    return mine && theirs && *mine - weekDayOf(*mine) == *theirs - weekDayOf(*theirs);
}

bool DateTime::operator<(const DateTime& other) const { return imp_->time.utc_time() < other.imp_->time.utc_time(); }

bool DateTime::operator==(const DateTime& other) const {
    return imp_->time.utc_time() == other.imp_->time.utc_time();
}

DateTime DateTime::now(const std::string& tzid) { return DateTime(nowSecSince1970(), tzid); }

DateTime DateTime::localNow() { return now(localTimeZoneName()); }

DateTime DateTime::yesterday(const std::string& tzid) {
    auto rules = expectTimeZoneInfo(tzid).rules;
    const auto today = localDay(fromSeconds(nowSeconds(), rules), rules);
    auto time = today ? fromLocalDate(*today - 1, 0, rules) : notADateTime(rules);
    return DateTime(std::make_shared<const DateTimeImp>(tzid, std::move(rules), std::move(time)));
}

DateTime DateTime::localYesterday() { return yesterday(localTimeZoneName()); }

DateTime DateTime::future(const std::string& tzid) { return DateTime(kFutureSecSince1970, tzid); }

long long DateTime::nowSecSince1970() { return nowSeconds(); }

std::string DateTime::localTimeZoneName() {
    const auto& provider = GlobalNativeImpHolder::sharedInstance()->timezone_provider;
    return provider ? provider->CurrentSystemTimeZoneID() : std::string();
}

bool DateTime::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::monthDayCount(int year, int month) {
    const bool odd = month % 2 != 0;
    if (month == 2) return isLeapYear(year) ? 29 : 28;
    if (month < 8) return 30 + (odd ? 1 : 0);
    return 31 - (odd ? 1 : 0);
}

std::string DateTime::timeZoneRulePosixString(const std::string& tzid) {
    const auto rules = expectTimeZoneInfo(tzid).rules;
    return rules ? rules->to_posix_string() : std::string();
}

std::ostream& operator<<(std::ostream& out, const DateTime& value) {
    if (value.isFuture()) return out << "DateTime(future)";
    return out << value.imp_->time;
}

}  // namespace zorvel
