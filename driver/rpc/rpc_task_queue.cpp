#include "driver/rpc/rpc_task_queue.h"

#include <vector>

#include "ZorvelSDK-Depends/common/util/monotonic_clock.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_base_task.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/system_requests.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kQueueModule = "RPCTaskQueue";
constexpr int32_t kRpcTaskQueueClockSyncInProgress = 21;
constexpr int32_t kRpcTaskQueueNetworkLost = 4;
constexpr int32_t kTimestampRejected = 24;
constexpr const char* kTimestampIsError = "timestamp_is_error";

// Tasks of odd queue types (RPC tasks 1, business tasks 3) need the network.
bool isNetworkTask(const AMTaskPtr& task) { return task && task->queueType() % 2 != 0; }

int64_t rpcTaskQueueCodeOf(const ErrorPtr& error) { return error ? error->error_code() : 0; }

bool isTimeError(const ErrorPtr& error) {
    return rpcTaskQueueCodeOf(error) == kTimestampRejected && error->error_msg().find(kTimestampIsError) != std::string::npos;
}

}  // namespace

// The reachability service keeps its observers; this one holds the queue
// weakly, so that a queue nobody else holds can go.
class RPCTaskQueue::ReachabilityObserver final : public zorvel_gen::NetworkReachableObserver {
public:
    explicit ReachabilityObserver(std::weak_ptr<RPCTaskQueue> queue) : queue_(std::move(queue)) {}

    void onNetworkStatusChanged(zorvel_gen::NetworkStatus status) override {
        if (auto queue = queue_.lock()) queue->onNetworkStatusChanged(status);
    }

private:
    std::weak_ptr<RPCTaskQueue> queue_;
};

RPCTaskQueue::RPCTaskQueue(const std::string& queueID, std::shared_ptr<zorvel_gen::NetworkReachability> service)
    : AMTaskQueue(queueID, nullptr),
      reachability(service ? std::move(service) : PlatformImpHolder::sharedInstance()->network_reachability) {}

RPCTaskQueue::~RPCTaskQueue() {
    if (!reachability || !observer_) return;
    // Observers are added and removed on "main".
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    if (!main || main->IsCurrentThread()) {
        reachability->removeObserver(observer_);
    } else {
        main->DispatchAsync([service = reachability, observer = observer_] { service->removeObserver(observer); });
    }
}

void RPCTaskQueue::Setup() {
    if (!reachability || observer_) return;
    observer_ = std::make_shared<ReachabilityObserver>(std::static_pointer_cast<RPCTaskQueue>(shared_from_this()));
    reachability->addObserver(observer_);
    reachable = reachability->isReachable();
    reachability->startMonitoring();
}

bool RPCTaskQueue::onTaskFailedWithError(const AMTaskPtr& task, const ErrorPtr& error, KVTaskRetryType retryType) {
    if (!isTimeError(error)) return AMTaskQueue::onTaskFailedWithError(task, error, retryType);
    LogInfo(kQueueModule, "onTaskFailedWithError", task->identifier(), "timestamp is error");
    // The task stays queued and runs again, signed with the corrected clock.
    if (syncingTime) return false;
    // The window is measured on the monotonic clock: the wall clock is what
    // the synchronisation corrects.
    const int64_t now = zorvel::MonotonicMillis();
    if (now - lastTimeSync > kTimeSyncWindowMillis) {
        lastTimeSync = now;
        timeSyncCount = 1;
        syncTimestampWithServer();
        return false;
    }
    if (timeSyncCount++ < kTimeSyncsPerWindow) {
        syncTimestampWithServer();
        return false;
    }
    LogWarning(kQueueModule, "onTaskFailedWithError", task->identifier(), "timestamp error too frequently");
    return AMTaskQueue::onTaskFailedWithError(task, error, retryType);
}

bool RPCTaskQueue::canStartTask(const AMTaskPtr& task, ErrorPtr& error) {
    // A task already running is past every hold: holding it would turn its
    // answer into a pause and send it again.
    if (task->running) {
        error = MakeError(0);
        return true;
    }
    // A pause its owner asked for lasts until the owner resumes the task.
    if (task->isPaused()) {
        error = MakeError(kErrorPaused);
        return false;
    }
    error = MakeError(syncingTime ? kRpcTaskQueueClockSyncInProgress : !reachable ? kRpcTaskQueueNetworkLost : 0);
    return task->isCancel() || !isNetworkTask(task) || (reachable && !syncingTime);
}

