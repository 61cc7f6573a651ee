#include "driver/rpc/rpc_clock.h"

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

int64_t RpcNowMillis() {
    std::shared_ptr<std::function<int64_t()>> source;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        source = sourceSlot();
    }
    return source ? (*source)() : zorvel::date::milliseconds_interval_since_1970();
}

void SetRpcNowMillisSource(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    sourceSlot() = source ? std::make_shared<std::function<int64_t()>>(std::move(source)) : nullptr;
}

}  // namespace wan
