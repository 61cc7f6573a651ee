#pragma once

#include <cstdint>
#include <functional>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel_gen {

// Timers are created and invalidated on the platform thread "main", and their
// callbacks run there, one at a time between its other tasks.
class ZORVEL_EXPORT PlatformTimer {
public:
    virtual ~PlatformTimer() = default;

    // Ids start at 1 and are never handed out twice.
    virtual int32_t CreateTimer(double seconds, bool repeat, const std::function<void()>& callback) = 0;
    // Unknown or already invalidated ids do nothing.
    virtual void InvalidateTimer(int32_t timer_id) = 0;
};

}  // namespace zorvel_gen
