#include "platform/linux/linux_timer.h"

#include <chrono>
#include <cmath>

#include "platform/linux/main_loop.h"

namespace zorvel::platform {

int32_t LinuxTimer::CreateTimer(double seconds, bool repeat, const std::function<void()>& callback) {
    auto dispatcher = mainDispatcher();
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = next_id_++;
    }
    if (!dispatcher) return id;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto fire = [this, id, repeat, callback] {
        if (!repeat) {
            std::lock_guard<std::mutex> lock(mutex_);
            handles_.erase(id);
        }
        if (callback) callback();
    };
    // The handle is stored before the timer can fire: timers fire on the
    // main thread, and timers are made there.
    std::lock_guard<std::mutex> lock(mutex_);
    handles_[id] = dispatcher->startTimer(interval, repeat, std::move(fire));
    return id;
}

void LinuxTimer::InvalidateTimer(int32_t timer_id) {
    uint64_t handle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = handles_.find(timer_id);
        if (it == handles_.end()) return;
        handle = it->second;
        handles_.erase(it);
    }
    if (auto dispatcher = mainDispatcher()) dispatcher->stopTimer(handle);
}

}  // namespace zorvel::platform
