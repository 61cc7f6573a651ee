#include "driver/task/action_group.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace wan {

bool AsyncAction::Done() {
    if (!group) return false;
    if (done.exchange(1) != 0) return false;
    return group->ActionDone(this);
}

ActionGroup* ActionGroup::Create() { return new ActionGroup(); }

ActionGroup::~ActionGroup() {
    for (AsyncAction* action : actions) delete action;
}

void ActionGroup::AddAsyncAction(const std::function<void(AsyncAction*)>& start) {
    if (!start) return;
    auto* action = new AsyncAction(this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        actions.push_back(action);
    }
    zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->DispatchAsync([start, action] { start(action); });
}

void ActionGroup::SetCompletion(std::function<void()> c) {
    std::lock_guard<std::mutex> lock(mutex_);
    completion = std::move(c);
}

bool ActionGroup::ActionDone(AsyncAction* action) {
    std::function<void()> finish;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishedActions.push_back(action);
        if (finishedActions.size() < actions.size()) return false;
        finish = std::move(completion);
        completion = nullptr;
    }
    // The last report: nobody else touches the group any more.
    if (finish) finish();
    delete this;
    return true;
}

}  // namespace wan
