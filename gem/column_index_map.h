// Where each declared column of a table sits in "SELECT * FROM table": the
// generated readers read every value through it, so they do not depend on
// the stored column order. Filled at set-up, read by every read queue.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gem {

class ColumnIndexMap {
public:
    // The stored position of declared column `i`; until the map is set, the
    // declared position itself.
    int32_t at(size_t i) const {
        const std::vector<int32_t>* positions = current_.load(std::memory_order_acquire);
        if (positions == nullptr || i >= positions->size()) return static_cast<int32_t>(i);
        return (*positions)[i];
    }

    void set(std::vector<int32_t> positions) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::vector<int32_t>* now = current_.load(std::memory_order_relaxed);
        if (now != nullptr && *now == positions) return;
        // Earlier maps stay alive: a reader on another queue may still hold
        // one. Set-up runs once per database, so they are few.
        kept_.push_back(std::make_unique<const std::vector<int32_t>>(std::move(positions)));
        current_.store(kept_.back().get(), std::memory_order_release);
    }

    std::vector<int32_t> get() const {
        const std::vector<int32_t>* positions = current_.load(std::memory_order_acquire);
        return positions ? *positions : std::vector<int32_t>();
    }

private:
    std::atomic<const std::vector<int32_t>*> current_{nullptr};
    std::mutex mutex_;
    std::vector<std::unique_ptr<const std::vector<int32_t>>> kept_;
};

}  // namespace gem
