#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timer.h"

namespace zorvel::platform {

// Timers on the main dispatcher. Ids start at 1 and only grow; a one-shot
// timer's entry is forgotten once it has fired.
class ZORVEL_EXPORT LinuxTimer final : public zorvel_gen::PlatformTimer {
public:
    int32_t CreateTimer(double seconds, bool repeat, const std::function<void()>& callback) override;
    void InvalidateTimer(int32_t timer_id) override;

private:
    std::mutex mutex_;
    int32_t next_id_ = 1;
    std::map<int32_t, uint64_t> handles_;
};

}  // namespace zorvel::platform
