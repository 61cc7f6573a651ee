// A progress callback that keeps every report it is given, for tests that
// check how a transfer's progress rose. Reports may arrive on any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"

namespace quenrak::test {

class RecordingProgress final : public zorvel_gen::ProgressCallback {
public:
    void call(int64_t current, int64_t total) override {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.emplace_back(current, total);
    }
    // (current, total) of every report, in the order they came.
    std::vector<std::pair<int64_t, int64_t>> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int64_t, int64_t>> reports_;
};

}  // namespace quenrak::test
