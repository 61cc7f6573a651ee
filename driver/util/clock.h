// The time of the task engine: task start times, the health check and the
// call monitor all read it here, so that tests can move it by hand instead of
// waiting. By default it is the system clock.
#pragma once

#include <cstdint>
#include <functional>

namespace wan {

// Whole seconds since 1970. Safe on any thread.
int64_t NowSeconds();

// Replaces the source of NowSeconds; an empty function restores the system
// clock.
void SetNowSecondsSource(std::function<int64_t()> source);

}  // namespace wan
