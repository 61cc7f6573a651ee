// The owner's side of one queued task: its success and failure
// continuations, of which exactly one runs, once.
//
// The queue routes every way a task can leave it through one TaskOutcome, so
// "exactly once" is a property of this type rather than of scattered flags:
// after the first succeed, fail or waive, the others do nothing.
#pragma once

#include <atomic>
#include <functional>

#include "driver/error/error.h"

namespace wan {

class TaskOutcome {
public:
    TaskOutcome(std::function<void()> success, std::function<void(const ErrorPtr&)> failure)
        : success_(std::move(success)), failure_(std::move(failure)) {}

    TaskOutcome(const TaskOutcome&) = delete;
    TaskOutcome& operator=(const TaskOutcome&) = delete;

    // Each returns whether this call settled the outcome.
    bool succeed() {
        if (settled_.exchange(true)) return false;
        if (success_) success_();
        return true;
    }
    bool fail(const ErrorPtr& error) {
        if (settled_.exchange(true)) return false;
        if (failure_) failure_(error);
        return true;
    }
    // For a task whose work another task took over: its owner is not told.
    bool waive() { return !settled_.exchange(true); }

    bool settled() const { return settled_.load(); }

    const std::function<void()>& success() const { return success_; }
    const std::function<void(const ErrorPtr&)>& failure() const { return failure_; }

private:
    const std::function<void()> success_;
    const std::function<void(const ErrorPtr&)> failure_;
    std::atomic<bool> settled_{false};
};

}  // namespace wan
