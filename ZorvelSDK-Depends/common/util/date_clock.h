// The current time as whole seconds or milliseconds since 1970-01-01
// 00:00:00 UTC, truncated toward zero: the system clock unless a wall clock
// was set (tests pin "now" with it). Safe on any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel::date {

ZORVEL_EXPORT int64_t now_time_interval();
ZORVEL_EXPORT int64_t milliseconds_interval_since_1970();

// Replaces the system clock for every reader of "now" (these two and
// DateTime::now...): `milliseconds` answers milliseconds since 1970. An empty
// function restores the system clock.
ZORVEL_EXPORT void set_wall_clock(std::function<int64_t()> milliseconds);

}  // namespace zorvel::date
