// Schedules business tasks as offline tasks and reloads the ones a previous
// run left behind.
//
// A scheduled task's row is written before the task is queued; a reloaded
// row whose task cannot be rebuilt (no creator for its class name, no user
// for its account) is never queued: it stays in its table, to be tried again
// at the next load, and is logged at error level.
//
// Threads: scheduling runs on the caller's thread; the rows are written on
// the user database's write queue and read on one of its read queues; tasks
// are always added to the task centre on "main".
#pragma once

#include <memory>
#include <string>

namespace wan {

class Account;
class AMTaskQueue;
class BizBaseTask;

class OfflineTaskManager {
public:
    static constexpr uint32_t kPayloadClassID = 1;

    // Without an account nothing happens. Without a user database for the
    // account the executor fails at once (-999): it cannot be kept.
    static void ScheduleOfflineTask(const std::shared_ptr<BizBaseTask>& executor,
                                    const std::shared_ptr<Account>& account, const std::string& queueId);
    static void ScheduleOfflineTask(const std::shared_ptr<BizBaseTask>& executor,
                                    const std::shared_ptr<Account>& account, const std::shared_ptr<AMTaskQueue>& queue);
    static void ReloadOfflineTasks(const std::shared_ptr<Account>& account);
};

}  // namespace wan
