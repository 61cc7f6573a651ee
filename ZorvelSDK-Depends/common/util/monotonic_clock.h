// Milliseconds of a clock that only moves forward, from an arbitrary start:
// what the core measures a wait with (a timeout, a limit, the spacing of
// retries). The wall clock may be set back or forward by the user or by
// time synchronisation; this one is not. The platform points it at the
// clock its main loop's timers run on, so that a test that moves that clock
// moves the waits too; without a source it is the steady clock. Safe on any
// thread.
#pragma once

#include <cstdint>
#include <functional>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

ZORVEL_EXPORT int64_t MonotonicMillis();

// Replaces the source; an empty function restores the steady clock.
ZORVEL_EXPORT void SetMonotonicMillisSource(std::function<int64_t()> source);
// The source installed now (empty for the steady clock), so that a scope
// that replaces it can put it back.
ZORVEL_EXPORT std::function<int64_t()> MonotonicMillisSource();

}  // namespace zorvel
