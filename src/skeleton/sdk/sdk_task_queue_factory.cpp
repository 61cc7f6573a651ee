#include "src/skeleton/sdk/sdk_task_queue_factory.h"

#include <mutex>
#include <utility>

#include "driver/rpc/rpc_task_queue.h"
#include "driver/task/am_task_queue.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/account/token/auth_rpc_task_queue.h"

namespace wan {

namespace {

std::mutex& makerMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

SDKTaskQueueFactory::AuthQueueMaker& makerSlot() {
    static auto* maker = new SDKTaskQueueFactory::AuthQueueMaker();
    return *maker;
}

}  // namespace

void SDKTaskQueueFactory::SetAuthQueueMaker(AuthQueueMaker maker) {
    std::lock_guard<std::mutex> lock(makerMutex());
    makerSlot() = std::move(maker);
}

SDKTaskQueueFactory::SDKTaskQueueFactory(std::shared_ptr<AccountRepository> repository)
    : repository_(std::move(repository)) {}

std::shared_ptr<AMTaskQueue> SDKTaskQueueFactory::createTaskQueue(int queueType, const std::string& queueId) {
    if (queueType == 1 || queueType == 3) {
        std::shared_ptr<RPCTaskQueue> queue;
        if (queueType == 3) {
            AuthQueueMaker maker;
            {
                std::lock_guard<std::mutex> lock(makerMutex());
                maker = makerSlot();
            }
            queue = maker ? maker(queueId, repository_) : std::make_shared<AuthRPCTaskQueue>(queueId, repository_);
        }
        if (!queue) queue = std::make_shared<RPCTaskQueue>(queueId);
        queue->Setup();
        return queue;
    }
    return std::make_shared<AMTaskQueue>(queueId, nullptr);
}

}  // namespace wan
