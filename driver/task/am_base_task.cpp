#include "driver/task/am_base_task.h"

#include <algorithm>
#include <unordered_set>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "driver/util/clock.h"

namespace wan {

AMBaseTask::AMBaseTask() : taskID(zorvel::random_uuid()) {}

AMBaseTask::~AMBaseTask() = default;

void AMBaseTask::cancel() { cancelWithError(MakeError(kErrorCanceled)); }

bool AMBaseTask::isCancel() { return canceled.load(std::memory_order_acquire); }

const char* AMBaseTask::className() { return "AMBaseTask"; }

int AMBaseTask::queueType() { return 0; }

void AMBaseTask::process() {
    if (successCallback) successCallback();
}

void AMBaseTask::willTerminate() {}

void AMBaseTask::cancelWithError(const ErrorPtr& error) {
    // A cancel always carries an error, so that the queue has something to
    // report when the task's turn comes.
    ErrorPtr stored = error ? error : MakeError(kErrorCanceled);
    std::lock_guard<std::mutex> lock(errorMutex_);
    error_ = std::move(stored);
    canceled.store(true, std::memory_order_release);
}

void AMBaseTask::pause(const ErrorPtr&) { cancelWithError(MakeError(kErrorPaused)); }

bool AMBaseTask::waiting(const ErrorPtr&) { return true; }

KVTaskRetryType AMBaseTask::retryType(const ErrorPtr&) { return KVTaskRetryTypeNone; }

std::string AMBaseTask::slot_name() { return std::string(); }

void AMBaseTask::mergeWithAnotherSelf(const AMTaskPtr&) {}

void AMBaseTask::onAnotherSelfSucceeded(const AMTaskPtr&) {}

bool AMBaseTask::absorbTask(const AMTaskPtr&) { return false; }

void AMBaseTask::addSubTask(const AMTaskPtr& task) { subTaskList.push_back(task); }

std::vector<AMTaskPtr> AMBaseTask::subTasks(bool recursive) {
    if (!recursive) return subTaskList;
    // Own sub-tasks first, then each sub-task's flattened list in order; a
    // task met again is skipped. The walk is iterative so that a cycle of
    // sub-tasks cannot recurse without end.
    std::vector<AMTaskPtr> out;
    std::unordered_set<AMBaseTask*> seen;
    auto appendLevel = [&](const std::vector<AMTaskPtr>& level, std::vector<AMTaskPtr>& next) {
        for (const auto& task : level) {
            if (!task) continue;
            if (seen.insert(task.get()).second) out.push_back(task);
            next.push_back(task);
        }
    };
    // The flattened order is: list, then flatten(first), flatten(second)...
    // which is a depth-first walk where a node's children are listed as a
    // block before descending into each of them.
    struct Frame {
        std::vector<AMTaskPtr> children;
        size_t next = 0;
    };
    std::unordered_set<AMBaseTask*> expanded{this};
    std::vector<Frame> stack;
    {
        Frame root;
        appendLevel(subTaskList, root.children);
        stack.push_back(std::move(root));
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.children.size()) {
            stack.pop_back();
            continue;
        }
        AMTaskPtr child = top.children[top.next++];
        if (!expanded.insert(child.get()).second) continue;
        Frame frame;
        appendLevel(child->subTaskList, frame.children);
        stack.push_back(std::move(frame));
    }
    return out;
}

void AMBaseTask::clearSubTasks() { subTaskList.clear(); }

void AMBaseTask::removeSubTasks(const std::vector<AMTaskPtr>& tasks) {
    for (const auto& task : tasks) {
        auto it = std::find(subTaskList.begin(), subTaskList.end(), task);
        if (it != subTaskList.end()) subTaskList.erase(it);
    }
}

bool AMBaseTask::allowsStart() { return true; }

bool AMBaseTask::allowsStartAnyway() { return true; }

void AMBaseTask::onParentSucceeded(const AMTaskPtr&) {}

bool AMBaseTask::finishesAfterCancelling() { return false; }

std::vector<std::string> AMBaseTask::cancelSlotNames() { return {}; }

std::vector<std::string> AMBaseTask::followSlotNames() { return {}; }

int64_t AMBaseTask::timeout() { return timeoutSeconds; }

bool AMBaseTask::isTimeoutEnabled() { return timeoutEnabled; }

void AMBaseTask::payload_to_json(json11::Json::object&) {}

void AMBaseTask::payload_init_with_json(const json11::Json&) {}

void AMBaseTask::complete(const ErrorPtr& error) {
    if (error) {
        if (failureCallback) failureCallback(error);
    } else if (successCallback) {
        successCallback();
    }
}

const std::string& AMBaseTask::identifier() const { return identifier_.empty() ? taskID : identifier_; }

void AMBaseTask::setIdentifier(const std::string& value) {
    if (!value.empty()) identifier_ = value;
}

void AMBaseTask::markStartTime() { startTime = NowSeconds(); }

bool AMBaseTask::isPaused() { return Error::IsPaused(getError()); }

void AMBaseTask::setRestoreCallbacks(std::function<void()> restore) { restoreCallbacks = std::move(restore); }

ErrorPtr AMBaseTask::getError() {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return error_;
}

void AMBaseTask::clearCancelState() {
    std::lock_guard<std::mutex> lock(errorMutex_);
    error_.reset();
    canceled.store(false, std::memory_order_release);
}

bool AMBaseTask::clearCancelStateUnlessCanceled() {
    std::lock_guard<std::mutex> lock(errorMutex_);
    if (canceled.load(std::memory_order_acquire)) return false;
    error_.reset();
    return true;
}

bool AMBaseTask::clearCancelStateIf(const ErrorPtr& expected) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    if (error_ != expected) return false;
    error_.reset();
    canceled.store(false, std::memory_order_release);
    return true;
}

}  // namespace wan
