// The one place through which the core queues its work.
//
// The centre keeps the task queues by id and makes a queue, through an
// exchangeable factory, the first time a task is sent to an id it does not
// know. `stop` (at logout) cancels everything and reports once every queue has
// drained; until `reset`, tasks handed to the centre never run and each fails
// once as cancelled (213), later on the centre's thread.
//
// Threads: the centre works on `thread` ("main" unless given). `addTask`,
// `addTasks`, `stop`, `pauseTask`, `resumeTask` and `cancelTask` move
// themselves there; `queueWithID`, `reset` and the setters must be called
// there. The centre must be owned by a shared pointer: what it hands to its
// queues holds it weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "driver/task/am_base_task.h"
#include "driver/task/task_queue_factory.h"

namespace wan {

class AMTaskQueue;

extern const char* const kNormalQueueID;        // "normal_queue_id"
extern const char* const kStreamQueueID;        // "stream_queue_id"
extern const char* const kLongTimeTaskQueueID;  // "long_time_task_queue_id"

class AMTaskCenter : public std::enable_shared_from_this<AMTaskCenter> {
public:
    using ProgressObserver = std::function<void(const std::string& queueId, const AMTaskPtr& task, uint64_t current,
                                                uint64_t total, const std::string& info)>;

    // A null thread means the platform thread "main".
    explicit AMTaskCenter(const std::shared_ptr<zorvel_gen::PlatformThread>& thread);

    // Between a stop and the next reset a task is not queued: its owner
    // hears 213 soon after, on the centre's thread.
    void addTask(const AMTaskPtr& task, const std::string& queueId);
    // One queue for all, made with the first task's type.
    void addTasks(const std::vector<AMTaskPtr>& tasks, const std::string& queueId);
    // The queue of the id; made when missing and `create` is set, else null.
    std::shared_ptr<AMTaskQueue> queueWithID(const std::string& queueId, int queueType, bool create);
    // Cancels every task (213) and calls `completion` once every queue has
    // drained, possibly before returning. A queue that starts nothing (an
    // RPC queue while the network is down) counts as drained at once; its
    // running tasks still report to their owners later. A stop while one is
    // draining runs its completion after the first one's; a stop after a
    // finished drain runs it at once.
    void stop(std::function<void()> completion);
    void reset();
    void pauseTask(const std::string& taskId, int queueType, const std::string& queueId);
    void resumeTask(const std::string& taskId, int queueType, const std::string& queueId);
    void cancelTask(const std::string& taskId, int queueType, const std::string& queueId);
    void setTaskQueueFactory(const std::shared_ptr<ITaskQueueFactory>& factory);
    void setTaskProgressObserver(ProgressObserver observer);

    std::unordered_map<std::string, std::shared_ptr<AMTaskQueue>> queues;
    ProgressObserver taskProgressObserver;
    std::function<void()> stopCompletion;
    std::shared_ptr<ITaskQueueFactory> factory;
    const std::shared_ptr<zorvel_gen::PlatformThread> thread;
    bool stopped = false;
    int32_t pendingStopCount = 0;

private:
    bool onThread() const;
    void addTaskOnThread(const AMTaskPtr& task, const std::string& queueId);
    void addTasksOnThread(const std::vector<AMTaskPtr>& tasks, const std::string& queueId);
    // Fails a task handed to a stopped centre with a cancel.
    void refuse(const AMTaskPtr& task);
    void stopOnThread(const std::function<void()>& completion);
    void queueCall(const std::string& taskId, int queueType, const std::string& queueId, int which);
    void markerDone(uint64_t generation, const AMTaskQueue* queue);

    // Queues the centre let go of at a stop, kept alive until their stop
    // marker has run and every task still running then has reported: a queue
    // nobody else holds would otherwise vanish before its marker (and the
    // stop would never complete) or before its running tasks' owners heard.
    std::vector<std::shared_ptr<AMTaskQueue>> drainingQueues_;
    // Tells the markers of an earlier stop (before a reset) from the current.
    uint64_t stopGeneration_ = 0;
};

}  // namespace wan
