#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timer.h"

namespace zorvel::platform {

class MainDispatcher;

// Timers on the main dispatcher. Ids start at 1 and only grow; a one-shot
// timer's entry is forgotten once it has fired. Each timer stays with the
// dispatcher that started it: InvalidateTimer stops it there even after
// another dispatcher has been installed. Timers are made on the main thread
// (checked in debug builds); one invalidated on another thread never fires
// from then on and is stopped on its dispatcher's thread. With no main dispatcher
// installed a timer is refused with an error log line and its id never
// fires.
class ZORVEL_EXPORT LinuxTimer final : public zorvel_gen::PlatformTimer {
public:
    LinuxTimer();

    int32_t CreateTimer(double seconds, bool repeat, const std::function<void()>& callback) override;
    void InvalidateTimer(int32_t timer_id) override;

private:
    struct Started {
        std::weak_ptr<MainDispatcher> dispatcher;
        uint64_t handle = 0;
    };
    // Shared with the callbacks, which hold it weakly: a timer that fires
    // after this object is gone finds nothing to update.
    struct State {
        std::mutex mutex;
        int32_t next_id = 1;
        std::map<int32_t, Started> timers;
    };
    const std::shared_ptr<State> state_;
};

}  // namespace zorvel::platform
