#include "driver/task/am_task_queue.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/task_outcome.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "ZorvelSDK-Depends/common/thread/thread_dispatch.h"

namespace wan {

namespace {

constexpr const char* kAmTaskQueueQueueModule = "AMTaskQueue";
constexpr const char* kAppModule = "App";
constexpr const char* kAppPoint = "TaskQueue";
constexpr double kHealthCheckSeconds = 60.0;
constexpr int64_t kWarnAfterSeconds = 30;

std::shared_ptr<zorvel_gen::PlatformThread> orMainThread(const std::shared_ptr<zorvel_gen::PlatformThread>& thread) {
    return thread ? thread : zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
}

// Slot registries hold at most one task per name; a name is released only by
// the task it names, so that one twin finishing cannot unregister the other.
void eraseSlotOf(std::unordered_map<std::string, AMTaskPtr>& slots, const std::string& name, const AMTaskPtr& task) {
    auto it = slots.find(name);
    if (it != slots.end() && it->second == task) slots.erase(it);
}

bool isTakenOver(const ErrorPtr& error) {
    return error && error->error_code() == kErrorTakenOver && error->domain() == Error::kDomain;
}

}  // namespace

// One stay of a task in the queue: the owner's callbacks, taken off the task
// when it was added, and the one outcome they may deliver. The stay is the
// only copy of them while it lasts: putting them back copies them from here.
struct AMTaskQueue::Admission {
    explicit Admission(const AMTaskPtr& t)
        : task(t),
          outcome(std::move(t->successCallback), std::move(t->failureCallback)),
          ownerProgress(std::move(t->progressCallback)) {}

    std::weak_ptr<AMBaseTask> task;
    TaskOutcome outcome;
    std::function<void(uint64_t, uint64_t, const std::string&)> ownerProgress;
    // The queue of the stay: the wrappers of the task's callbacks hold the
    // stay alone, so that each carries one pointer.
    std::weak_ptr<AMTaskQueue> queue;
    // Until the stay ends: the task leaves the list, or is added again (the
    // new stay replaces this one). Read and written on the queue's thread.
    bool current = true;
};

// What a stay installs as the task's `restoreCallbacks`: puts the owner's
// callbacks back, and names the stay, so that adding the task again ends the
// stay it replaces. It holds the stay as the wrappers do, so it costs no copy
// of the owner's callbacks until they are put back.
struct AMTaskQueue::StayRestore {
    std::shared_ptr<Admission> stay;
    const AMTaskQueue* queue = nullptr;

