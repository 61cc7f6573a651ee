/*
 * Reads milliseconds through a replaceable source held in one process-wide slot, falling back to
 * steady_clock while the slot is empty. A mutex guards the slot, and readers copy the shared_ptr
 * under it and call the function after releasing it.
 */
#include "ZorvelSDK-Depends/common/util/monotonic_clock.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace zorvel {

namespace {

struct MonotonicSource {
    std::mutex mutex;
    std::shared_ptr<std::function<int64_t()>> source;
};

MonotonicSource& monotonicSource() {
    static auto* slot = new MonotonicSource();
    return *slot;
}

}  // namespace

int64_t MonotonicMillis() {
    std::shared_ptr<std::function<int64_t()>> source;
    {
        std::lock_guard<std::mutex> lock(monotonicSource().mutex);
        source = monotonicSource().source;
    }
    // Running outside the lock lets a source call these functions itself without deadlock, and the
    // copied shared_ptr keeps it alive if another thread replaces it meanwhile.
    if (source) return (*source)();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetMonotonicMillisSource(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> lock(monotonicSource().mutex);
    monotonicSource().source = source ? std::make_shared<std::function<int64_t()>>(std::move(source)) : nullptr;
}

std::function<int64_t()> MonotonicMillisSource() {
    std::lock_guard<std::mutex> lock(monotonicSource().mutex);
    return monotonicSource().source ? *monotonicSource().source : std::function<int64_t()>();
}

}  // namespace zorvel
