#include "ZorvelSDK-Depends/common/thread/semaphore.h"

namespace zorvel {

Semaphore::Semaphore() : count_(0) {}

void Semaphore::notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    condition_.notify_one();
}

void Semaphore::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return count_ > 0; });
    --count_;
}

}  // namespace zorvel
