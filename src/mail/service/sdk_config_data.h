// The counts of the SDK configuration the mail kit reads, reached through
// `zorvel::Singleton<SDKConfigData>::sharedInstance()`: the limit of mails per
// update upload (first count, 50) and the window of a load-more sync (second
// count, 200). The application shell may change them at start-up.
//
// Threads: any; the counts are atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace wan {

class SDKConfigData {
public:
    int32_t firstCount() const { return firstCount_.load(); }
    int32_t secondCount() const { return secondCount_.load(); }
    void setFirstCount(int32_t value) { firstCount_.store(value); }
    void setSecondCount(int32_t value) { secondCount_.store(value); }

private:
    std::atomic<int32_t> firstCount_{50};
    std::atomic<int32_t> secondCount_{200};
};

}  // namespace wan
