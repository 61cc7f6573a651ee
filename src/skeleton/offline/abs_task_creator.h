// Rebuilds the executor of a stored offline task from its class name. Each
// kit keeps one long-lived creator per task class and registers it (its
// install call); the registry does not own creators. The first creator of a
// name wins. Registration and lookup may happen on any thread.
#pragma once

#include <memory>
#include <string>

namespace wan {

class Account;
class BizBaseTask;
class SDKContext;

class AbsTaskCreator {
public:
    virtual ~AbsTaskCreator() = default;

    // A new, not yet configured task of the creator's kind.
    virtual std::shared_ptr<BizBaseTask> CreateTask(const std::shared_ptr<SDKContext>& context,
                                                    const std::shared_ptr<Account>& account) = 0;

    static void Register(const std::string& className, AbsTaskCreator* creator);
    static AbsTaskCreator* GetCreator(const std::string& className);
};

}  // namespace wan
