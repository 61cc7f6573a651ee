// A queued unit of work of the core.
//
// An owner makes a task, sets its callbacks and hands it to a task queue (as
// a rule through the task centre). The queue decides when it runs, wraps its
// callbacks, retries, pauses, merges and times it out; it learns what it needs
// through the virtual operations below, so a subclass steers queueing only by
// overriding them. Tasks are always owned by shared pointers.
//
// Threads: a task is made on any thread and then used on the thread of its
// queue. `cancel` (and `cancelWithError`, `isCancel`, the error accessors) may
// be called from any thread: the cancel mark is atomic and the error is kept
// under a lock. The callbacks may be called from any thread; the queue's
// wrappers move them to the queue's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/error/error.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace wan {

// The retry decision for a failure: 0 and 1 run the task again, 2 does not.
enum KVTaskRetryType : int32_t {
    KVTaskRetryTypeRetry = 0,
    KVTaskRetryTypeRetryAgain = 1,
    KVTaskRetryTypeNone = 2,
};

class AMBaseTask;
using AMTaskPtr = std::shared_ptr<AMBaseTask>;

class AMBaseTask : public zorvel_gen::ICancel {
public:
    AMBaseTask();
    ~AMBaseTask() override;

    AMBaseTask(const AMBaseTask&) = delete;
    AMBaseTask& operator=(const AMBaseTask&) = delete;

    // Marks the task cancelled with a new error 213. Subclasses that own work
    // in flight stop it first, then call this.
    void cancel() override;
    bool isCancel() override;

    virtual const char* className();
    // Which queue class the task centre makes for the task: 0 plain, 1 RPC,
    // 3 business (token-refreshing).
    virtual int queueType();
    // Does the work and in the end reports exactly once, through `complete`
    // or a callback. The base succeeds at once.
    virtual void process();
    // Called every time the task leaves a queue for good (after success, a
    // final failure, a cancel, a merge, or a drop on being added). A running
    // task that is cancelled hears it twice: implementations must be
    // idempotent.
    virtual void willTerminate();
    // Sets the cancel mark and stores the error (a null error stores 213).
    // Notifies nobody and stops nothing.
    virtual void cancelWithError(const ErrorPtr& error);
    // The queue refuses to start the task now. The base marks it paused
    // (cancelled with 216), whatever the reason.
    virtual void pause(const ErrorPtr& error);
    // While the queue cannot execute at all: true keeps the waiting task,
    // false makes the queue fail it with `error`.
    virtual bool waiting(const ErrorPtr& error);
    virtual KVTaskRetryType retryType(const ErrorPtr& error);
    // The merge key: two tasks with the same non-empty slot name in one queue
    // do one job.
    virtual std::string slot_name();
    // This task takes over the work of `other` (same slot name), which is
    // dropped.
    virtual void mergeWithAnotherSelf(const AMTaskPtr& other);
    // On a still-queued task: the running task with the same slot name
    // succeeded.
    virtual void onAnotherSelfSucceeded(const AMTaskPtr& task);
    // Whether this task takes over the work of `other` (a follower).
    virtual bool absorbTask(const AMTaskPtr& other);
    virtual void addSubTask(const AMTaskPtr& task);
    // With false the direct sub-tasks; with true every descendant once, in
    // first-seen order.
    virtual std::vector<AMTaskPtr> subTasks(bool recursive);
    virtual void clearSubTasks();
    // Erases, for each given task, its first entry.
    virtual void removeSubTasks(const std::vector<AMTaskPtr>& tasks);
    virtual bool allowsStart();
    virtual bool allowsStartAnyway();
    virtual void onParentSucceeded(const AMTaskPtr& task);
    // With `cancelSlotNames`: cancelling those tasks is all there is to do.
    virtual bool finishesAfterCancelling();
    virtual std::vector<std::string> cancelSlotNames();
    virtual std::vector<std::string> followSlotNames();
    virtual int64_t timeout();
    virtual bool isTimeoutEnabled();
    // The task's own state, for tasks stored across restarts.
    virtual void payload_to_json(json11::Json::object& out);
    virtual void payload_init_with_json(const json11::Json& in);
    // Reports the outcome through whatever callbacks are installed now:
    // failure with `error`, success without.
    virtual void complete(const ErrorPtr& error);

    // `identifier` when set, else `taskID`.
    const std::string& identifier() const;
    // Ignores an empty value.
    void setIdentifier(const std::string& value);
    void markStartTime();
    bool isPaused();
    void setRestoreCallbacks(std::function<void()> restore);

    // The stored cancel or pause error (null when none).
    ErrorPtr getError();
    // Clears the cancel mark and the error together.
    void clearCancelState();
    // As clearCancelState, but only when the task is not marked cancelled;
    // returns whether it was cleared. The queue uses it when it starts a
    // task, so that a cancel arriving from another thread just before the
    // start is kept rather than lost.
    bool clearCancelStateUnlessCanceled();
    // As clearCancelState, but only while the stored error is `expected`
    // (the very object); returns whether it was cleared. The queue lifts a
    // mark it knows this way, so that a cancel or pause set meanwhile, from
    // any thread, is kept.
    bool clearCancelStateIf(const ErrorPtr& expected);

    std::function<void()> successCallback;
    std::function<void(const ErrorPtr&)> failureCallback;
    std::function<void(uint64_t current, uint64_t total, const std::string& info)> progressCallback;
    std::function<void(const AMTaskPtr&)> mergedCallback;
    int64_t startTime = 0;
    int64_t timeoutSeconds = 120;
    bool timeoutEnabled = true;
    int32_t retryCount = 0;
    std::atomic<bool> canceled{false};
    bool running = false;
    const std::string taskID;
    std::string identifier_;
    std::function<void()> restoreCallbacks;
    std::vector<AMTaskPtr> subTaskList;

private:
    std::mutex errorMutex_;
    ErrorPtr error_;
};

}  // namespace wan
