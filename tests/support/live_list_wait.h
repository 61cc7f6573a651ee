// Waiting, without sleeping, until a live list has taken in every change
// the test wrote: the database's write and change queues are drained, the
// list's read queue has run its jobs and the main loop has run what they
// posted, until a round runs nothing new.
#pragma once

#include <memory>

#include "gem/connection.h"
#include "gem/context.h"
#include "gem/database.h"
#include "platform/linux/main_loop.h"

namespace quenrak::test {

inline void quiesceLiveList(const std::shared_ptr<gem::Context>& context,
                            const std::shared_ptr<gem::ReadConnection>& readConnection) {
    auto loop = zorvel::platform::MainLoop::instance();
    for (;;) {
        context->database()->writeQueue()->DispatchSync([] {});
        context->database()->changeQueue()->DispatchSync([] {});
        readConnection->queue()->DispatchSync([] {});
        if (loop->runUntilIdle() == 0) {
            // Nothing ran on main, so nothing new reached the read queue.
            readConnection->queue()->DispatchSync([] {});
            if (loop->runUntilIdle() == 0) return;
        }
    }
}

}  // namespace quenrak::test
