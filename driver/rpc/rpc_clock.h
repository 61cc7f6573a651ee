// The wall clock of the service API client: signing timestamps, the clock
// correction's offset, the time-sync window and request timing all read it
// here, so that tests can set it instead of waiting. By default it is the
// system clock.
#pragma once

#include <cstdint>
#include <functional>

namespace wan {

// Milliseconds since 1970-01-01 00:00:00 UTC. Safe on any thread.
int64_t RpcNowMillis();

// Replaces the source of RpcNowMillis; an empty function restores the system
// clock.
void SetRpcNowMillisSource(std::function<int64_t()> source);

}  // namespace wan
