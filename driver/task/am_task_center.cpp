#include "driver/task/am_task_center.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/am_task_queue.h"
#include "driver/task/am_x_task.h"
#include "ZorvelSDK-Depends/common/thread/thread_dispatch.h"

namespace wan {

const char* const kNormalQueueID = "normal_queue_id";
const char* const kStreamQueueID = "stream_queue_id";
const char* const kLongTimeTaskQueueID = "long_time_task_queue_id";

namespace {

enum QueueCall { kPause, kResume, kCancel };

// Marks where a stopping queue has drained. It succeeds as soon as its
// queue starts it; a queue that starts nothing at all (an RPC queue while
// the network is down) ends it at once instead, as it waits for nothing,
// and that end counts just the same. Its class name stays the simple
// task's ("AMXTask"), so the queue's lines name it as that task.
class StopMarker final : public AMSimpleAsyncTask {
public:
    bool waiting(const ErrorPtr&) override { return false; }
};

}  // namespace

AMTaskCenter::AMTaskCenter(const std::shared_ptr<zorvel_gen::PlatformThread>& t)
    : factory(std::make_shared<DefaultTaskQueueFactory>()),
      thread(t ? t : zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread) {}

bool AMTaskCenter::onThread() const { return thread && thread->IsCurrentThread(); }

void AMTaskCenter::addTask(const AMTaskPtr& task, const std::string& queueId) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskCenter::addTaskOnThread, task, queueId);
        return;
    }
    addTaskOnThread(task, queueId);
}

void AMTaskCenter::addTaskOnThread(const AMTaskPtr& task, const std::string& queueId) {
    if (!task) return;
    if (stopped) {
        refuse(task);
        return;
    }
    queueWithID(queueId, task->queueType(), true)->addTask(task);
}

void AMTaskCenter::addTasks(const std::vector<AMTaskPtr>& tasks, const std::string& queueId) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskCenter::addTasksOnThread, tasks, queueId);
        return;
    }
    addTasksOnThread(tasks, queueId);
}

void AMTaskCenter::addTasksOnThread(const std::vector<AMTaskPtr>& tasks, const std::string& queueId) {
    if (stopped) {
        for (const auto& task : tasks) {
            if (task) refuse(task);
        }
        return;
    }
    const int type = !tasks.empty() && tasks.front() ? tasks.front()->queueType() : 0;
    auto queue = queueWithID(queueId, type, true);
    for (const auto& task : tasks) {
        if (task) queue->addTask(task);
    }
}

void AMTaskCenter::refuse(const AMTaskPtr& task) {
    // The program lives on after a sign-out (the login window comes back in
    // the same process), so whoever queued work in between must still hear
    // back: it fails as a cancel, later on the centre's thread, so that a
    // caller holding its own lock around addTask is not re-entered.
    auto fail = [task] {
        auto error = MakeError(kErrorCanceled);
        task->cancelWithError(error);
        task->willTerminate();
        task->complete(error);
    };
    if (thread) {
        thread->DispatchAsync(fail);
    } else {
        fail();
    }
}

std::shared_ptr<AMTaskQueue> AMTaskCenter::queueWithID(const std::string& queueId, int queueType, bool create) {
    if (auto it = queues.find(queueId); it != queues.end()) return it->second;
    if (!create) return nullptr;
    auto queue = factory->createTaskQueue(queueType, queueId);
    std::weak_ptr<AMTaskCenter> weak = weak_from_this();
    queue->taskProgressObserver = [weak, queueId](const AMTaskPtr& task, uint64_t current, uint64_t total,
                                                  const std::string& info) {
        auto centre = weak.lock();
        if (centre && centre->taskProgressObserver) centre->taskProgressObserver(queueId, task, current, total, info);
    };
    queues[queueId] = queue;
    return queue;
}

void AMTaskCenter::stop(std::function<void()> completion) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskCenter::stopOnThread, std::move(completion));
        return;
    }
    stopOnThread(completion);
}

