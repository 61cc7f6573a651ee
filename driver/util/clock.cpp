#include "driver/util/clock.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "ZorvelSDK-Depends/common/util/date_clock.h"

namespace wan {

namespace {

std::mutex& sourceMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<std::function<int64_t()>>& sourceSlot() {
    static auto* slot = new std::shared_ptr<std::function<int64_t()>>();
    return *slot;
}

// Whether a source replaces the system clock. Read without the lock, so
// that the common case (no source: the program, benchmarks) costs one
// atomic load instead of a lock and a reference count for every task
// started and request signed.
// Constant-initialised, so that it is valid before any static constructor.
constinit std::atomic<bool> sourceSet{false};

}  // namespace

int64_t NowMillis() {
    if (!sourceSet.load(std::memory_order_acquire)) return zorvel::date::milliseconds_interval_since_1970();
    std::shared_ptr<std::function<int64_t()>> source;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        source = sourceSlot();
    }
    return source ? (*source)() : zorvel::date::milliseconds_interval_since_1970();
}

int64_t NowSeconds() { return NowMillis() / 1000; }

void SetNowMillisSource(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    sourceSlot() = source ? std::make_shared<std::function<int64_t()>>(std::move(source)) : nullptr;
    sourceSet.store(sourceSlot() != nullptr, std::memory_order_release);
}

void SetNowSecondsSource(std::function<int64_t()> source) {
    if (!source) {
        SetNowMillisSource(nullptr);
        return;
    }
    SetNowMillisSource([source = std::move(source)] { return source() * 1000; });
}

}  // namespace wan
