// Runs several asynchronous actions side by side and calls one completion
// when every action has reported done.
//
// A group is made on the heap with Create and deletes itself, with all its
// actions, right after its completion ran; an AsyncAction is the handle
// through which one action reports. Each action's start function runs later
// on the platform thread "main", never inside AddAsyncAction, so an owner
// that adds its actions on "main" has added them all before any can report.
// A group to which no action is ever added has nothing to wait for: its owner
// deletes it (its completion is not run).
//
// Reports may come from any thread; they are counted under a lock.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace wan {

class ActionGroup;

class AsyncAction {
public:
    explicit AsyncAction(ActionGroup* group) : group(group) {}

    // The first call reports the action; it returns true when that finished
    // the group (the group and its actions are then gone). Later calls return
    // false and change nothing.
    bool Done();

    ActionGroup* const group;
    std::atomic<int32_t> done{0};
};

class ActionGroup {
public:
    static ActionGroup* Create();
    ~ActionGroup();

    ActionGroup(const ActionGroup&) = delete;
    ActionGroup& operator=(const ActionGroup&) = delete;

    // An empty function adds nothing.
    void AddAsyncAction(const std::function<void(AsyncAction*)>& start);
    void SetCompletion(std::function<void()> completion);
    bool ActionDone(AsyncAction* action);

    std::vector<AsyncAction*> actions;
    std::vector<AsyncAction*> finishedActions;
    std::function<void()> completion;

private:
    ActionGroup() = default;

    std::mutex mutex_;
};

}  // namespace wan
