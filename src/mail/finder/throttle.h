// Merges bursts of input into one delayed call: the first input after a
// quiet spell arms a one-shot timer of the interval; later inputs within it
// only replace the pending value and function; when the timer fires the
// last function is called once, with the last value, on "main".
//
// The throttle may go before its timer: the destructor stops the timer and
// the timer's callback holds the throttle's state weakly, so a late firing
// does nothing.
//
// Threads: `Input` on its owner's thread; the timer is made, stopped and
// fires on "main" (the call is posted there when `Input` runs elsewhere).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

template <class T>
class Throttle {
public:
    using Function = std::function<void(const T&)>;

    Throttle(std::string name, double interval)
        : name_(std::move(name)), interval_(interval), state_(std::make_shared<State>()) {}
    ~Throttle() {
        const int32_t id = state_->timerId.exchange(0);
        if (id <= 0) return;
        runOnMain([id] {
            if (const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer) timer->InvalidateTimer(id);
        });
    }
    Throttle(const Throttle&) = delete;
    Throttle& operator=(const Throttle&) = delete;

    const std::string& name() const { return name_; }

    void Input(T value, Function function) {
        bool arm = false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->value = std::move(value);
            state_->function = std::move(function);
            if (state_->ready) {
                state_->ready = false;
                arm = true;
            }
        }
        if (!arm) return;
        std::weak_ptr<State> weak = state_;
        const double interval = interval_;
        runOnMain([weak, interval] {
            auto state = weak.lock();
            const auto& timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer;
            if (!state || !timer) return;
            const int32_t previous = state->timerId.exchange(0);
            if (previous > 0) timer->InvalidateTimer(previous);
            state->timerId = timer->CreateTimer(interval, false, [weak] { runOnMain([weak] { Fire(weak); }); });
        });
    }

private:
    struct State {
        std::mutex mutex;
        T value{};
        Function function;
        bool ready = true;
        std::atomic<int32_t> timerId{0};
    };

    static void Fire(const std::weak_ptr<State>& weak) {
        auto state = weak.lock();
        if (!state) return;
        Function function;
        T value{};
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Ready before the call: an input made by the call arms anew.
            state->ready = true;
            function = state->function;
            value = state->value;
        }
        if (function) function(value);
    }

    const std::string name_;
    const double interval_;
    const std::shared_ptr<State> state_;
};

}  // namespace wan
