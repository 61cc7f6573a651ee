#include "driver/task/am_task_queue.h"
#include "driver/task/task_queue_factory.h"

namespace wan {

std::shared_ptr<AMTaskQueue> DefaultTaskQueueFactory::createTaskQueue(int, const std::string& queueId) {
    return std::make_shared<AMTaskQueue>(queueId, nullptr);
}

}  // namespace wan
