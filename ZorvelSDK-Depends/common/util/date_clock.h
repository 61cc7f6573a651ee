// The current time as whole seconds or milliseconds since 1970-01-01
// 00:00:00 UTC, by the system clock, truncated toward zero. Safe on any thread.
#pragma once

#include <cstdint>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel::date {

ZORVEL_EXPORT int64_t now_time_interval();
ZORVEL_EXPORT int64_t milliseconds_interval_since_1970();

}  // namespace zorvel::date
