/*
 * Runs tasks and timers on one owner thread and keeps the process-wide slot for the dispatcher
 * behind "main". Posted tasks go into a queue, timers into a map with a schedule ordered by due
 * time, and runUntilIdle drains both; runFor, runUntil and run repeat it and sleep in waitForWork
 * between bursts. One mutex guards the queue, the timers, the time source and the quit flag, and
 * is let go before callbacks run. The wake-up handshake between post or quit and the sleeping
 * owner relies on the order of its steps.
 */
#include "platform/linux/main_loop.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "ZorvelSDK-Depends/common/util/debug_check.h"

namespace zorvel::platform {

Clock::time_point ManualClock::now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void ManualClock::advance(Clock::duration by) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += by;
}

void ManualClock::set(Clock::time_point at) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = at;
}

namespace {

// Never freed: worker threads may still post to "main" while the process
// runs its static destructors.
std::mutex& dispatcherMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<MainDispatcher>& dispatcherSlot() {
    static auto* slot = new std::shared_ptr<MainDispatcher>();
    return *slot;
}

}  // namespace

void setMainDispatcher(std::shared_ptr<MainDispatcher> dispatcher) {
    std::lock_guard<std::mutex> lock(dispatcherMutex());
    dispatcherSlot() = std::move(dispatcher);
}

std::shared_ptr<MainDispatcher> mainDispatcher() {
    std::lock_guard<std::mutex> lock(dispatcherMutex());
    return dispatcherSlot();
}

std::shared_ptr<MainLoop> MainLoop::instance() {
    static auto* loop = new std::shared_ptr<MainLoop>(std::make_shared<MainLoop>());
    return *loop;
}

MainLoop::MainLoop() : owner_(std::this_thread::get_id()) {}

// Timers already started keep the due points worked out on the earlier clock.
void MainLoop::setTimeSource(std::shared_ptr<TimeSource> source) {
    std::lock_guard<std::mutex> lock(mutex_);
    time_source_ = std::move(source);
}

Clock::time_point MainLoop::now() {
    std::shared_ptr<TimeSource> source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = time_source_;
    }
    // Asked outside the lock, so a source may call back into the loop; the local copy keeps it
    // alive if it is replaced meanwhile.
    return source ? source->now() : Clock::now();
}

void MainLoop::post(std::function<void()> task) {
    if (!task) return;
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wasEmpty = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // The loop looks at the queue before it sleeps, so only a task into an
    // empty queue can find it asleep.
    if (wasEmpty) wakeOwner();
}

void MainLoop::wakeOwner() {
    // Of several wakers only the one that clears the flag pays for the system call. The word
    // changes before the wake, so an owner still on its way to the futex finds a new value and
    // does not sleep.
    if (!sleeping_.exchange(false)) return;
    wake_word_.fetch_add(1);
    syscall(SYS_futex, &wake_word_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void MainLoop::waitForWork(std::optional<Clock::time_point> deadline, bool orQuit) {
    // The word is read before the queue is looked at: a task posted after
    // the look changes the word, and the futex then does not sleep.
    const uint32_t seen = wake_word_.load();
    // Set before the look at the queue. Were it set after, a task posted in between would see no
    // sleeper, skip the wake and wait for the owner's deadline.
    sleeping_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!tasks_.empty() || (orQuit && quit_)) {
            sleeping_.store(false);
            return;
        }
    }
    timespec relative{};
    if (deadline) {
        // Deadlines here are steady-clock points, never those of an injected source. The futex
        // wants the time left: 1.5 s becomes 1 s and 500000000 ns.
        const auto left = *deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            sleeping_.store(false);
            return;
        }
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        relative.tv_sec = static_cast<time_t>(nanos / 1000000000);
        relative.tv_nsec = static_cast<long>(nanos % 1000000000);
    }
    // The result is not looked at: a wake, a timeout, a signal and a changed word all send the
    // caller back to its checks.
    syscall(SYS_futex, &wake_word_, FUTEX_WAIT_PRIVATE, seen, deadline ? &relative : nullptr, nullptr, 0);
    sleeping_.store(false);
}

bool MainLoop::isCurrentThread() const { return std::this_thread::get_id() == owner_; }

uint64_t MainLoop::startTimer(Clock::duration interval, bool repeat, std::function<void()> fire) {
    ZORVEL_DCHECK(isCurrentThread(), "timers are started on the main thread");
    // A repeating timer of no interval would starve the loop.
    if (repeat && interval < std::chrono::milliseconds(1)) interval = std::chrono::milliseconds(1);
    if (interval < Clock::duration::zero()) interval = Clock::duration::zero();
    // now() takes the mutex itself, so it is called before the lock below.
    const auto due = now() + interval;
    uint64_t handle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handle = next_handle_++;
        timers_[handle] = Timer{due, interval, repeat, std::make_shared<std::function<void()>>(std::move(fire))};
        // Handles grow, so timers due at the same point fire in the order they were started.
        schedule_.insert({due, handle});
    }
    // Started on the main thread, which is awake: nothing to wake.
    return handle;
}

