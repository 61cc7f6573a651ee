// A counting semaphore that lets one thread wait for a result produced on
// another. Every notify lets exactly one wait return, earlier or later; a
// notify made before any wait lets the next wait return at once.
//
// Blocking: wait() blocks the calling thread without a timeout, so it must
// never be called on a thread that the notifying work itself needs.
#pragma once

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

private:
    int64_t count_;
    std::mutex mutex_;
    std::condition_variable condition_;
};

}  // namespace zorvel
