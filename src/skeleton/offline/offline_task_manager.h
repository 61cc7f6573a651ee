// Schedules business tasks as offline tasks and reloads the ones a previous
// run left behind.
//
// A scheduled task's row is written before the task is queued; a reloaded
// row whose task cannot be rebuilt (no creator for its class name, no user
// for its account) is never queued: it stays in its table, to be tried again
// at the next load, and is logged at error level.
//
// A parked task (offline_task.h) is held here and queued again when the
// reachability service reports the network back, when its account loads
// again, and otherwise after a wait that grows with each park: 5 s, doubled
// each time, at most 5 minutes (timers of the platform, so an injected
// clock moves them). A logout drops the account's parked tasks; their rows
// stay for the next login.
//
// Threads: scheduling runs on the caller's thread; parking and its timers
// and reports run on "main"; the rows are written on
// the user database's write queue and read on one of its read queues; tasks
// are always added to the task centre on "main".
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

class Account;
class AMTaskQueue;
class BizBaseTask;
class OfflineTask;

class OfflineTaskManager {
public:
    static constexpr uint32_t kPayloadClassID = 1;

    // Without an account nothing happens. Without a user database for the
    // account the executor fails at once (-999): it cannot be kept.
    static void ScheduleOfflineTask(const std::shared_ptr<BizBaseTask>& executor,
                                    const std::shared_ptr<Account>& account, const std::string& queueId);
    static void ScheduleOfflineTask(const std::shared_ptr<BizBaseTask>& executor,
                                    const std::shared_ptr<Account>& account, const std::shared_ptr<AMTaskQueue>& queue);
    // The stored payloads of the account's tasks of `className` that wait
    // for the service (queued, running or parked, or left by an earlier
    // run), oldest first: what signing out would delete. Empty without a
    // user database. Waits for a read connection of the user database
    // (never for "main"), so the caller may be on any thread; it is meant
    // for questions asked rarely, such as Sign Out's.
    static std::vector<json11::Json> StoredPayloads(const std::shared_ptr<Account>& account,
                                                    const std::string& className);
    // Reloads the stored tasks no live task holds, and runs the account's
    // parked tasks again now.
    static void ReloadOfflineTasks(const std::shared_ptr<Account>& account);

    // Holds a task that the last failure parked and sets its next run.
    static void Park(const std::shared_ptr<OfflineTask>& task);
    // Runs one parked task again soon (on "main"); a task its owner
    // cancelled meanwhile ends there instead.
    static void RunParkedTaskSoon(const OfflineTask* task);
    // Queues the parked tasks of `email` (every account's when empty) now.
    static void RunParkedTasks(const std::string& email);
    // Lets go of the parked tasks of `email`; their rows stay.
    static void ForgetParkedTasks(const std::string& email);
    static size_t ParkedTaskCount(const std::string& email);
    // The wait before the run after the `parks`-th park (1-based).
    static std::chrono::seconds ParkingWait(int parks);
    static constexpr std::chrono::seconds kFirstParkingWait{5};
    static constexpr std::chrono::seconds kLongestParkingWait{300};
};

}  // namespace wan