    void operator()() const {
        const auto keep = stay;
        auto strong = keep->task.lock();
        if (!strong) return;
        strong->successCallback = keep->outcome.success();
        strong->failureCallback = keep->outcome.failure();
        strong->progressCallback = keep->ownerProgress;
        // Clearing the slot destroys this object: nothing of it is used
        // after this line.
        strong->restoreCallbacks = nullptr;
    }
};

AMTaskQueue::AMTaskQueue(const std::string& id, const std::shared_ptr<zorvel_gen::PlatformThread>& t)
    : queueID(id), thread(orMainThread(t)) {}

AMTaskQueue::~AMTaskQueue() {
    if (monitorTimerID >= 0) {
        auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
        if (timer) timer->InvalidateTimer(monitorTimerID);
    }
}

bool AMTaskQueue::onThread() const { return thread && thread->IsCurrentThread(); }

AMTaskQueue::AdmissionPtr AMTaskQueue::admissionOf(const AMBaseTask* task) const {
    for (size_t i = 0; i < taskList.size() && i < stays_.size(); ++i) {
        if (taskList[i].get() == task) return stays_[i]->current ? stays_[i] : nullptr;
    }
    return nullptr;
}

bool AMTaskQueue::isCurrent(const AMTaskPtr& task, const AdmissionPtr& admission) const {
    return task && admission && admission->current && admission->task.lock() == task;
}

bool AMTaskQueue::containsTask(const AMTaskPtr& task) const {
    return task && std::find(taskList.begin(), taskList.end(), task) != taskList.end();
}

AMTaskPtr AMTaskQueue::findTask(const std::string& taskId) const {
    for (const auto& task : taskList) {
        if (task->taskID == taskId) return task;
    }
    return nullptr;
}

void AMTaskQueue::forget(const AMTaskPtr& task) {
    // A task is in the list once, so its stay ends with this entry.
    auto it = std::find(taskList.begin(), taskList.end(), task);
    if (it != taskList.end()) {
        const auto index = it - taskList.begin();
        if (index < static_cast<std::ptrdiff_t>(stays_.size())) {
            stays_[static_cast<size_t>(index)]->current = false;
            stays_.erase(stays_.begin() + index);
        }
        taskList.erase(it);
    }
    if (!queueHolds_.empty()) queueHolds_.erase(task.get());
    postIdleIfEmpty();
}

void AMTaskQueue::notifyWhenIdle(std::function<void()> idle) {
    whenIdle_ = std::move(idle);
    postIdleIfEmpty();
}

void AMTaskQueue::postIdleIfEmpty() {
    if (!whenIdle_ || !taskList.empty()) return;
    auto idle = std::move(whenIdle_);
    whenIdle_ = nullptr;
    thread->DispatchAsync(idle);
}

void AMTaskQueue::postComplete(const AMTaskPtr& task, const AdmissionPtr& admission, const ErrorPtr& error) {
    // Only for the stay it was meant for: a task that left meanwhile (say,
    // cancelled at a stop, its owner's callbacks back in place) has had its
    // one answer and must not hear this one too.
    std::weak_ptr<AMBaseTask> weakTask = task;
    std::weak_ptr<AMTaskQueue> weakQueue = weak_from_this();
    thread->DispatchAsync([weakQueue, weakTask, admission, error] {
        auto queue = weakQueue.lock();
        auto strong = weakTask.lock();
        if (queue && queue->isCurrent(strong, admission)) strong->complete(error);
    });
}

// ---- virtual operations -------------------------------------------------

void AMTaskQueue::removeTask(const AMTaskPtr& task) {
    if (task) removeTaskWithID(task->taskID);
}

bool AMTaskQueue::onTaskFailedWithError(const AMTaskPtr& task, const ErrorPtr&, KVTaskRetryType retryType) {
    if (retryType == KVTaskRetryTypeRetry || retryType == KVTaskRetryTypeRetryAgain) {
        LogInfo(kAppModule, kAppPoint, "", "%s(%s) can retry, task queue process again", task->className(),
                task->taskID.c_str());
        processTasks();
        return false;
    }
    removeTaskWithID(task->taskID);
    return true;
}

bool AMTaskQueue::canStartTask(const AMTaskPtr& task, ErrorPtr& error) {
    if (task->isPaused()) {
        error = MakeError(kErrorPaused);
        return false;
    }
    error = MakeError(0);
    return true;
}

bool AMTaskQueue::canExecuteTask(ErrorPtr&) { return true; }

bool AMTaskQueue::isTaskCanceled(const AMTaskPtr& task, ErrorPtr& error) {
    if (task->isPaused()) return false;
    if (task->isCancel()) {
        error = task->getError();
        return true;
    }
    return false;
}

void AMTaskQueue::removeTaskWithID(const std::string& taskId) {
    if (AMTaskPtr task = findTask(taskId)) {
        task->willTerminate();
        forget(task);
    }
    if (!taskList.empty()) processTasks();
}

void AMTaskQueue::processTasks() {
    if (taskList.empty()) return;

    ErrorPtr executeError;
    if (!canExecuteTask(executeError)) {
        std::vector<std::pair<AMTaskPtr, AdmissionPtr>> failing;
        for (size_t i = 0; i < taskList.size(); ++i) {
            const AMTaskPtr& task = taskList[i];
            if (!task->running && !task->waiting(executeError)) failing.emplace_back(task, stayAt(i, task));
        }
        for (const auto& [task, admission] : failing) postComplete(task, admission, executeError);
        return;
    }

    startMonitorIfNeeded();
    if (runningCount >= maxConcurrentCount) return;
    if (processing) {
        processTasksLater();
        return;
    }
    processing = true;
    // A task's report may end the last reference to this queue; it lives
    // until the walk is over.
    auto keepAlive = weak_from_this().lock();

    size_t index = 0;
    while (index < taskList.size() && runningCount < maxConcurrentCount) {
        const AMTaskPtr task = taskList[index];

        // A hold this queue placed lasts one pass: it is lifted here and
        // placed again below if its reason (a clock correction, no network)
        // still stands, so that it never outlives the reason.
        if (auto hold = queueHolds_.find(task.get()); hold != queueHolds_.end()) {
            task->clearCancelStateIf(hold->second);
            queueHolds_.erase(hold);
        }

        ErrorPtr startError;
        if (!canStartTask(task, startError)) {
            hold(task, startError);
            LogInfo(kAmTaskQueueQueueModule, "processTasks", "", "task(%s) in queue(%s) set paused", task->className(),
                    queueID.c_str());
            ++index;
            continue;
        }
        if (task->running) {
            ++index;
            continue;
        }

        ++runningCount;
        task->running = true;
        const std::string slot = task->slot_name();
        if (!slot.empty()) {
            runningSlots.try_emplace(slot, task);
            eraseSlotOf(waitingSlots, slot, task);
        }

        ErrorPtr cancelError;
        if (isTaskCanceled(task, cancelError)) {
            if (cancelError) {
                LogInfo(kAmTaskQueueQueueModule, "processTasks", task->identifier(),
                        "%s(%s) in queue(%s) canceled with error(%lld), not executing", task->className(),
                        task->taskID.c_str(), queueID.c_str(), static_cast<long long>(cancelError->error_code()));
            } else {
                LogInfo(kAmTaskQueueQueueModule, "processTasks", task->identifier(), "%s(%s) in queue(%s) canceled, not executing",
                        task->className(), task->taskID.c_str(), queueID.c_str());
            }
            postComplete(task, stayAt(index, task), cancelError ? cancelError : MakeError(kErrorCanceled));
            ++index;
            continue;
        }

        // A task that both start checks refuse is not started: it fails once,
        // with 214, instead of failing and later reporting its own outcome.
        if (!task->allowsStart() && !task->allowsStartAnyway()) {
            ErrorPtr refused = MakeError(kErrorCanceledByQueue);
            task->cancelWithError(refused);
            postComplete(task, stayAt(index, task), refused);
            ++index;
            continue;
        }

        // A cancel from another thread may land between the check above and
        // here; it is kept, and the task is failed with it when it comes back.
        if (!task->clearCancelStateUnlessCanceled()) {
            postComplete(task, stayAt(index, task), task->getError());
            ++index;
            continue;
        }
        task->markStartTime();
        LogInfo(kAmTaskQueueQueueModule, "processTasks", task->identifier(), "%s(%s) in queue(%s) start process",
                task->className(), task->taskID.c_str(), queueID.c_str());
        task->process();

        // A task that reported before returning has left the list, and so
        // may tasks before it: the next candidate is then found at the same
        // index, so that no waiting task is stepped over.
        if (index < taskList.size() && taskList[index] == task) ++index;
    }
    processing = false;
}

void AMTaskQueue::checkStatus(const ErrorPtr&) {}

void AMTaskQueue::hold(const AMTaskPtr& task, const ErrorPtr& reason) {
    const ErrorPtr before = task->getError();
    task->pause(reason);
    // A refusal for the owner's pause (216) goes on until the owner resumes.
    // Any other is the queue's own hold: where the task's pause marked it
    // (the base pause marks every task paused, whatever the reason), the
    // mark is remembered, to be lifted by the queue, not by the owner.
    if (Error::IsPaused(reason) || task->running) return;
    const ErrorPtr after = task->getError();
    if (after && after != before) queueHolds_[task.get()] = after;
}

// ---- adding -------------------------------------------------------------

void AMTaskQueue::addTask(const AMTaskPtr& task) {
    if (!task) return;
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskQueue::addTask, task);
        return;
    }

    ErrorPtr cancelError;
    if (isTaskCanceled(task, cancelError)) {
        task->cancelWithError(cancelError);
        if (task->failureCallback) task->failureCallback(task->getError());
        task->willTerminate();
        return;
    }

    const std::string slot = task->slot_name();
    const std::vector<std::string> cancels = task->cancelSlotNames();
    if (!cancels.empty()) {
        for (const auto& name : cancels) cancelTaskWithSlotName(name);
        if (task->finishesAfterCancelling()) {
            if (task->successCallback) task->successCallback();
            task->willTerminate();
            return;
        }
    } else if (!slot.empty()) {
        auto twin = waitingSlots.find(slot);
        if (twin != waitingSlots.end() && twin->second != task) {
            const AMTaskPtr waiting = twin->second;
            waiting->mergeWithAnotherSelf(task);
            if (waiting->mergedCallback) waiting->mergedCallback(task);
            task->willTerminate();
            return;
        }
        const std::vector<std::string> follows = task->followSlotNames();
        for (const auto& name : follows) {
            auto leader = waitingSlots.find(name);
            if (leader == waitingSlots.end()) continue;
            const AMTaskPtr waiting = leader->second;
            if (waiting->absorbTask(task)) {
                if (waiting->mergedCallback) waiting->mergedCallback(task);
                task->willTerminate();
                return;
            }
        }
        for (const auto& name : follows) {
            if (auto leader = waitingSlots.find(name); leader != waitingSlots.end()) {
                leader->second->addSubTask(task);
            } else if (auto running = runningSlots.find(name); running != runningSlots.end()) {
                running->second->addSubTask(task);
            }
        }
        waitingSlots.try_emplace(slot, task);
    }

    const AdmissionPtr newest = wrapCallbacks(task);
    LogInfo(kAmTaskQueueQueueModule, "addTask", task->identifier(), "%s(%s) add to queue(%s)", task->className(),
            task->taskID.c_str(), queueID.c_str());
    task->markStartTime();
    taskList.push_back(task);
    stays_.push_back(newest);
    processTasks();
}

