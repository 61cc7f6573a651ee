// The wall clock of the task engine and the service API client: task start
// times, the health check, the call monitor, signing timestamps and the
// clock correction all read it here, so that tests can move it by hand
// instead of waiting. By default it is the system clock.
#pragma once

#include <cstdint>
#include <functional>

namespace wan {

// Milliseconds since 1970-01-01 00:00:00 UTC. Safe on any thread.
int64_t NowMillis();

// Whole seconds since 1970 (NowMillis() / 1000). Safe on any thread.
int64_t NowSeconds();

// Replaces the source of the clock; an empty function restores the system
// clock.
void SetNowMillisSource(std::function<int64_t()> source);

// The same with a source that counts whole seconds.
void SetNowSecondsSource(std::function<int64_t()> source);

}  // namespace wan
