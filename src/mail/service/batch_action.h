// `wan::BatchAction<T>`: a scoped batch of row changes, so that a list of n
// mails or conversations costs one module call (one write job, one rebuild,
// one upload) instead of n.
//
// A list operation opens a batch (`Begin`), lets every item join it (each
// item takes `Current`, adds its row and stores its action with
// `SetAction`), then `End`s it: the first stored action runs once over all
// rows. An item acting alone finds no open batch; `Current` then makes one
// that runs as soon as its action is stored (a batch of one).
//
// `wan::OutcomeJoin` folds the answers of several calls into one: the
// caller hears once, after every branch answered, success when all
// succeeded, else the first error.
//
// Threads: the two batch slots (one per row kind) are process-wide and
// belong to "main": opening, joining and ending a batch happen there, one
// after another (checked in debug builds). The action's answers may come on
// any thread; the join is locked.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "driver/error/error.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

class OutcomeJoin final : public std::enable_shared_from_this<OutcomeJoin> {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;

    OutcomeJoin(Success success, Failure failure) : success_(std::move(success)), failure_(std::move(failure)) {}

    // One more call to wait for: the pair it must answer (once).
    std::pair<Success, Failure> Branch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++pending_;
        }
        auto self = shared_from_this();
        auto answered = std::make_shared<std::atomic<bool>>(false);
        Success success = [self, answered] {
            if (!answered->exchange(true)) self->answer(nullptr);
        };
        Failure failure = [self, answered](const ErrorPtr& error) {
            if (!answered->exchange(true)) {
                self->answer(error ? error : std::make_shared<Error>(-1, "failed", false));
            }
        };
        return {std::move(success), std::move(failure)};
    }

    // No further branch will be added; answers now when all have answered
    // (at once when there was none).
    void Seal() { answer(nullptr, true); }

private:
    void answer(const ErrorPtr& error, bool seal = false) {
        Success success;
        Failure failure;
        ErrorPtr outcome;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (error && !firstError_) firstError_ = error;
            if (seal) {
                sealed_ = true;
            } else {
                --pending_;
            }
            if (!sealed_ || pending_ > 0 || done_) return;
            done_ = true;
            outcome = firstError_;
            success = std::move(success_);
            failure = std::move(failure_);
        }
        if (outcome) {
            if (failure) failure(outcome);
        } else if (success) {
            success();
        }
    }

    std::mutex mutex_;
    Success success_;
    Failure failure_;
    ErrorPtr firstError_;
    int pending_ = 0;
    bool sealed_ = false;
    bool done_ = false;
};

template <class T>
class BatchAction final : public std::enable_shared_from_this<BatchAction<T>> {
public:
    using Rows = std::vector<std::shared_ptr<T>>;
    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;
    // Must answer exactly one of the two, once.
    using Action = std::function<void(const Rows&, Success, Failure)>;

    // Ends a batch still open (its action runs), then opens a new one.
    static std::shared_ptr<BatchAction> Begin() {
        assertOnMain();
        if (auto open = slot()) open->End();
        auto batch = std::shared_ptr<BatchAction>(new BatchAction(false));
        slot() = batch;
        return batch;
    }

    // The open batch, or a new one that runs once its action is stored.
    static std::shared_ptr<BatchAction> Current() {
        assertOnMain();
        auto& active = slot();
        if (!active) active = std::shared_ptr<BatchAction>(new BatchAction(true));
        return active;
    }

    void Add(const std::shared_ptr<T>& row) { items_.push_back(row); }

    // Keeps the first action only; a batch of one runs at once.
    void SetAction(Action action) {
        if (!action_) action_ = std::move(action);
        if (runsAtOnce_) End();
    }

    void SetSuccess(Success success) { success_ = std::move(success); }
    void SetFailure(Failure failure) { failure_ = std::move(failure); }

    // Forgets everything and empties the slot, then runs the action once
    // over the rows (when there are rows and an action). Cleared first, not
    // after the action: an item operation started from a callback the
    // action answers at once (an outbox delete answers synchronously) would
    // otherwise join this batch and run its action a second time.
    void End() {
        auto keep = this->shared_from_this();
        Rows items = std::move(items_);
        Action action = std::move(action_);
        Success success = std::move(success_);
        Failure failure = std::move(failure_);
        items_.clear();
        action_ = nullptr;
        success_ = nullptr;
        failure_ = nullptr;
        slot().reset();
        if (!items.empty() && action) action(items, std::move(success), std::move(failure));
    }

    const Rows& items() const { return items_; }
    bool runsAtOnce() const { return runsAtOnce_; }

    // The open batch of the row kind, or null (for tests and checks).
    static std::shared_ptr<BatchAction> Active() { return slot(); }

private:
    explicit BatchAction(bool runsAtOnce) : runsAtOnce_(runsAtOnce) {}

    static void assertOnMain() { ZORVEL_DCHECK(onMainThread(), "mail batches belong to \"main\""); }

    static std::shared_ptr<BatchAction>& slot() {
        static std::shared_ptr<BatchAction> _active_batch;
        return _active_batch;
    }

    Rows items_;
    Action action_;
    Success success_;
    Failure failure_;
    const bool runsAtOnce_;
};

}  // namespace wan