void AMTaskQueue::injectTaskCB(const AMTaskPtr& task) { wrapCallbacks(task); }

AMTaskQueue::AdmissionPtr AMTaskQueue::stayAt(size_t index, const AMTaskPtr& task) const {
    if (index < taskList.size() && index < stays_.size() && taskList[index] == task) {
        return stays_[index]->current ? stays_[index] : nullptr;
    }
    return admissionOf(task.get());
}

AMTaskQueue::AdmissionPtr AMTaskQueue::wrapCallbacks(const AMTaskPtr& task) {
    // A task added again after it left a queue still carries the wrappers of
    // its last stay; its owner's callbacks are put back first, so that they,
    // and not the old wrappers, are what gets wrapped.
    if (const auto* previous = task->restoreCallbacks.target<StayRestore>(); previous && previous->queue == this) {
        previous->stay->current = false;
    }
    if (auto restore = task->restoreCallbacks) restore();

    auto admission = std::make_shared<Admission>(task);
    admission->queue = weak_from_this();
    task->setRestoreCallbacks(StayRestore{admission, this});

    // Each wrapper hands its report to the queue's thread; a report of a task
    // that is no longer in this stay is dropped there.
    task->successCallback = [admission] {
        auto queue = admission->queue.lock();
        if (!queue) return;
        if (queue->onThread()) {
            queue->handleSuccess(admission);
        } else {
            queue->thread->DispatchAsync([admission] {
                if (auto q = admission->queue.lock()) q->handleSuccess(admission);
            });
        }
    };
    task->failureCallback = [admission](const ErrorPtr& error) {
        auto queue = admission->queue.lock();
        if (!queue) return;
        if (queue->onThread()) {
            queue->handleFailure(admission, error);
        } else {
            queue->thread->DispatchAsync([admission, error] {
                if (auto q = admission->queue.lock()) q->handleFailure(admission, error);
            });
        }
    };
    task->progressCallback = [admission](uint64_t current, uint64_t total, const std::string& info) {
        auto queue = admission->queue.lock();
        if (!queue) return;
        if (queue->onThread()) {
            queue->handleProgress(admission, current, total, info);
        } else {
            queue->thread->DispatchAsync([admission, current, total, info] {
                if (auto q = admission->queue.lock()) q->handleProgress(admission, current, total, info);
            });
        }
    };
    return admission;
}

