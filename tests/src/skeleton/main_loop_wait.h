// Waiting on the headless main loop and on a database's write queue, for the
// tests that drive the SDK end to end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "gem/context.h"
#include "platform/linux/main_loop.h"

namespace quenrak::test {

inline bool runMainUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return zorvel::platform::MainLoop::instance()->runUntil(done, timeout);
}

inline void drainMain() { zorvel::platform::MainLoop::instance()->runUntilIdle(); }

// Waits until the write queue of a database has run everything queued so far.
inline void flushWrites(const std::shared_ptr<gem::Context>& context) {
    if (context) context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
}

}  // namespace quenrak::test
