// The answer of one mail-module operation: the caller's success and failure
// functions, of which exactly one is called, once, on the platform thread
// "main". Whoever ends the operation (a database job's completion, an
// agent's batch, a task's callback, a precondition check) calls `Succeed`
// or `Fail`; every later call is dropped, so that an end reported twice by
// a lower layer can never reach the caller twice.
//
// `ModuleJoin` is the answer of an operation that splits into parts (a
// conversation delete that both deletes and moves, tags changed mail by
// mail): each part ends once, and the caller hears once, after the last
// part and the sealing of the join, with the first error or with success.
//
// Threads: any thread may end an answer or a part; the caller's functions
// run on "main".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "driver/error/error.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

class ModuleAnswer final : public std::enable_shared_from_this<ModuleAnswer> {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const ErrorPtr&)>;

    static std::shared_ptr<ModuleAnswer> Make(Success success, Failure failure) {
        return std::shared_ptr<ModuleAnswer>(new ModuleAnswer(std::move(success), std::move(failure)));
    }

    void Succeed() { finish(nullptr); }
    void Fail(const ErrorPtr& error) {
        finish(error ? error : std::make_shared<Error>(kFailedCode, "failed", false));
    }
    void Fail(int32_t code, const std::string& message) { Fail(std::make_shared<Error>(code, message, false)); }
    bool answered() const { return answered_.load(); }

    // Functions that end this answer, for a lower layer's callbacks.
    Success successFunction() {
        auto self = shared_from_this();
        return [self] { self->Succeed(); };
    }
    Failure failureFunction() {
        auto self = shared_from_this();
        return [self](const ErrorPtr& error) { self->Fail(error); };
    }

    // What the module answers for its own refusals.
    static constexpr int32_t kFailedCode = 300;

private:
    ModuleAnswer(Success success, Failure failure) : success_(std::move(success)), failure_(std::move(failure)) {}

    void finish(const ErrorPtr& error) {
        if (answered_.exchange(true)) return;
        Success success = std::move(success_);
        Failure failure = std::move(failure_);
        runOnMain([error, success = std::move(success), failure = std::move(failure)] {
            if (error) {
                if (failure) failure(error);
            } else if (success) {
                success();
            }
        });
    }

    std::atomic<bool> answered_{false};
    Success success_;
    Failure failure_;
};

class ModuleJoin final : public std::enable_shared_from_this<ModuleJoin> {
public:
    static std::shared_ptr<ModuleJoin> Make(std::shared_ptr<ModuleAnswer> answer) {
        return std::shared_ptr<ModuleJoin>(new ModuleJoin(std::move(answer)));
    }

    // A new part: its two functions, of which only the first call counts.
    std::pair<ModuleAnswer::Success, ModuleAnswer::Failure> Part() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++pending_;
        }
        auto part = std::make_shared<std::atomic<bool>>(false);
        auto self = shared_from_this();
        return {[self, part] {
                    if (!part->exchange(true)) self->end(nullptr);
                },
                [self, part](const ErrorPtr& error) {
                    if (!part->exchange(true)) {
                        self->end(error ? error : std::make_shared<Error>(ModuleAnswer::kFailedCode, "failed", false));
                    }
                }};
    }
    // No more parts will be added; answers now when every part has ended.
    void Seal() {
        if (!sealed_.exchange(true)) end(nullptr);
    }

private:
    explicit ModuleJoin(std::shared_ptr<ModuleAnswer> answer) : answer_(std::move(answer)) {}

    void end(const ErrorPtr& error) {
        ErrorPtr outcome;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (error && !firstError_) firstError_ = error;
            // The seal holds one count of its own, so the join cannot end
            // between two parts being added.
            if (--pending_ > 0) return;
            outcome = firstError_;
        }
        if (outcome) {
            answer_->Fail(outcome);
        } else {
            answer_->Succeed();
        }
    }

    const std::shared_ptr<ModuleAnswer> answer_;
    std::mutex mutex_;
    int64_t pending_ = 1;
    ErrorPtr firstError_;
    std::atomic<bool> sealed_{false};
};

}  // namespace wan
