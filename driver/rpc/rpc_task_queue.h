// The task queue of RPC tasks (queue types 1 and 3). Beside the plain
// queue's work it follows network reachability: while the network is down
// network tasks (odd queue types) wait and tasks that end on network loss
// are ended with 4. And when the service rejects a request's timestamp (24
// with "timestamp_is_error") it keeps the task, asks the service for its
// time through the "root" client, spreads it to every client and runs the
// task again; while that synchronisation is in flight no network task
// starts. At most three synchronisations start within a 3-second window;
// a fourth time error in the window fails its task.
//
// Threads: everything runs on the queue's thread ("main"); reachability
// reports from elsewhere are posted there. The reachability service holds
// the queue only weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/task/am_task_queue.h"
#include "driver/zorvel_gen/network_reachability.h"

namespace wan {

class RPCTaskQueue : public AMTaskQueue, public zorvel_gen::NetworkReachableObserver {
public:
    static constexpr int64_t kTimeSyncWindowMillis = 3000;
    static constexpr int32_t kTimeSyncsPerWindow = 3;

    // Without a reachability service the injected one is used.
    explicit RPCTaskQueue(const std::string& queueID,
                          std::shared_ptr<zorvel_gen::NetworkReachability> reachability = nullptr);
    ~RPCTaskQueue() override;

    // Called once right after construction (the queue must be owned by a
    // shared pointer): registers with the reachability service, reads the
    // current state and starts the monitoring.
    void Setup();

    bool onTaskFailedWithError(const AMTaskPtr& task, const ErrorPtr& error, KVTaskRetryType retryType) override;
    bool canStartTask(const AMTaskPtr& task, ErrorPtr& error) override;
    bool canExecuteTask(ErrorPtr& error) override;
    bool isTaskCanceled(const AMTaskPtr& task, ErrorPtr& error) override;
    void checkStatus(const ErrorPtr& error) override;

    // A reachability report (0 unknown, 1 not reachable, 2 cellular, 3
    // Wi-Fi); handled on the queue's thread.
    void onNetworkStatusChanged(zorvel_gen::NetworkStatus status) override;
    void syncTimestampWithServer();

    bool isReachable() const { return reachable; }
    bool isSyncingTime() const { return syncingTime; }

    bool reachable = true;
    std::shared_ptr<zorvel_gen::NetworkReachability> reachability;
    // Monotonic milliseconds of the last synchronisation (long ago at first).
    int64_t lastTimeSync = INT64_MIN / 2;
    int32_t timeSyncCount = 0;
    bool syncingTime = false;

private:
    class ReachabilityObserver;

    void handleNetworkStatus(zorvel_gen::NetworkStatus status);
    void endTimeSync();

    std::shared_ptr<ReachabilityObserver> observer_;
};

}  // namespace wan