void MainLoop::stopTimer(uint64_t handle) {
    ZORVEL_DCHECK(isCurrentThread(), "timers are stopped on the main thread");
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = timers_.find(handle);
    if (it == timers_.end()) return;
    // The pair must equal the one stored, which is why timer.due and schedule_ change together.
    schedule_.erase({it->second.due, handle});
    timers_.erase(it);
}

bool MainLoop::runOneTask() {
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
    return true;
}

bool MainLoop::fireOneDueTimer(Clock::time_point now) {
    // A shared copy, so a callback that stops its own timer does not destroy itself while it runs.
    std::shared_ptr<std::function<void()>> fire;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (schedule_.empty() || schedule_.begin()->first > now) return false;
        const auto [due, handle] = *schedule_.begin();
        schedule_.erase(schedule_.begin());
        auto& timer = timers_.at(handle);
        fire = timer.fire;
        if (timer.repeat) {
            // Missed periods are skipped rather than fired in a burst.
            timer.due = due + timer.interval;
            // Due at 100 ms, every 10 ms, looked at 135 ms: 110 has passed, so the next is 145.
            if (timer.due <= now) timer.due = now + timer.interval;
            schedule_.insert({timer.due, handle});
        } else {
            timers_.erase(handle);
        }
    }
    if (*fire) (*fire)();
    return true;
}

std::optional<Clock::time_point> MainLoop::nextDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (schedule_.empty()) return std::nullopt;
    return schedule_.begin()->first;
}

size_t MainLoop::runUntilIdle() {
    ZORVEL_DCHECK(isCurrentThread(), "the main loop runs only on its own thread");
    size_t ran = 0;
    // Timers due at entry fire; a repeating timer is not fired again in the
    // same call even if running the others took longer than its period.
    const auto at = now();
    for (;;) {
        // Tasks go first, so a due timer fires only once the queue is empty, and tasks posted by
        // callbacks run in this same call.
        if (runOneTask() || fireOneDueTimer(at)) {
            ++ran;
            continue;
        }
        return ran;
    }
}

void MainLoop::runFor(Clock::duration duration) {
    ZORVEL_DCHECK(isCurrentThread(), "the main loop runs only on its own thread");
    std::shared_ptr<TimeSource> source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = time_source_;
    }
    auto* manual = dynamic_cast<ManualClock*>(source.get());
    const auto deadline = now() + duration;
    if (manual) {
        for (;;) {
            runUntilIdle();
            auto due = nextDue();
            if (!due || *due > deadline) break;
            // With the clock at 0, a duration of 100 ms and one-shot timers at 30 and 250 ms, the
            // clock goes to 30, then to 100, and the second timer stays.
            if (*due > manual->now()) manual->set(*due);
        }
        if (manual->now() < deadline) manual->set(deadline);
        runUntilIdle();
        return;
    }
    for (;;) {
        runUntilIdle();
        const auto current = now();
        if (current >= deadline) return;
        auto wake_at = deadline;
        if (auto due = nextDue(); due && *due < wake_at) wake_at = *due;
        waitForWork(wake_at);
    }
}

bool MainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    ZORVEL_DCHECK(isCurrentThread(), "the main loop runs only on its own thread");
    const auto real_deadline = Clock::now() + timeout;
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        if (Clock::now() >= real_deadline) return false;
        // `done()` may depend on work of other threads that posts nothing,
        // so it is looked at again at least every couple of milliseconds.
        // Without a manual clock a due timer also ends the wait.
        auto wake_at = std::min(real_deadline, Clock::now() + std::chrono::milliseconds(2));
        std::shared_ptr<TimeSource> source;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            source = time_source_;
        }
        // Due points of an injected clock cannot be compared with real time, so they do not
        // shorten the wait.
        if (!source) {
            if (auto due = nextDue(); due && *due < wake_at) wake_at = *due;
        }
        waitForWork(wake_at);
    }
}

void MainLoop::run() {
    ZORVEL_DCHECK(isCurrentThread(), "the main loop runs only on its own thread");
    for (;;) {
        runUntilIdle();
        std::optional<Clock::time_point> wake_at;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Looked at after a burst, so tasks already queued when a task calls quit() still run.
            // Clearing the flag lets run() be called again; runFor and runUntil ignore it, so a
            // quit asked during them ends the next run().
            if (quit_) {
                quit_ = false;
                return;
            }
            if (!tasks_.empty()) continue;
            if (!time_source_ && !schedule_.empty()) wake_at = schedule_.begin()->first;
        }
        waitForWork(wake_at, true);
    }
}

void MainLoop::quit() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wakeOwner();
}

}  // namespace zorvel::platform