// ---- reports ------------------------------------------------------------

void AMTaskQueue::handleSuccess(const AdmissionPtr& admission) {
    AMTaskPtr task = admission->task.lock();
    if (!isCurrent(task, admission)) return;
    auto keepAlive = shared_from_this();

    if (const ErrorPtr mark = task->getError(); task->isCancel()) {
        if (!Error::IsPaused(mark)) {
            // Cancelled while running: the success becomes the cancel failure.
            task->complete(mark ? mark : MakeError(kErrorCanceled));
            return;
        }
        // Paused while running, but the work got done: what is done is kept
        // and reported (a send or an upload is never made twice), and the
        // pause ends with the task's stay.
        task->clearCancelStateIf(mark);
    }
    if (task->running) {
        --runningCount;
        task->running = false;
    }
    const std::string slot = task->slot_name();
    if (!slot.empty()) {
        eraseSlotOf(runningSlots, slot, task);
        if (auto twin = waitingSlots.find(slot); twin != waitingSlots.end()) {
            const AMTaskPtr waiting = twin->second;
            waiting->onAnotherSelfSucceeded(task);
        }
        for (const auto& sub : task->subTasks(false)) sub->onParentSucceeded(task);
        task->clearSubTasks();
    }
    LogInfo(kAppModule, kAppPoint, task->identifier(), "%s(%s), success", task->className(), task->taskID.c_str());
    removeTask(task);
    // The task may already have left through the calls above; its owner is
    // told all the same, once.
    admission->outcome.succeed();
}

