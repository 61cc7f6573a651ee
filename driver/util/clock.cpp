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

int64_t NowSeconds() {
    std::shared_ptr<std::function<int64_t()>> source;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        source = sourceSlot();
    }
    return source ? (*source)() : zorvel::date::now_time_interval();
}

void SetNowSecondsSource(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    sourceSlot() = source ? std::make_shared<std::function<int64_t()>>(std::move(source)) : nullptr;
}

}  // namespace wan
