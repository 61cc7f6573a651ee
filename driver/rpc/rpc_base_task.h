// A task that sends one request through its account's RPC client, with the
// network policy of the service API: by default it ends when the network is
// lost (`endOnNetworkError`); a subclass that clears the flag waits for the
// network instead and is retried on network errors (4, 6) while its retry
// count is below 4.
//
// Subclasses build the request in `process`, give it success and failure
// functions that complete the task, and hand it to `sendRequest`.
//
// Threads: used on its queue's thread ("main"); `cancel` may be called from
// any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/i_rpc_client.h"
#include "driver/task/am_base_task.h"

namespace wan {

class RPCBaseTask : public AMBaseTask {
public:
    static constexpr int32_t kRetryLimit = 4;

    // Binds the client of `accountKey` (RPCClientFactory::get_client).
    explicit RPCBaseTask(const std::string& accountKey);

    // Stops the request in flight, then cancels the task (213).
    void cancel() override;
    const char* className() override;
    // 1: queued on an RPC task queue, and a network task there.
    int queueType() override;
    // The holds of an RPC queue (clock synchronisation 21, no network 4)
    // belong to the queue: the task stays as it is and starts once they
    // end. Any other pause is the base pause.
    void pause(const ErrorPtr& error) override;
    // False (the task ends) for a lost network (4) when endOnNetworkError
    // is set; true otherwise.
    bool waiting(const ErrorPtr& error) override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;

    // Sends `request` with the task's identifier as "fp"; without a request
    // or a client the task fails at once with -999.
    virtual void sendRequest(const std::shared_ptr<ApiBaseRequest>& request);
    // The same for a request with a binary answer, whose body goes to
    // `dataCallback` (may be null) before the request succeeds.
    void sendDataRequest(const std::shared_ptr<ApiBaseRequest>& request,
                         const std::shared_ptr<zorvel_gen::DataCallback>& dataCallback);

    // Binds the client of another account.
    void rebindClient(const std::string& accountKey);

    std::shared_ptr<ApiBaseRequest> currentRequest();

    std::shared_ptr<IRPCClient> client;
    bool endOnNetworkError = true;

private:
    std::mutex requestMutex_;
    std::shared_ptr<ApiBaseRequest> currentRequest_;
};

}  // namespace wan
