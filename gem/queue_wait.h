// Blocking waits between serial queues.
//
// A job that blocks until another queue has run something deadlocks when
// that queue, directly or through a chain of such waits, is itself waiting
// for the job's own queue. Every blocking wait of this layer goes through
// `runAndWait`, which records who waits on whom for as long as the wait
// lasts. A wait that would close a cycle is refused instead of made, and
// `waitsOn` lets a caller pick a queue that does not wait on it (the read
// pool does, so that a write job can still read while every pooled read
// connection waits for that write).
//
// Debug builds check the rules that no job may break at all: a database
// write queue never waits on "main", a queue never waits on itself, and a
// queue waits on one queue at a time.
//
// "main" is one queue however many main-thread objects the platform made.
// Threads that are not platform threads can wait but can never be waited on,
// so their waits are not recorded.
//
// Threads: every function may be called from any thread.
#pragma once

#include <functional>
#include <memory>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace gem {

// The platform thread whose task the caller runs (null outside all of them).
std::shared_ptr<zorvel_gen::PlatformThread> callerQueue();

// Runs `task` on `target` and returns once it has run; at once on the
// calling thread when that is `target` (a serial queue would otherwise wait
// on itself). Returns false, having run nothing, when `target` is waiting,
// directly or through other queues, on the caller's queue.
bool runAndWait(const std::shared_ptr<zorvel_gen::PlatformThread>& target, const std::function<void()>& task);
// The same for a caller that already looked up its own queue (`caller`, as
// `callerQueue` answers it), spared the second look-up.
bool runAndWait(const std::shared_ptr<zorvel_gen::PlatformThread>& target, const std::function<void()>& task,
                const std::shared_ptr<zorvel_gen::PlatformThread>& caller);

// Whether `queue` waits right now, directly or through a chain of waits, on
// `on` (also true when they are the same queue). False for null arguments.
bool waitsOn(zorvel_gen::PlatformThread* queue, zorvel_gen::PlatformThread* on);

// The write queue of a database, from its creation to its end: no job on it
// may wait on "main".
void registerWriteQueue(const zorvel_gen::PlatformThread* queue);
void unregisterWriteQueue(const zorvel_gen::PlatformThread* queue);

}  // namespace gem
