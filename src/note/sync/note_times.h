// A note's service times are milliseconds since 1970, stored as whole
// seconds (divided by 1000, toward zero, a fraction of a millisecond going
// with the rest of the second).
//
// Threads: pure functions, any thread.
#pragma once

#include <cmath>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

// Whether `time` is a number outside what a signed 64-bit count holds (the
// reader keeps such a number as a double; 2^63 is exact as one). Its cast
// would store a date the service never gave.
inline bool noteTimePastInt64(const json11::Json& time) {
    if (!time.is_number()) return false;
    const double value = time.number_value();
    return !std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0;
}

}  // namespace wan
