// The task queue factory the SDK installs in its task centre: RPC task
// queues for type 1, the accounts kit's token-refreshing queue for type 3,
// plain queues on "main" for every other type.
//
// Type 3 gets the accounts kit's token-refreshing queue (AuthRPCTaskQueue)
// with the factory's repository; a test may install another maker with
// `SetAuthQueueMaker` (null restores the accounts kit's).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "driver/task/task_queue_factory.h"

namespace wan {

class AccountRepository;
class RPCTaskQueue;

class SDKTaskQueueFactory final : public ITaskQueueFactory {
public:
    using AuthQueueMaker =
        std::function<std::shared_ptr<RPCTaskQueue>(const std::string& queueId, const std::shared_ptr<AccountRepository>&)>;

    static void SetAuthQueueMaker(AuthQueueMaker maker);

    explicit SDKTaskQueueFactory(std::shared_ptr<AccountRepository> repository);

    std::shared_ptr<AMTaskQueue> createTaskQueue(int queueType, const std::string& queueId) override;

private:
    const std::shared_ptr<AccountRepository> repository_;
};

}  // namespace wan
