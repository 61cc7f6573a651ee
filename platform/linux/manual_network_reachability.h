// A reachability service driven by hand, for tests and for runs without a
// network watcher: `setStatus` reports a status as the platform would.
#pragma once

#include <atomic>
#include <memory>

#include "platform/linux/reachability_base.h"

namespace zorvel::platform {

class ManualNetworkReachability final : public ReachabilityBase {
public:
    static std::shared_ptr<ManualNetworkReachability> create();

    void startMonitoring() override { monitoring_.store(true); }
    bool monitoringStarted() const { return monitoring_.load(); }

    // Reports `status`, from any thread (observers are told on "main").
    void setStatus(zorvel_gen::NetworkStatus status) { report(status); }

private:
    ManualNetworkReachability() = default;

    std::atomic<bool> monitoring_{false};
};

}  // namespace zorvel::platform