bool RPCTaskQueue::canExecuteTask(ErrorPtr& error) {
    if (!reachable) error = MakeError(kRpcTaskQueueNetworkLost);
    LogInfo(kQueueModule, "canExecuteTask", "", "is reachable = %d", reachable ? 1 : 0);
    return reachable;
}

bool RPCTaskQueue::isTaskCanceled(const AMTaskPtr& task, ErrorPtr& error) {
    if (AMTaskQueue::isTaskCanceled(task, error)) return true;
    if (!isNetworkTask(task) || reachable) return false;
    auto* rpcTask = dynamic_cast<RPCBaseTask*>(task.get());
    if (!rpcTask || !rpcTask->endOnNetworkError) return false;
    error = MakeError(kRpcTaskQueueNetworkLost);
    return true;
}

void RPCTaskQueue::checkStatus(const ErrorPtr& error) {
    const int64_t code = rpcTaskQueueCodeOf(error);
    if ((code != 4 && code != 6) || !reachable || !reachability) return;
    reachable = reachability->isReachable();
    LogInfo(kQueueModule, "checkStatus", "", "change reachable to %d", reachable ? 1 : 0);
}

void RPCTaskQueue::onNetworkStatusChanged(zorvel_gen::NetworkStatus status) {
    if (thread->IsCurrentThread()) {
        handleNetworkStatus(status);
        return;
    }
    std::weak_ptr<RPCTaskQueue> weak = std::static_pointer_cast<RPCTaskQueue>(shared_from_this());
    thread->DispatchAsync([weak, status] {
        if (auto queue = weak.lock()) queue->handleNetworkStatus(status);
    });
}

void RPCTaskQueue::handleNetworkStatus(zorvel_gen::NetworkStatus status) {
    LogInfo("App", kQueueModule, "", "queue(%s) network status changed (%d)", queueID.c_str(),
            static_cast<int>(status));
    if (status != zorvel_gen::NetworkStatus::kNotReachable) {
        reachable = true;
        processTasks();
        return;
    }
    reachable = false;
    auto keepAlive = shared_from_this();
    const std::vector<AMTaskPtr> tasks(taskList.rbegin(), taskList.rend());
    for (const auto& task : tasks) {
        if (!containsTask(task)) continue;
        ErrorPtr error;
        if (!isTaskCanceled(task, error)) continue;
        task->complete(error ? error : MakeError(kRpcTaskQueueNetworkLost));
        // A task failed for good while its request is in flight: the
        // transfer is stopped, and its late answer reaches nobody.
        if (!containsTask(task)) task->cancel();
    }
}

void RPCTaskQueue::syncTimestampWithServer() {
    syncingTime = true;
    LogInfo(kQueueModule, "syncTimestampWithServer", "", "start sync timestamp with server");
    auto factory = RPCClientFactory::sharedInstance();
    const auto config = factory->GetConfig("");
    auto request = std::make_shared<ApiTimeProofReadRequest>(config->appName(), config->appKey(), config->appVersion());

    std::weak_ptr<RPCTaskQueue> weak = std::static_pointer_cast<RPCTaskQueue>(shared_from_this());
    // Answers come on the platform's completion thread; the queue's fields
    // are touched only on its own.
    auto onQueue = [weak](std::function<void(RPCTaskQueue&)> work) {
        auto queue = weak.lock();
        if (!queue) return;
        if (queue->thread->IsCurrentThread()) {
            work(*queue);
            return;
        }
        queue->thread->DispatchAsync([weak, work] {
            if (auto strong = weak.lock()) work(*strong);
        });
    };
    request->onSuccess = [onQueue](const std::shared_ptr<ApiBaseResponse>& response) {
        auto answer = std::dynamic_pointer_cast<ApiTimeProofReadResponse>(response);
        // An answer without a time leaves the clocks as they are.
        if (answer && answer->timestamp > 0) RPCClientFactory::sharedInstance()->setServerTimestamp(answer->timestamp);
        onQueue([](RPCTaskQueue& queue) { queue.endTimeSync(); });
    };
    request->onFailure = [onQueue](const std::shared_ptr<ApiBaseResponse>&) {
        onQueue([](RPCTaskQueue& queue) { queue.endTimeSync(); });
    };
    factory->get_client(RPCClientFactory::kRootAccount)->send(request, nullptr);
}

void RPCTaskQueue::endTimeSync() {
    syncingTime = false;
    processTasks();
}

}  // namespace wan