void AMTaskCenter::stopOnThread(const std::function<void()>& completion) {
    if (stopped) {
        // A drain that has already finished has nothing left to wait for.
        if (pendingStopCount <= 0) {
            if (completion) completion();
            return;
        }
        if (!stopCompletion) {
            stopCompletion = completion;
        } else if (completion) {
            stopCompletion = [first = std::move(stopCompletion), then = completion] {
                first();
                then();
            };
        }
        return;
    }

    stopped = true;
    stopCompletion = completion;
    pendingStopCount = static_cast<int32_t>(queues.size());
    if (queues.empty()) {
        auto done = std::move(stopCompletion);
        stopCompletion = nullptr;
        if (done) done();
        return;
    }

    const uint64_t generation = ++stopGeneration_;
    std::weak_ptr<AMTaskCenter> weak = weak_from_this();
    // The queues are taken out of the map before any marker can run, so
    // that a marker that succeeds at once sees a consistent count.
    auto stopping = std::move(queues);
    queues.clear();
    for (auto& [id, queue] : stopping) drainingQueues_.push_back(queue);
    for (auto& [id, queue] : stopping) {
        queue->cancelAllTasks();
        auto marker = std::make_shared<StopMarker>();
        const AMTaskQueue* raw = queue.get();
        marker->successCallback = [weak, generation, raw] {
            if (auto centre = weak.lock()) centre->markerDone(generation, raw);
        };
        marker->failureCallback = [weak, generation, raw](const ErrorPtr&) {
            if (auto centre = weak.lock()) centre->markerDone(generation, raw);
        };
        queue->addTask(marker);
    }
}

void AMTaskCenter::markerDone(uint64_t generation, const AMTaskQueue* queue) {
    auto it = std::find_if(drainingQueues_.begin(), drainingQueues_.end(),
                           [queue](const auto& q) { return q.get() == queue; });
    if (it != drainingQueues_.end()) {
        // Tasks that were running when the stop came still report (their
        // owners hear the cancel); the queue is let go once they all have.
        std::weak_ptr<AMTaskCenter> weak = weak_from_this();
        (*it)->notifyWhenIdle([weak, queue] {
            auto centre = weak.lock();
            if (!centre) return;
            centre->thread->DispatchAsync([weak, queue] {
                auto owner = weak.lock();
                if (!owner) return;
                auto& draining = owner->drainingQueues_;
                draining.erase(std::remove_if(draining.begin(), draining.end(),
                                              [queue](const auto& q) { return q.get() == queue; }),
                               draining.end());
            });
        });
    }
    if (generation != stopGeneration_ || !stopped) return;
    if (--pendingStopCount == 0) {
        auto done = std::move(stopCompletion);
        stopCompletion = nullptr;
        if (done) done();
    }
}

void AMTaskCenter::reset() {
    stopped = false;
    pendingStopCount = 0;
    ++stopGeneration_;
}

void AMTaskCenter::pauseTask(const std::string& taskId, int queueType, const std::string& queueId) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskCenter::queueCall, taskId, queueType, queueId,
                                              static_cast<int>(kPause));
        return;
    }
    queueCall(taskId, queueType, queueId, kPause);
}

void AMTaskCenter::resumeTask(const std::string& taskId, int queueType, const std::string& queueId) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskCenter::queueCall, taskId, queueType, queueId,
                                              static_cast<int>(kResume));
        return;
    }
    queueCall(taskId, queueType, queueId, kResume);
}

void AMTaskCenter::cancelTask(const std::string& taskId, int queueType, const std::string& queueId) {
    if (!onThread()) {
        zorvel::ThreadDispatchSafeAsyncInvoke(this, thread, &AMTaskCenter::queueCall, taskId, queueType, queueId,
                                              static_cast<int>(kCancel));
        return;
    }
    queueCall(taskId, queueType, queueId, kCancel);
}

void AMTaskCenter::queueCall(const std::string& taskId, int queueType, const std::string& queueId, int which) {
    auto queue = queueWithID(queueId, queueType, true);
    switch (which) {
        case kPause: queue->pauseTask(taskId); break;
        case kResume: queue->resumeTask(taskId); break;
        default: queue->cancelTask(taskId); break;
    }
}

void AMTaskCenter::setTaskQueueFactory(const std::shared_ptr<ITaskQueueFactory>& f) {
    if (f) factory = f;
}

void AMTaskCenter::setTaskProgressObserver(ProgressObserver observer) { taskProgressObserver = std::move(observer); }

}  // namespace wan
