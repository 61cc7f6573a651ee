/*
 * Gathers weakly held cancel handles and passes one cancel, or one question, on to those still
 * alive. Both go through a snapshot that owns its items, so none can be destroyed during the call.
 */
#include "driver/queue/cancel_items.h"

#include <algorithm>

namespace wan {

void CancelItems::Add(const std::weak_ptr<zorvel_gen::ICancel>& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.size() >= pruneAt_) {
        std::erase_if(items_, [](const std::weak_ptr<zorvel_gen::ICancel>& held) { return held.expired(); });
        // With 12 entries left the next sweep comes at 24; with 5 left it stays at 16, so short
        // lists are not swept on each addition.
        pruneAt_ = std::max(kFirstPrune, items_.size() * 2);
    }
    items_.push_back(item);
}

size_t CancelItems::heldCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
}

std::vector<std::shared_ptr<zorvel_gen::ICancel>> CancelItems::liveItems() {
    std::vector<std::weak_ptr<zorvel_gen::ICancel>> copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        copy = items_;
    }
    std::vector<std::shared_ptr<zorvel_gen::ICancel>> live;
    for (const auto& weak : copy) {
        if (auto item = weak.lock()) live.push_back(std::move(item));
    }
    return live;
}

void CancelItems::cancel() {
    for (const auto& item : liveItems()) item->cancel();
}

bool CancelItems::isCancel() {
    for (const auto& item : liveItems()) {
        if (item->isCancel()) return true;
    }
    return false;
}

}  // namespace wan