void AMTaskQueue::handleFailure(const AdmissionPtr& admission, const ErrorPtr& error) {
    AMTaskPtr task = admission->task.lock();
    if (!isCurrent(task, admission)) return;
    auto keepAlive = shared_from_this();

    if (task->running) {
        --runningCount;
        task->running = false;
    }

    KVTaskRetryType retry = KVTaskRetryTypeNone;
    if (error && error->error_code() == kErrorPaused) {
        LogInfo(kAppModule, kAppPoint, task->identifier(), "%s(%s) set to be paused, retry", task->className(),
                task->taskID.c_str());
        ++task->retryCount;
        retry = KVTaskRetryTypeRetry;
    } else if (!task->isCancel() || task->isPaused()) {
        // A pause does not change what a failure means: work that may be
        // tried again stays (and waits for the resume), other work ends.
        const KVTaskRetryType asked = task->retryType(error);
        LogInfo(kAppModule, kAppPoint, task->identifier(), "check %s(%s) can retry = %d", task->className(),
                task->taskID.c_str(), asked == KVTaskRetryTypeRetry ? 1 : 0);
        if (asked != KVTaskRetryTypeNone) {
            ++task->retryCount;
            retry = asked;
        }
    }

    checkStatus(error);

    if (Error::IsNetworkError(error)) {
        LogWarning(kAppModule, kAppPoint, task->identifier(), "%s(%s) failure on network error", task->className(),
                   task->taskID.c_str());
    } else if (error) {
        LogError(kAppModule, kAppPoint, task->identifier(), "%s(%s) failure on error (code:%lld, msg:%s)",
                 task->className(), task->taskID.c_str(), static_cast<long long>(error->error_code()),
                 LogSafeText(error->error_msg()).c_str());
    }

    const std::string slot = task->slot_name();
    if (!slot.empty()) {
        if (auto twin = waitingSlots.find(slot); twin != waitingSlots.end() && twin->second != task) {
            // The failed task takes over its queued twin: if it is retried it
            // carries the twin's work.
            const AMTaskPtr waiting = twin->second;
            task->mergeWithAnotherSelf(waiting);
            if (task->mergedCallback) task->mergedCallback(waiting);
            cancelTasks({waiting}, MakeError(kErrorTakenOver));
        }
        std::vector<AMTaskPtr> absorbed;
        for (const auto& sub : task->subTasks(false)) {
            if (task->absorbTask(sub)) {
                if (task->mergedCallback) task->mergedCallback(sub);
                absorbed.push_back(sub);
            }
        }
        if (!absorbed.empty()) {
            task->removeSubTasks(absorbed);
            cancelTasks(absorbed, MakeError(kErrorTakenOver));
        }
    }

    if (onTaskFailedWithError(task, error, retry)) {
        if (!slot.empty()) eraseSlotOf(runningSlots, slot, task);
        LogInfo(kAppModule, kAppPoint, task->identifier(), "%s(%s) pop and continue", task->className(),
                task->taskID.c_str());
        // A task whose work another task took over ends without a word to
        // its owner, also when it was running when that happened.
        if (isTakenOver(error)) {
            admission->outcome.waive();
        } else {
            admission->outcome.fail(error);
        }
    } else if (!slot.empty()) {
        if (auto it = runningSlots.find(slot); it != runningSlots.end() && it->second == task) {
            waitingSlots.try_emplace(slot, task);
            runningSlots.erase(it);
        }
    }
}

