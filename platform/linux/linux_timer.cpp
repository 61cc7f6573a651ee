#include "platform/linux/linux_timer.h"

#include <chrono>
#include <cmath>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "platform/linux/main_loop.h"

namespace zorvel::platform {

LinuxTimer::LinuxTimer() : state_(std::make_shared<State>()) {}

int32_t LinuxTimer::CreateTimer(double seconds, bool repeat, const std::function<void()>& callback) {
    auto dispatcher = mainDispatcher();
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        id = state_->next_id++;
    }
    if (!dispatcher) {
        ReportError(GenerateLogPrefix("Platform", "CreateTimer", "no main dispatcher is installed: timer refused"));
        ZORVEL_DCHECK(false, "a timer made with no main dispatcher installed");
        return id;
    }
    ZORVEL_DCHECK(dispatcher->isCurrentThread(), "timers are made on the main thread");
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto fire = [weak = std::weak_ptr<State>(state_), id, repeat, callback] {
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Invalidated on another thread, its stop still on the way here.
            if (state->timers.count(id) == 0) return;
            if (!repeat) state->timers.erase(id);
        }
        if (callback) callback();
    };
    // The entry is stored before the timer can fire: timers fire on the
    // main thread, and timers are made there.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->timers[id] = Started{dispatcher, dispatcher->startTimer(interval, repeat, std::move(fire))};
    return id;
}

void LinuxTimer::InvalidateTimer(int32_t timer_id) {
    Started started;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto it = state_->timers.find(timer_id);
        if (it == state_->timers.end()) return;
        started = it->second;
        state_->timers.erase(it);
    }
    // Stopped where it was started, on that dispatcher's thread (a worker
    // that lets go of an object with a timer invalidates it from there); a
    // dispatcher that is gone took its timers with it. The entry is gone
    // already, so the timer does not fire meanwhile.
    if (auto dispatcher = started.dispatcher.lock()) {
        if (dispatcher->isCurrentThread()) {
            dispatcher->stopTimer(started.handle);
        } else {
            dispatcher->post([weak = started.dispatcher, handle = started.handle] {
                if (auto owner = weak.lock()) owner->stopTimer(handle);
            });
        }
    }
}

}  // namespace zorvel::platform
