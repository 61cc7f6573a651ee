// What stands behind the platform thread "main" and the platform timer.
//
// `MainDispatcher` is the seam: the application binds it to its user-interface
// event loop; core tests and example programs use `MainLoop`, a headless loop
// on the process's main thread with an injectable clock, so that timeouts can
// be tested without sleeping.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel::platform {

using Clock = std::chrono::steady_clock;

// The time source of the main loop's timers.
class ZORVEL_EXPORT TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual Clock::time_point now() = 0;
};

// A clock that moves only when told; `MainLoop::runFor` moves it to each
// timer's due time in turn.
class ZORVEL_EXPORT ManualClock final : public TimeSource {
public:
    Clock::time_point now() override;
    void advance(Clock::duration by);
    void set(Clock::time_point at);

private:
    std::mutex mutex_;
    Clock::time_point now_{};
};

class ZORVEL_EXPORT MainDispatcher {
public:
    virtual ~MainDispatcher() = default;
    // Thread-safe; tasks run on the main thread in the order posted.
    virtual void post(std::function<void()> task) = 0;
    virtual bool isCurrentThread() const = 0;
    // Timers are started and stopped on the main thread and fire there.
    virtual uint64_t startTimer(Clock::duration interval, bool repeat, std::function<void()> fire) = 0;
    virtual void stopTimer(uint64_t handle) = 0;
    // The clock the timers run on (any thread); by default the steady clock.
    virtual Clock::time_point now() { return Clock::now(); }
};

// Replaces what backs "main" and the timers (the application's event loop).
ZORVEL_EXPORT void setMainDispatcher(std::shared_ptr<MainDispatcher> dispatcher);
ZORVEL_EXPORT std::shared_ptr<MainDispatcher> mainDispatcher();

// The headless main loop. Only its own thread (the thread that made it, the
// process's main thread) may run it; any thread may post to it.
class ZORVEL_EXPORT MainLoop final : public MainDispatcher {
public:
    // The loop made for the process's main thread when the framework loaded.
    static std::shared_ptr<MainLoop> instance();

    MainLoop();

    // Swaps the time source of the timers (nullptr restores the steady clock).
    void setTimeSource(std::shared_ptr<TimeSource> source);
    Clock::time_point now() override;

    // Runs queued tasks and the timers due now until nothing is ready; returns
    // the number of tasks and timer callbacks run.
    size_t runUntilIdle();
    // Runs for `duration` of the loop's clock. With a manual clock the time
    // jumps from one due timer to the next (no real waiting); with the steady
    // clock it waits for posted work and due timers in real time.
    void runFor(Clock::duration duration);
    // Runs until `done()` holds, waiting in real time for posted work, at most
    // `timeout` of real time; returns whether `done()` held. `done()` is
    // checked after every burst of work and at least every 2 ms.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Runs until `quit()` is called (from any thread).
    void run();
    void quit();

    void post(std::function<void()> task) override;
    bool isCurrentThread() const override;
    uint64_t startTimer(Clock::duration interval, bool repeat, std::function<void()> fire) override;
    void stopTimer(uint64_t handle) override;

private:
    struct Timer {
        Clock::time_point due;
        Clock::duration interval;
        bool repeat;
        std::shared_ptr<std::function<void()>> fire;
    };

    bool runOneTask();
    bool fireOneDueTimer(Clock::time_point now);
    std::optional<Clock::time_point> nextDue();
    // Owner only: sleeps until `deadline` of the steady clock (none: until
    // woken) unless a task is queued or, with `orQuit`, quit was asked.
    // Returns early when woken; callers look again at what they wait for.
    void waitForWork(std::optional<Clock::time_point> deadline, bool orQuit = false);
    // Wakes the owner if it sleeps.
    void wakeOwner();

    const std::thread::id owner_;
    std::mutex mutex_;
    // The owner sleeps on `wake_word_` (a futex) with `sleeping_` set; a
    // waker clears the flag, bumps the word and wakes it. Unlike a condition
    // variable this costs the owner no second system call to take the lock
    // back after every wake-up, which "main" pays once per reply.
    std::atomic<uint32_t> wake_word_{0};
    std::atomic<bool> sleeping_{false};
    std::deque<std::function<void()>> tasks_;
    std::map<uint64_t, Timer> timers_;
    std::set<std::pair<Clock::time_point, uint64_t>> schedule_;
    uint64_t next_handle_ = 1;
    bool quit_ = false;
    std::shared_ptr<TimeSource> time_source_;
};

}  // namespace zorvel::platform