void AMTaskQueue::handleProgress(const AdmissionPtr& admission, uint64_t current, uint64_t total,
                                 const std::string& info) {
    AMTaskPtr task = admission->task.lock();
    if (!isCurrent(task, admission) || admission->outcome.settled()) return;
    if (admission->ownerProgress) admission->ownerProgress(current, total, info);
    if (taskProgressObserver) taskProgressObserver(task, current, total, info);
}

// ---- health check -------------------------------------------------------

void AMTaskQueue::startMonitorIfNeeded() {
    if (monitorStarted || monitorTimerID > 0) return;
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) return;
    std::weak_ptr<AMTaskQueue> weak = weak_from_this();
    // The check reads the task list, so it runs on the queue's own thread
    // ("main" for every queue of the system).
    monitorTimerID = timer->CreateTimer(kHealthCheckSeconds, true, [weak] {
        auto queue = weak.lock();
        if (!queue) return;
        if (queue->onThread()) {
            queue->introspect();
        } else {
            zorvel::ThreadDispatchSafeAsyncInvoke(queue.get(), queue->thread, &AMTaskQueue::introspect);
        }
    });
    monitorStarted = true;
}

void AMTaskQueue::introspect() {
    LogInfo(kAmTaskQueueQueueModule, "introspect", "", "check task queue(%s) health", queueID.c_str());
    const int64_t now = NowSeconds();
    ErrorPtr executeError;
    if (!canExecuteTask(executeError)) {
        LogInfo(kAmTaskQueueQueueModule, "introspect", "", "task queue(%s) paused, skip health check", queueID.c_str());
        return;
    }
    AMTaskPtr overdue;
    int64_t overdueElapsed = 0;
    for (const auto& task : taskList) {
        if (task->startTime <= 0) continue;
        const int64_t elapsed = now - task->startTime;
        if (elapsed > kWarnAfterSeconds) {
            LogWarning(kAmTaskQueueQueueModule, "introspect", "", "%s(%s) has executed %ld seconds.", task->className(),
                       task->taskID.c_str(), static_cast<long>(elapsed));
        }
        if (elapsed > task->timeout() && task->isTimeoutEnabled() && (!overdue || elapsed > overdueElapsed)) {
            overdue = task;
            overdueElapsed = elapsed;
        }
    }
    if (!overdue) return;
    LogInfo(kAmTaskQueueQueueModule, "introspect", "", "task(%s) execute too long, make failure", overdue->taskID.c_str());
    overdue->complete(MakeError(kErrorTaskTimeout));
    // A task failed for good is finished: its work is cancelled, and its
    // report, if it ever comes, reaches nobody.
    if (!containsTask(overdue)) overdue->cancel();
}

