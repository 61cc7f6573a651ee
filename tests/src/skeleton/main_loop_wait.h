// Waiting on the headless main loop and on a database's write queue, for the
// tests that drive the SDK end to end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "gem/context.h"
#include "platform/linux/main_loop.h"

namespace quenrak::test {

inline bool runMainUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return zorvel::platform::MainLoop::instance()->runUntil(done, timeout);
}

// For work whose length grows with the machine's load (thousands of rows
// stored under a sanitizer on a busy machine): waits while `progress` keeps
// changing, and gives up only when it stood still for `idle`. A slow run
// passes; a stuck one still fails.
inline bool runMainWhileProgressing(const std::function<bool()>& done, const std::function<int64_t()>& progress,
                                    std::chrono::milliseconds idle = std::chrono::seconds(20)) {
    int64_t last = progress();
    while (!runMainUntil(done, idle)) {
        const int64_t now = progress();
        if (now == last) return false;
        last = now;
    }
    return true;
}

inline void drainMain() { zorvel::platform::MainLoop::instance()->runUntilIdle(); }

// Waits until the write queue of a database has run everything queued so far.
inline void flushWrites(const std::shared_ptr<gem::Context>& context) {
    if (context) context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
}

}  // namespace quenrak::test
