/*
 * Checks both clock functions by calling them between two readings of the system clock, so each
 * result must lie inside that bracket.
 */
#include "ZorvelSDK-Depends/common/util/date_clock.h"

#include <chrono>
#include <ctime>

#include <gtest/gtest.h>

namespace {

TEST(DateClock, SecondsAndMillisecondsFollowTheSystemClock) {
    using namespace std::chrono;
    const int64_t before_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t seconds = zorvel::date::now_time_interval();
    const int64_t ms = zorvel::date::milliseconds_interval_since_1970();
    const int64_t after_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();

    // The bounds are cut to whole seconds like the value itself: 1999 ms counts as second 1.
    EXPECT_GE(seconds, before_ms / 1000);
    EXPECT_LE(seconds, after_ms / 1000);
    EXPECT_GE(ms, before_ms);
    EXPECT_LE(ms, after_ms);
    // The two readings may fall on either side of a second's turn, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(std::time(nullptr)), 2.0);
}

}  // namespace
