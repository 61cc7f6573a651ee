#include "driver/util/clock.h"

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

}  // namespace

int64_t NowMillis() {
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
}

void SetNowSecondsSource(std::function<int64_t()> source) {
    if (!source) {
        SetNowMillisSource(nullptr);
        return;
    }
    SetNowMillisSource([source = std::move(source)] { return source() * 1000; });
}

}  // namespace wan
