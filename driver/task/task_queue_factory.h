// Makes the task queue for a queue id the task centre does not know yet. The
// type is the `queueType` of the task that caused the creation: 0 plain, 1
// RPC, 3 business tasks. A factory must return a queue, made as a shared
// pointer of its concrete class.
#pragma once

#include <memory>
#include <string>

namespace wan {

class AMTaskQueue;

class ITaskQueueFactory {
public:
    virtual ~ITaskQueueFactory() = default;
    virtual std::shared_ptr<AMTaskQueue> createTaskQueue(int queueType, const std::string& queueId) = 0;
};

// Makes a plain queue on "main" for every type; the SDK installs its own
// factory at start-up.
class DefaultTaskQueueFactory : public ITaskQueueFactory {
public:
    std::shared_ptr<AMTaskQueue> createTaskQueue(int queueType, const std::string& queueId) override;
};

}  // namespace wan
