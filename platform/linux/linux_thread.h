// Serial platform threads: one OS thread per context, and the main-thread
// contexts that post into the installed main dispatcher.
//
// Work for a main-thread context while no main dispatcher is installed is
// refused (not run, not queued) with an error log line, and debug builds stop
// there. A task that throws is logged at error level and the queue goes on.
// DispatchSync blocks the caller; debug builds stop a DispatchSync whose
// target is itself waiting, directly or through other threads, for the
// caller, since neither wait could end. Waits are made for short tasks: the
// caller looks for the end of its task for up to 50 microseconds before it
// sleeps, and a serial thread that ran a task someone waited for looks for
// its next task as long before it sleeps, so that a run of waits (reads one
// after another) costs no sleep and wake-up each. Threads that are only
// posted to never do so.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread_factory.h"

namespace zorvel::platform {

// Queues `task` on `thread` as its DispatchAsync does. A main-thread
// context of this factory takes the task itself instead of a copy; any
// other context gets it through DispatchAsync.
ZORVEL_EXPORT void dispatchMoved(const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::function<void()> task);

class ZORVEL_EXPORT LinuxThreadFactory final : public zorvel_gen::PlatformThreadFactory {
public:
    std::shared_ptr<zorvel_gen::PlatformThread> CreateThread(const std::string& name,
                                                             zorvel_gen::ThreadType type) override;
    bool IsMainThread() override;
    std::shared_ptr<zorvel_gen::PlatformThread> current_thread() override;

private:
    std::mutex mutex_;
    // Every main-thread context made, oldest first; the newest one alive is
    // the current thread of tasks on the main thread.
    std::vector<std::weak_ptr<zorvel_gen::PlatformThread>> mains_;
};

}  // namespace zorvel::platform
