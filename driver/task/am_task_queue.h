// A named serial queue of tasks on one platform thread.
//
// Tasks keep their arrival order; up to `maxConcurrentCount` run at once, and
// a later task starts only when every earlier one is running or was skipped
// (paused, refused) in the same walk. The queue wraps each task's callbacks so
// that every outcome comes back to it on its own thread, retries failed
// tasks, pauses and resumes them, merges tasks that do the same job (slot
// names) and fails a task that overruns its timeout through a 60-second health
// check.
//
// Exactly once: each queued task has one owner outcome (TaskOutcome); success,
// final failure and cancel all end it, and a report that arrives after the
// task has left the queue (say, of a task the health check failed) reaches
// nobody. Tasks taken over by another task (merged, or cancelled with 215)
// end here without telling their owner: the task that took the work over
// reports, and an offline task also ends them with its own end
// (offline_task.h).
//
// Threads: everything runs on `thread` ("main" unless given). `addTask`,
// `cancelTask`, `cancelTasks`, `pauseTask`, `resumeTask` and
// `processTasksLater` move themselves there when called elsewhere; the rest
// must be called there. Queues are always owned by shared pointers; all work
// they post or install holds them weakly, so once a queue is gone pending
// work and late reports do nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "driver/task/am_base_task.h"

namespace wan {

class AMTaskQueue : public std::enable_shared_from_this<AMTaskQueue> {
public:
    using ProgressObserver =
        std::function<void(const AMTaskPtr& task, uint64_t current, uint64_t total, const std::string& info)>;

    // A null thread means the platform thread "main".
    AMTaskQueue(const std::string& queueID, const std::shared_ptr<zorvel_gen::PlatformThread>& thread);
    virtual ~AMTaskQueue();

    AMTaskQueue(const AMTaskQueue&) = delete;
    AMTaskQueue& operator=(const AMTaskQueue&) = delete;

    virtual void removeTask(const AMTaskPtr& task);
    // Decides what happens to a failed task; true means it has left the
    // queue. The base keeps tasks whose retry type is 0 or 1 (and starts the
    // next pass) and removes the others.
    virtual bool onTaskFailedWithError(const AMTaskPtr& task, const ErrorPtr& error, KVTaskRetryType retryType);
    // Whether a waiting task may start now; the base refuses paused tasks
    // (216 in `error`) and answers a code-0 error otherwise. A refusal with
    // any other code is a hold of the queue's own (a clock correction, no
    // network): the task's `pause` hears it, and a mark that leaves on the
    // task is lifted by the queue at its next pass, never by the owner.
    virtual bool canStartTask(const AMTaskPtr& task, ErrorPtr& error);
    // Whether the queue may run tasks at all; the base always may.
    virtual bool canExecuteTask(ErrorPtr& error);
    // Whether a task about to start (or be added) is dropped as cancelled;
    // a paused task is not.
    virtual bool isTaskCanceled(const AMTaskPtr& task, ErrorPtr& error);
    // Removes the first task with that id (calling its willTerminate), then
    // starts the next tasks.
    virtual void removeTaskWithID(const std::string& taskId);
    virtual void processTasks();
    // Told the error of every failed task before the failure is decided.
    virtual void checkStatus(const ErrorPtr& error);

    void addTask(const AMTaskPtr& task);
    void injectTaskCB(const AMTaskPtr& task);
    void startMonitorIfNeeded();
    // The health check: warns about tasks older than 30 s and fails the most
    // overdue one with 25.
    void introspect();
    void cancelTask(const std::string& taskId);
    // A waiting task leaves at once and its owner hears 213 (nothing for a
    // 215 in the common domain); a running task is only marked, and its
    // report becomes a final failure.
    void cancelTask(const std::string& taskId, const ErrorPtr& error);
    // From the last task to the first.
    void cancelTasks(const std::vector<AMTaskPtr>& tasks, const ErrorPtr& error);
    void cancelAllTasks();
    void pauseTask(const std::string& taskId);
    void resumeTask(const std::string& taskId);
    void cancelTaskWithSlotName(const std::string& name);
    // Starts a pass later on the queue's thread; one pending pass serves any
    // number of requests.
    void processTasksLater();

    // Whether the task is in this queue now (waiting or running).
    bool containsTask(const AMTaskPtr& task) const;
    // Runs `idle` once, later on the queue's thread, when no task is left
    // (at once, posted, when none is left now). The task centre uses it to
    // hold a stopped queue until the tasks still running have reported.
    void notifyWhenIdle(std::function<void()> idle);

    const std::string queueID;
    ProgressObserver taskProgressObserver;
    // Waiting and running tasks in arrival order. A deque, so that taking a
    // finished task off the front of a long queue costs nothing.
    std::deque<AMTaskPtr> taskList;
    int32_t runningCount = 0;
    int32_t maxConcurrentCount = 5;
    std::unordered_map<std::string, AMTaskPtr> waitingSlots;
    std::unordered_map<std::string, AMTaskPtr> runningSlots;
    bool processing = false;
    bool monitorStarted = false;
    int32_t monitorTimerID = -1;
    const std::shared_ptr<zorvel_gen::PlatformThread> thread;

private:
    struct Admission;
    using AdmissionPtr = std::shared_ptr<Admission>;
    struct StayRestore;

    bool onThread() const;
    bool isCurrent(const AMTaskPtr& task, const AdmissionPtr& admission) const;
    // The stay of the first entry of the task in the list (a walk of it).
    AdmissionPtr admissionOf(const AMBaseTask* task) const;
    // The stay of the entry at `index` when that entry is `task`; otherwise
    // found by a walk.
    AdmissionPtr stayAt(size_t index, const AMTaskPtr& task) const;
    // Wraps the task's callbacks for a new stay and returns the stay.
    AdmissionPtr wrapCallbacks(const AMTaskPtr& task);
    // Takes the task off the list and forgets its admission; later reports
    // of it reach nobody.
    void forget(const AMTaskPtr& task);
    AMTaskPtr findTask(const std::string& taskId) const;
    void postComplete(const AMTaskPtr& task, const AdmissionPtr& admission, const ErrorPtr& error);

    void handleSuccess(const AdmissionPtr& admission);
    void handleFailure(const AdmissionPtr& admission, const ErrorPtr& error);
    void handleProgress(const AdmissionPtr& admission, uint64_t current, uint64_t total, const std::string& info);
    void runLaterPass();
    void cancelTaskOnThread(const std::string& taskId, const ErrorPtr& error);

    void postIdleIfEmpty();
    // Tells a waiting task that it may not start now (its `pause`), and
    // remembers a mark that a hold of the queue's own left on it.
    void hold(const AMTaskPtr& task, const ErrorPtr& reason);

    // The stay of each entry of `taskList`, at the same index: adding a task
    // appends to both, and `forget` takes an entry off both. A stay that
    // ended is marked, so that reports find out whether theirs is current
    // without a look-up (a map from tasks to stays made every add pay for
    // its growth, more the longer the queue).
    std::deque<AdmissionPtr> stays_;
    // Waiting tasks that a hold of this queue marked, with the mark.
    std::unordered_map<const AMBaseTask*, ErrorPtr> queueHolds_;
    std::function<void()> whenIdle_;
    std::atomic<bool> laterPassPending_{false};
};

}  // namespace wan
