// A counting semaphore that lets one thread wait for a result produced on
// another. Every notify lets exactly one wait return, earlier or later; a
// notify made before any wait lets the next wait return at once.
//
// Blocking: wait() blocks the calling thread without a timeout, so it must
// never be called on a thread that the notifying work itself needs; a
// waiter that cannot be sure the notify comes uses waitFor, which gives up
// after the timeout and leaves a later notify for the next wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

class ZORVEL_EXPORT Semaphore {
public:
    Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void notify();
    void wait();
    // Whether a notify arrived before `timeout` passed (steady clock).
    bool waitFor(std::chrono::milliseconds timeout);

private:
    int64_t count_;
    std::mutex mutex_;
    std::condition_variable condition_;
};

}  // namespace zorvel
