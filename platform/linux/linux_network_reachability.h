// Network reachability from the kernel's routing state: the network counts
// as reachable while an IPv4 or IPv6 default route leads out through an
// interface that is up. A watcher thread listens to the kernel's routing
// and link announcements (rtnetlink) and re-reads the route tables after
// each burst; where no announcements can be had it re-reads them every few
// seconds. Reports go out when the status changes, the first one right
// after `startMonitoring`.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/linux/reachability_base.h"

namespace zorvel::platform {

// How an interface reaches the network.
enum class LinkKind { kWired, kWireless, kCellular };

// The status that the route tables give: `ipv4Routes` in the layout of
// /proc/net/route, `ipv6Routes` in that of /proc/net/ipv6_route.
// `isUp(interface)` tells whether an interface is up and `kindOf` what it
// is; loopback interfaces never count. Reachable over a cellular link only
// when no other link has a default route.
zorvel_gen::NetworkStatus statusFromRouteTables(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                                const std::function<bool(const std::string&)>& isUp,
                                                const std::function<LinkKind(const std::string&)>& kindOf);

class LinuxNetworkReachability final : public ReachabilityBase {
public:
    // `procRoot` and `sysRoot` are where /proc/net and /sys/class/net are
    // read from (tests point them at fixtures).
    static std::shared_ptr<LinuxNetworkReachability> create(std::string procRoot = "/proc",
                                                            std::string sysRoot = "/sys");
    ~LinuxNetworkReachability() override;

    // Starts the watcher; later calls do nothing.
    void startMonitoring() override;

    // The status of the route tables now, read on the caller's thread.
    zorvel_gen::NetworkStatus currentStatus() const;

private:
    LinuxNetworkReachability(std::string procRoot, std::string sysRoot);
    void watch();

    const std::string proc_root_;
    const std::string sys_root_;
    std::mutex start_mutex_;
    std::thread watcher_;
    int stop_fd_ = -1;
};

}  // namespace zorvel::platform
