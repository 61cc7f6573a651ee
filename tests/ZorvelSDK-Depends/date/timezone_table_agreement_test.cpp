// The zone rules the framework carries (the embedded table, and rows built at
// run time from the system's zoneinfo files) against the system's own reading
// of the same zoneinfo files (the C library's localtime_r), for the current
// rules: every instant from 2025 to 2040 must show the same wall time and
// abbreviation. Zones with unusual rules are chosen on purpose: transitions
// at 24:00 and later, before midnight, negative daylight saving, half-hour
// and 45-minute offsets, half-hour daylight saving, two-hour daylight saving,
// southern hemisphere.
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/timezone_db.h"
#include "ZorvelSDK-Depends/common/util/timezone_system_db.h"

namespace {

const char* const kZones[] = {
    "America/New_York", "America/Sao_Paulo", "America/Santiago", "America/Havana", "America/Nuuk",
    "America/St_Johns", "Europe/London",     "Europe/Dublin",    "Europe/Moscow",  "Africa/Cairo",
    "Asia/Jerusalem",   "Asia/Beirut",       "Asia/Calcutta",    "Asia/Shanghai",  "Asia/Kathmandu",
    "Australia/Sydney", "Australia/Lord_Howe", "Pacific/Chatham", "Antarctica/Troll", "Pacific/Auckland",
};

constexpr long long kFrom = 1735689600LL;  // 2025-01-01 00:00:00 UTC
constexpr long long kTo = 2240611200LL;    // 2041-01-01 00:00:00 UTC
// Clocks change months apart, so twice a day finds every change; the second
// of each change is then found exactly.
constexpr long long kStep = 12 * 3600 + 1;

struct Reading {
    int year, month, day, hour, minute, second;
    std::string abbreviation;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d ", r.year, r.month, r.day, r.hour, r.minute,
                  r.second);
    return out << text << r.abbreviation;
}

// The system's reading of one zone, through $TZ.
class SystemZone {
public:
    explicit SystemZone(const std::string& tzid) {
        if (const char* old = ::getenv("TZ")) old_ = old;
        ::setenv("TZ", (":" + tzid).c_str(), 1);
        ::tzset();
    }
    ~SystemZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    Reading at(long long seconds) const {
        const time_t t = static_cast<time_t>(seconds);
        struct tm local {};
        ::localtime_r(&t, &local);
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_zone};
    }

    long long offset(long long seconds) const {
        const time_t t = static_cast<time_t>(seconds);
        struct tm local {};
        ::localtime_r(&t, &local);
        return local.tm_gmtoff;
    }

private:
    std::optional<std::string> old_;
};

// The abbreviation comes from the value's text, which costs far more than
// the rest; `with_abbreviation` false leaves it empty.
Reading readDateTime(const std::string& tzid, long long seconds, bool with_abbreviation) {
    const zorvel::DateTime value(seconds, tzid);
    std::string abbreviation;
    if (with_abbreviation) {
        const std::string text = value.description();
        abbreviation = text.substr(text.rfind(' ') + 1);
    }
    return {value.year(), value.month(), value.day(), value.hour(), value.minute(), value.second(), abbreviation};
}

// Serves, under "Test/Row/<id>", the row built at run time from the zoneinfo
// file of <id>, so that it is read the way every zone is.
class RowProvider final : public zorvel::TimerZoneInfoProvider {
public:
    RowProvider() { zorvel::registerTimeZoneInfoProvider(this); }
    ~RowProvider() { zorvel::unregisterTimeZoneInfoProvider(this); }

    std::string timeZoneInfo(const std::string& tzid) override {
        static const std::string prefix = "Test/Row/";
        if (tzid.rfind(prefix, 0) != 0) return {};
        const std::string source = tzid.substr(prefix.size());
        const std::string row = zorvel::systemTimeZoneSpecRow(source);
        if (row.empty()) return {};
        return "\"" + tzid + row.substr(row.find("\","));  // the same row under the asked identifier
    }
};

// Compares both readings at every step and, where the system's offset
// changes between two steps, at the exact second of the change and the one
// before it.
// Abbreviations are compared at every change and at every 16th step.
int compareZone(const std::string& tzid, const std::function<Reading(long long, bool)>& ours) {
    const SystemZone system(tzid);
    int transitions = 0;
    const auto check = [&](long long t, bool with_abbreviation = true) {
        Reading expected = system.at(t);
        if (!with_abbreviation) expected.abbreviation.clear();
        const Reading actual = ours(t, with_abbreviation);
        EXPECT_EQ(actual, expected) << tzid << " at " << t;
        return actual == expected;
    };
    long long offset = system.offset(kFrom);
    long long step = 0;
    for (long long t = kFrom; t < kTo; t += kStep, ++step) {
        if (!check(t, step % 16 == 0)) return transitions;
        const long long next = t + kStep;
        const long long next_offset = system.offset(next);
        if (offset == next_offset) continue;
        offset = next_offset;
        long long low = t, high = next;  // offset(low) != offset(high)
        while (high - low > 1) {
            const long long mid = low + (high - low) / 2;
            (system.offset(mid) == system.offset(low) ? low : high) = mid;
        }
        ++transitions;
        if (!check(low) || !check(high)) return transitions;
    }
    return transitions;
}

TEST(TimeZoneTableAgreementTest, EmbeddedTableAgreesWithTheSystemFrom2025To2040) {
    int transitions = 0;
    for (const char* tzid : kZones) {
        SCOPED_TRACE(tzid);
        transitions += compareZone(tzid, [tzid](long long t, bool full) { return readDateTime(tzid, t, full); });
    }
    // Most of the zones change their clocks twice a year.
    EXPECT_GE(transitions, 15 * 16 * 2);
}

TEST(TimeZoneTableAgreementTest, RowsBuiltAtRunTimeAgreeWithTheSystemFrom2025To2040) {
    const RowProvider provider;
    for (const char* tzid : kZones) {
        SCOPED_TRACE(tzid);
        const std::string served = std::string("Test/Row/") + tzid;
        ASSERT_TRUE(zorvel::expectTimeZoneInfo(served).rules);
        compareZone(tzid, [&served](long long t, bool full) { return readDateTime(served, t, full); });
    }
}

TEST(TimeZoneTableAgreementTest, ZonesOnlyTheSystemHasAgreeToo) {
    for (const char* tzid : {"Etc/GMT+5", "Etc/GMT-14", "CET", "EST5EDT", "Asia/Kolkata"}) {
        SCOPED_TRACE(tzid);
        compareZone(tzid, [tzid](long long t, bool full) { return readDateTime(tzid, t, full); });
    }
}

}  // namespace
