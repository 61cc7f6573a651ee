/*
 * Eight workers build and read DateTime values in eighteen zones while another thread keeps
 * registering and unregistering a zone provider. A latch releases all nine threads together, so
 * zones are first loaded under contention. Workers only count mismatches in an atomic, and the
 * main thread checks that count once everything is joined.
 */
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/timezone_db.h"

namespace {

using zorvel::DateTime;

class RowProvider final : public zorvel::TimerZoneInfoProvider {
public:
    // Serves "Test/Concurrent/<h>" at +h hours, for h from 1 to 9.
    std::string timeZoneInfo(const std::string& tzid) override {
        static const std::string prefix = "Test/Concurrent/";
        // Exactly one character may follow the prefix, so "Test/Concurrent/12" gets an empty row,
        // as does every foreign identifier.
        if (tzid.rfind(prefix, 0) != 0 || tzid.size() != prefix.size() + 1) return {};
        const char h = tzid.back();
        if (h < '1' || h > '9') return {};
        // For h = '3' the offset field reads "+03:00:00", which the expectation table below holds
        // as 10800 seconds.
        return "\"" + tzid + "\",\"TST\",\"TST\",\"\",\"\",\"+0" + h + ":00:00\",\"+00:00:00\",\"\",\"\",\"\",\"+00:00:00\"";
    }
};

struct Expectation {
    std::string tzid;
    int offset;
};

TEST(DateTimeConcurrencyTest, ValuesBuiltOnManyThreadsWhileZonesLoadAndProvidersChange) {
    RowProvider serving;
    zorvel::registerTimeZoneInfoProvider(&serving);

    // Table zones, aliases, zones only the system has (loaded by whichever
    // thread comes first) and zones the provider serves.
    std::vector<Expectation> zones = {
        {"Asia/Tokyo", 9 * 3600},     {"US/Eastern", -5 * 3600},   {"China Standard Time", 8 * 3600},
        {"Etc/GMT-3", 3 * 3600},      {"Etc/GMT+7", -7 * 3600},     {"Etc/GMT-11", 11 * 3600},
        {"Asia/Kolkata", 19800},      {"UTC", 0},                  {"Test/Unresolved", 0},
    };
    for (char h = '1'; h <= '9'; ++h) zones.push_back({std::string("Test/Concurrent/") + h, (h - '0') * 3600});

    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    // The count must equal the threads that arrive, eight workers and the registrar; one more and
    // all of them would wait forever.
    std::latch start(kThreads + 1);
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};

    std::thread registrar([&] {
        RowProvider extra;
        start.arrive_and_wait();
        while (!done.load()) {
            zorvel::registerTimeZoneInfoProvider(&extra);
            zorvel::unregisterTimeZoneInfoProvider(&extra);
        }
    });

    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
        workers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                // The shift by w makes the workers start on different zones; 300 rounds take each
                // worker through all eighteen at least sixteen times.
                const auto& zone = zones[(round + w) % zones.size()];
                const long long seconds = 1700000000LL + round * 3600LL;
                const DateTime value(seconds, zone.tzid);
                const DateTime copy = value.addSecondsCopy(60);
                // The hour check needs standard time: the rounds cover 300 hours from 14 November
                // 2023, when US/Eastern is at its -5 hours.
                if (value.gmtOffset() != zone.offset || value.tzid() != zone.tzid ||
                    copy.secondsSince(value) != 60 || !value.isSameDay(value) ||
                    DateTime(seconds + zone.offset, "UTC").hour() != value.hour()) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();
    // Set only after the workers end, so that providers change during all their rounds.
    done = true;
    registrar.join();
    zorvel::unregisterTimeZoneInfoProvider(&serving);

    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
