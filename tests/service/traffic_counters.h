// How many requests and connections the service saw, and how many at once:
// what concurrency limits and connection reuse of a client are checked by.
//
// Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "tests/service/fault_script.h"

namespace quenrak::testservice {

struct RouteStats {
    uint64_t total = 0;
    uint32_t inFlight = 0;
    uint32_t maxInFlight = 0;
};

struct TrafficStats {
    // TCP connections accepted, open now, and open at once at most.
    uint64_t connectionsOpened = 0;
    uint32_t connectionsOpen = 0;
    uint32_t maxConnectionsOpen = 0;
    // Requests of all routes being handled now, and at once at most.
    uint32_t requestsInFlight = 0;
    uint32_t maxRequestsInFlight = 0;
};

class TrafficCounters final {
public:
    void connectionOpened();
    void connectionClosed();
    void requestStarted(const RouteKey& route);
    void requestFinished(const RouteKey& route);

    RouteStats route(const RouteKey& route) const;
    // Waits until exactly `count` requests of the route are in flight (0: the
    // route is idle, its last request fully answered).
    bool waitForInFlight(const RouteKey& route, uint32_t count, std::chrono::milliseconds timeout) const;
    TrafficStats traffic() const;
    // Waits until no connection is open.
    bool waitForNoConnections(std::chrono::milliseconds timeout) const;
    // Clears totals and maxima; what is open or in flight now stays counted.
    void reset();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<RouteKey, RouteStats> routes_;
    TrafficStats traffic_;
};

}  // namespace quenrak::testservice
