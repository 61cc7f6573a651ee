// A cancel list that keeps its parts alive. A plain `CancelItems` holds its
// items weakly, so a part's handle that nobody else keeps (the mail
// module's search handle, an attendee search's) would be gone before the
// user cancels, and the cancel would not reach it. Once cancelled the list
// says so for good, whatever its parts report.
//
// Threads: as `CancelItems`: filled on the starter's thread, cancelled and
// asked from any.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/queue/cancel_items.h"

namespace wan {

class HeldCancelItems final : public CancelItems {
public:
    // Adds `item` (null is ignored) and keeps it until the list goes.
    void Hold(const std::shared_ptr<zorvel_gen::ICancel>& item) {
        if (!item) return;
        Add(item);
        std::lock_guard<std::mutex> lock(mutex_);
        held_.push_back(item);
    }
    void cancel() override {
        cancelled_.store(true);
        CancelItems::cancel();
    }
    bool isCancel() override { return cancelled_.load() || CancelItems::isCancel(); }

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::vector<std::shared_ptr<zorvel_gen::ICancel>> held_;
};

}  // namespace wan
