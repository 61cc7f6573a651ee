// What every reachability service here shares: the observers, the last
// reported status, and telling observers on "main".
//
// `report` may be called from any thread; the status is taken and the
// observers are told on the platform thread "main" (at once when the caller
// is on it), one after the other in the order they were added.
// `isReachable` and `currentRadioAccessTechnology` may be read from any
// thread; observers are added and removed on "main".
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/zorvel_gen/network_reachability.h"

namespace zorvel::platform {

class ReachabilityBase : public zorvel_gen::NetworkReachability,
                         public std::enable_shared_from_this<ReachabilityBase> {
public:
    bool isReachable() override;
    int32_t currentRadioAccessTechnology() override;
    void addObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>& observer) override;
    void removeObserver(const std::shared_ptr<zorvel_gen::NetworkReachableObserver>& observer) override;

protected:
    // Takes `status` as the current one and tells every observer. The
    // report is dropped when the service is gone by the time it runs.
    void report(zorvel_gen::NetworkStatus status);

private:
    void deliver(zorvel_gen::NetworkStatus status);

    std::atomic<bool> status_changed_{false};
    std::atomic<int32_t> status_{static_cast<int32_t>(zorvel_gen::NetworkStatus::kUnknown)};
    std::mutex observers_mutex_;
    std::vector<std::shared_ptr<zorvel_gen::NetworkReachableObserver>> observers_;
};

}  // namespace zorvel::platform