// ---- cancel, pause, resume ----------------------------------------------

void AMTaskQueue::cancelTask(const std::string& taskId) { cancelTask(taskId, MakeError(kErrorCanceled)); }

void AMTaskQueue::cancelTask(const std::string& taskId, const ErrorPtr& error) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskQueue::cancelTaskOnThread, taskId, error);
        return;
    }
    cancelTaskOnThread(taskId, error);
}

void AMTaskQueue::cancelTaskOnThread(const std::string& taskId, const ErrorPtr& error) {
    const bool takenOver = isTakenOver(error);
    AMTaskPtr task = findTask(taskId);
    if (!task) return;
    if (task->running) {
        task->cancelWithError(error);
        task->willTerminate();
        return;
    }
    AdmissionPtr admission = admissionOf(task.get());
    task->cancelWithError(error);
    if (auto restore = task->restoreCallbacks) restore();
    forget(task);
    const std::string slot = task->slot_name();
    if (!slot.empty()) eraseSlotOf(waitingSlots, slot, task);
    if (admission) {
        if (takenOver) {
            admission->outcome.waive();
        } else {
            admission->outcome.fail(MakeError(kErrorCanceled));
        }
    }
    task->willTerminate();
}

void AMTaskQueue::cancelTasks(const std::vector<AMTaskPtr>& tasks, const ErrorPtr& error) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskQueue::cancelTasks, tasks, error);
        return;
    }
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) {
        if (*it) cancelTaskOnThread((*it)->taskID, error);
    }
}

void AMTaskQueue::cancelAllTasks() {
    cancelTasks(std::vector<AMTaskPtr>(taskList.begin(), taskList.end()), MakeError(kErrorCanceled));
}

void AMTaskQueue::pauseTask(const std::string& taskId) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskQueue::pauseTask, taskId);
        return;
    }
    if (AMTaskPtr task = findTask(taskId)) task->pause(MakeError(kErrorPaused));
}

void AMTaskQueue::resumeTask(const std::string& taskId) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskQueue::resumeTask, taskId);
        return;
    }
    AMTaskPtr task = findTask(taskId);
    if (task && task->isPaused()) {
        task->clearCancelState();
        processTasks();
    }
}

void AMTaskQueue::cancelTaskWithSlotName(const std::string& name) {
    if (auto waiting = waitingSlots.find(name); waiting != waitingSlots.end()) {
        const AMTaskPtr task = waiting->second;
        cancelTasks({task}, MakeError(kErrorCanceledByQueue));
    }
    if (auto running = runningSlots.find(name); running != runningSlots.end()) {
        const AMTaskPtr task = running->second;
        cancelTasks({task}, MakeError(kErrorCanceledByQueue));
    }
}

void AMTaskQueue::processTasksLater() {
    if (laterPassPending_.exchange(true)) return;
    if (!zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskQueue::runLaterPass)) laterPassPending_ = false;
}

void AMTaskQueue::runLaterPass() {
    laterPassPending_ = false;
    processTasks();
}

}  // namespace wan
