#include "ZorvelSDK-Depends/common/util/date_clock.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>

namespace zorvel::date {

namespace {

using Clock = std::chrono::system_clock;

int64_t microsecondsSince1970() {
    // The clock's value for time_t 0, taken once per process.
    static const Clock::time_point epoch = Clock::from_time_t(0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count();
}

std::mutex& clockLock() {
    static std::mutex lock;
    return lock;
}

// The set clock, shared so that a reader keeps it alive while it runs.
std::shared_ptr<const std::function<int64_t()>>& setClock() {
    static std::shared_ptr<const std::function<int64_t()>> clock;
    return clock;
}

std::shared_ptr<const std::function<int64_t()>> currentClock() {
    std::lock_guard lock(clockLock());
    return setClock();
}

}  // namespace

void set_wall_clock(std::function<int64_t()> milliseconds) {
    auto clock = milliseconds ? std::make_shared<const std::function<int64_t()>>(std::move(milliseconds)) : nullptr;
    std::lock_guard lock(clockLock());
    setClock() = std::move(clock);
}

// Integer division truncates toward zero, as the contract asks for instants
// before 1970 too.
int64_t now_time_interval() {
    if (auto clock = currentClock()) return (*clock)() / 1000;
    return microsecondsSince1970() / 1000000;
}

int64_t milliseconds_interval_since_1970() {
    if (auto clock = currentClock()) return (*clock)();
    return microsecondsSince1970() / 1000;
}

}  // namespace zorvel::date
