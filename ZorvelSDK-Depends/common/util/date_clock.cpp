#include "ZorvelSDK-Depends/common/util/date_clock.h"

#include <chrono>
#include <ctime>

namespace zorvel::date {

namespace {

using Clock = std::chrono::system_clock;

int64_t microsecondsSince1970() {
    // The clock's value for time_t 0, taken once per process.
    static const Clock::time_point epoch = Clock::from_time_t(0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count();
}

}  // namespace

// Integer division truncates toward zero, as the contract asks for instants
// before 1970 too.
int64_t now_time_interval() { return microsecondsSince1970() / 1000000; }

int64_t milliseconds_interval_since_1970() { return microsecondsSince1970() / 1000; }

}  // namespace zorvel::date
