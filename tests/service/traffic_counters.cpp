#include "tests/service/traffic_counters.h"

#include <algorithm>

namespace quenrak::testservice {

void TrafficCounters::connectionOpened() {
    {
        std::lock_guard lock(mutex_);
        ++traffic_.connectionsOpened;
        ++traffic_.connectionsOpen;
        traffic_.maxConnectionsOpen = std::max(traffic_.maxConnectionsOpen, traffic_.connectionsOpen);
    }
    changed_.notify_all();
}

void TrafficCounters::connectionClosed() {
    {
        std::lock_guard lock(mutex_);
        if (traffic_.connectionsOpen > 0) --traffic_.connectionsOpen;
    }
    changed_.notify_all();
}

bool TrafficCounters::waitForNoConnections(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return traffic_.connectionsOpen == 0; });
}

void TrafficCounters::requestStarted(const RouteKey& route) {
    {
        std::lock_guard lock(mutex_);
        RouteStats& stats = routes_[route];
        ++stats.total;
        ++stats.inFlight;
        stats.maxInFlight = std::max(stats.maxInFlight, stats.inFlight);
        ++traffic_.requestsInFlight;
        traffic_.maxRequestsInFlight = std::max(traffic_.maxRequestsInFlight, traffic_.requestsInFlight);
    }
    changed_.notify_all();
}

void TrafficCounters::requestFinished(const RouteKey& route) {
    {
        std::lock_guard lock(mutex_);
        RouteStats& stats = routes_[route];
        if (stats.inFlight > 0) --stats.inFlight;
        if (traffic_.requestsInFlight > 0) --traffic_.requestsInFlight;
    }
    changed_.notify_all();
}

bool TrafficCounters::waitForInFlight(const RouteKey& route, uint32_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        auto it = routes_.find(route);
        return (it == routes_.end() ? 0 : it->second.inFlight) == count;
    });
}

RouteStats TrafficCounters::route(const RouteKey& route) const {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(route);
    return it == routes_.end() ? RouteStats{} : it->second;
}

TrafficStats TrafficCounters::traffic() const {
    std::lock_guard lock(mutex_);
    return traffic_;
}

void TrafficCounters::reset() {
    std::lock_guard lock(mutex_);
    for (auto& [key, stats] : routes_) {
        stats.total = 0;
        stats.maxInFlight = stats.inFlight;
    }
    traffic_.connectionsOpened = 0;
    traffic_.maxConnectionsOpen = traffic_.connectionsOpen;
    traffic_.maxRequestsInFlight = traffic_.requestsInFlight;
}

}  // namespace quenrak::testservice
