#include "driver/rpc/rpc_base_task.h"

#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

// The codes an RPC task queue holds network tasks back with.
constexpr int64_t kClockSyncInProgress = 21;
constexpr int64_t kNetworkLost = 4;
constexpr int64_t kNetworkTimeout = 6;

int64_t baseTaskCodeOf(const ErrorPtr& error) { return error ? error->error_code() : 0; }

}  // namespace

RPCBaseTask::RPCBaseTask(const std::string& accountKey)
    : client(RPCClientFactory::sharedInstance()->get_client(accountKey)) {}

void RPCBaseTask::cancel() {
    if (auto request = currentRequest()) request->cancel();
    AMBaseTask::cancel();
}

const char* RPCBaseTask::className() { return "RPCBaseTask"; }

int RPCBaseTask::queueType() { return 1; }

void RPCBaseTask::pause(const ErrorPtr& error) {
    const int64_t code = baseTaskCodeOf(error);
    // Marking the task here would make it look paused, or its running
    // request's answer a pause, once the hold ends.
    if (code == kClockSyncInProgress || code == kNetworkLost) return;
    AMBaseTask::pause(error);
}

bool RPCBaseTask::waiting(const ErrorPtr& error) {
    if (endOnNetworkError && baseTaskCodeOf(error) == kNetworkLost) {
        LogInfo("RPCBaseTask", "waiting", identifier(), "task(%s) cancel on network, so ending here", className());
        return false;
    }
    return true;
}

KVTaskRetryType RPCBaseTask::retryType(const ErrorPtr& error) {
    const int64_t code = baseTaskCodeOf(error);
    if (error && (code == kNetworkLost || code == kNetworkTimeout) && !endOnNetworkError && retryCount < kRetryLimit) {
        return KVTaskRetryTypeRetry;
    }
    return AMBaseTask::retryType(error);
}

void RPCBaseTask::sendRequest(const std::shared_ptr<ApiBaseRequest>& request) { sendDataRequest(request, nullptr); }

void RPCBaseTask::sendDataRequest(const std::shared_ptr<ApiBaseRequest>& request,
                                  const std::shared_ptr<zorvel_gen::DataCallback>& dataCallback) {
    markStartTime();
    if (!request || !client) {
        complete(std::make_shared<Error>(-999, "no request or rpcclient not found", false));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        currentRequest_ = request;
    }
    request->requestId = identifier();
    client->send(request, dataCallback);
}

void RPCBaseTask::rebindClient(const std::string& accountKey) {
    client = RPCClientFactory::sharedInstance()->get_client(accountKey);
}

std::shared_ptr<ApiBaseRequest> RPCBaseTask::currentRequest() {
    std::lock_guard<std::mutex> lock(requestMutex_);
    return currentRequest_;
}

}  // namespace wan
