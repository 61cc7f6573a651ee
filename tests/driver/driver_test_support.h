// Small worlds for the tests of the task engine and runtime: a hand-moved
// clock shared by the main loop's timers and the engine, draining "main",
// and a task whose behaviour a test scripts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/task/am_x_task.h"
#include "driver/util/clock.h"
#include "platform/linux/main_loop.h"

namespace quenrak::test {

inline constexpr int64_t kClockBase = 1'700'000'000;

// While it lives, the main loop's timers and wan::NowSeconds() both follow
// one manual clock, moved by MainLoop::runFor.
class ManualTime {
public:
    ManualTime() : clock_(std::make_shared<zorvel::platform::ManualClock>()) {
        zorvel::platform::MainLoop::instance()->setTimeSource(clock_);
        auto clock = clock_;
        wan::SetNowSecondsSource([clock] {
            return kClockBase +
                   std::chrono::duration_cast<std::chrono::seconds>(clock->now().time_since_epoch()).count();
        });
    }
    ~ManualTime() {
        wan::SetNowSecondsSource(nullptr);
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
    }
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;

    void runFor(std::chrono::seconds seconds) { zorvel::platform::MainLoop::instance()->runFor(seconds); }
    int64_t seconds() const { return wan::NowSeconds() - kClockBase; }

private:
    std::shared_ptr<zorvel::platform::ManualClock> clock_;
};

inline void drainMain() { zorvel::platform::MainLoop::instance()->runUntilIdle(); }

// What the owner of a task heard.
struct OwnerLog {
    int successes = 0;
    int failures = 0;
    std::vector<int64_t> failureCodes;
    int total() const { return successes + failures; }
};

// A task that records its starts and reports only when the test says so.
class ScriptedTask : public wan::AMXTask {
public:
    explicit ScriptedTask(std::string name = "ScriptedTask") : name_(std::move(name)) {
        processFunction = [this] {
            ++starts;
            if (onStart) onStart(*this);
        };
    }

    const char* className() override { return name_.c_str(); }
    wan::KVTaskRetryType retryType(const wan::ErrorPtr& error) override {
        return retryDecision ? retryDecision(error) : wan::KVTaskRetryTypeNone;
    }
    std::string slot_name() override { return slot; }
    std::vector<std::string> followSlotNames() override { return follows; }
    std::vector<std::string> cancelSlotNames() override { return cancels; }
    bool finishesAfterCancelling() override { return finishAfterCancelling; }
    bool absorbTask(const wan::AMTaskPtr& other) override { return absorbs && absorbs(other); }
    void mergeWithAnotherSelf(const wan::AMTaskPtr& other) override { merged.push_back(other); }
    void willTerminate() override { ++terminations; }

    void succeed() { complete(nullptr); }
    void fail(int32_t code) { complete(wan::MakeError(code)); }

    // Wires the owner's callbacks to a log.
    void ownedBy(const std::shared_ptr<OwnerLog>& log) {
        successCallback = [log] { ++log->successes; };
        failureCallback = [log](const wan::ErrorPtr& error) {
            ++log->failures;
            log->failureCodes.push_back(error ? error->error_code() : -1);
        };
    }

    std::function<void(ScriptedTask&)> onStart;
    std::function<wan::KVTaskRetryType(const wan::ErrorPtr&)> retryDecision;
    std::function<bool(const wan::AMTaskPtr&)> absorbs;
    std::string slot;
    std::vector<std::string> follows;
    std::vector<std::string> cancels;
    bool finishAfterCancelling = false;
    std::vector<wan::AMTaskPtr> merged;
    int starts = 0;
    int terminations = 0;

private:
    std::string name_;
};

}  // namespace quenrak::test
