// Zone definitions added while other threads resolve zones through the date
// library, which asks the provider: no race, and every zone added resolves.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "src/calendar_min/zone/calendar_time_zone_info_provider.h"
#include "tests/src/calendar_min/zone/zone_definitions.h"

namespace {

TEST(TimeZoneProviderConcurrency, AddsAndQueriesOnManyThreads) {
    wan::CalendarTimeZoneInfoProvider provider;
    constexpr int kThreads = 4;
    constexpr int kZones = 40;
    auto id = [](int thread, int zone) { return "Race" + std::to_string(thread) + "/Zone" + std::to_string(zone); };
    std::atomic<int> resolved{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int z = 0; z < kZones; ++z) {
                const int hours = (t + z) % 12;
                provider.addTimeZoneInfo(id(t, z),
                                         calendartest::zoneDefinition(id(t, z), hours * 3600000LL,
                                                                      calendartest::ZoneRuleSpec{"-1", "SU", 10}));
                // Another thread's zone, perhaps not added yet.
                (void)provider.timeZoneInfo(id((t + 1) % kThreads, z));
                const zorvel::DateTime value(43200, id(t, z));
                if (value.hour() == 12 + hours) resolved++;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(resolved.load(), kThreads * kZones);
}

}  // namespace
