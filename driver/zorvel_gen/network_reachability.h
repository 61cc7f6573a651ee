// Whether the network can be reached, and who wants to hear when that
// changes. One service per process, injected into the platform holder as
// `network_reachability` before start-up.
//
// Threads: observers are told on the platform thread "main", one after the
// other, in the order they were added. `isReachable` and
// `currentRadioAccessTechnology` may be called from any thread;
// `addObserver`, `removeObserver` and `startMonitoring` are called on "main".
#pragma once

#include <cstdint>
#include <memory>

#include "driver/platform/platform_imp_holder.h"

namespace zorvel_gen {

enum class NetworkStatus : int32_t {
    kUnknown = 0,
    kNotReachable = 1,
    kReachableViaWWAN = 2,   // a cellular link
    kReachableViaWiFi = 3,   // Wi-Fi or Ethernet
};

class NetworkReachableObserver {
public:
    virtual ~NetworkReachableObserver() = default;
    virtual void onNetworkStatusChanged(NetworkStatus status) = 0;
};

class NetworkReachability {
public:
    virtual ~NetworkReachability() = default;

    // True until the first status report after `startMonitoring`; then
    // whether the last report was reachable over any link.
    virtual bool isReachable() = 0;
    // 12 while reachable, else 0; the link type is not told apart.
    virtual int32_t currentRadioAccessTechnology() = 0;
    // Starts watching; the first report follows soon after.
    virtual void startMonitoring() = 0;
    // Appends `observer` (null is ignored); one added twice is told twice.
    virtual void addObserver(const std::shared_ptr<NetworkReachableObserver>& observer) = 0;
    // Removes every occurrence of `observer` (null is ignored).
    virtual void removeObserver(const std::shared_ptr<NetworkReachableObserver>& observer) = 0;
};

// Where the core finds the reachability service.
class NetworkTools {
public:
    // Stores `reachability` in the platform holder, replacing an earlier one.
    static void injectNetworkMsg(const std::shared_ptr<NetworkReachability>& reachability) {
        wan::PlatformImpHolder::sharedInstance()->network_reachability = reachability;
    }
    // The stored service, or null.
    static std::shared_ptr<NetworkReachability> networkReachability() {
        return wan::PlatformImpHolder::sharedInstance()->network_reachability;
    }
};

}  // namespace zorvel_gen
