// The TCP connections of the service: each runs on a thread of its own (a
// stalled request must not starve the others), is numbered in the order it
// was accepted, and can be dropped or woken when the service stops.
//
// The HTTP library does not hand its sockets to request handlers; a
// connection's socket is found from the ports of its first request and kept
// as a duplicate descriptor, so that it cannot be closed and reused under us.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "tests/service/traffic_counters.h"

namespace httplib {
class TaskQueue;
}

namespace quenrak::testservice {

struct Connection {
    uint64_t id = 0;
    // Our duplicate of the connection's socket; -1 until found (guarded by
    // the tracker's lock).
    int socket = -1;
    bool looked = false;
};

// Thread-safe.
class ConnectionTracker final {
public:
    explicit ConnectionTracker(TrafficCounters& counters);
    ~ConnectionTracker();
    ConnectionTracker(const ConnectionTracker&) = delete;
    ConnectionTracker& operator=(const ConnectionTracker&) = delete;

    // The queue the HTTP server hands accepted connections to. The server
    // makes it when it starts accepting; `onAccepting` runs then.
    std::unique_ptr<httplib::TaskQueue> makeQueue(std::function<void()> onAccepting);

    // The connection the calling thread serves; null on other threads.
    static Connection* current();

    // Finds the connection's socket by the local and remote port of its
    // request; done once per connection.
    void adoptSocket(Connection& connection, int localPort, int remotePort);
    // The peer closed its side (or the socket is gone).
    bool peerGone(Connection& connection);
    // Holds back (or lets go of) partial segments of what is written to the
    // connection, so that what several writes send leaves in one. False
    // when its socket is not known.
    bool cork(Connection& connection, bool on);
    // Closes the connection at once; any reply written afterwards is lost.
    // False when its socket is not known.
    bool drop(Connection& connection);
    // Wakes every known connection, idle ones included, so that the server
    // can stop without waiting for keep-alive timeouts.
    void shutdownAll();

    // Numbers the next connection 1 again.
    void restartNumbering();

    // Used by the connection queue.
    std::shared_ptr<Connection> open();
    void close(const std::shared_ptr<Connection>& connection);

private:
    TrafficCounters& counters_;
    std::mutex mutex_;
    std::set<std::shared_ptr<Connection>> live_;
    uint64_t nextId_ = 1;
};

}  // namespace quenrak::testservice
