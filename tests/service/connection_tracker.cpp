/*
 * Runs each accepted connection on its own thread and keeps a record of it, in a set guarded by
 * one mutex, until its handler returns. The queue opens the record, the worker publishes it
 * through a thread-local pointer while the HTTP library's task runs, and close() then releases it.
 * adoptSocket() has to find the descriptor first: until then peerGone(), cork() and drop() answer
 * false and shutdownAll() passes the connection over.
 */
#include "tests/service/connection_tracker.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <list>
#include <thread>

#include <httplib.h>

namespace quenrak::testservice {

namespace {

thread_local Connection* t_current = nullptr;

// Answers the port in host byte order; other address families give -1, which equals no real port.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The descriptor of this process whose socket has these ports, or -1.
int findSocket(int localPort, int remotePort) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor that this listing itself
        // holds open.
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        // Fails for files and pipes, which drops every descriptor that is not a socket.
        if (::getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (portOf(local) != localPort) continue;
        // The listening socket shares the local port but has no peer, so it drops out here.
        if (::getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        // Both ports must match in this direction. For a service on 8080 and a client on 51000 in
        // the same process, the client's own end reads 51000/8080 and is not taken for 8080/51000.
        if (portOf(peer) == remotePort) {
            found = int(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// One thread per connection. enqueue() and shutdown() are called only by the
// server's accepting thread.
class PerConnectionQueue final : public httplib::TaskQueue {
public:
    PerConnectionQueue(ConnectionTracker& tracker, std::function<void()> onAccepting) : tracker_(tracker) {
        if (onAccepting) onAccepting();
    }
    ~PerConnectionQueue() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        reapFinished();
        // Opened on the accepting thread, not in the worker, so that ids follow the order of
        // acceptance however the threads are scheduled.
        auto connection = tracker_.open();
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto run = [this, connection, done, fn = std::move(fn)] {
            // A peer that left makes writes raise SIGPIPE; the HTTP library
            // writes without MSG_NOSIGNAL, so this thread takes EPIPE instead.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            t_current = connection.get();
            fn();
            t_current = nullptr;
            // Marked done before it is counted closed: whoever saw the count
            // drop can rely on the next enqueue() joining this thread.
            done->store(true);
            tracker_.close(connection);
        };
        try {
            // The thread gets a copy of `run`, which leaves the original callable in the handler
            // below.
            workers_.push_back(Worker{std::thread(run), done});
        } catch (const std::system_error&) {
            // No thread to be had: serve it here rather than leak the socket.
            run();
        }
    }

    void shutdown() override {
        // Blocks until every handler has returned. Clearing the list lets the destructor call this
        // again without joining a thread twice.
        for (Worker& worker : workers_) worker.thread.join();
        workers_.clear();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void reapFinished() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done->load()) {
                // Hardly waits: once the flag is set, the worker has only its tracker close() left
                // to do.
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ConnectionTracker& tracker_;
    std::list<Worker> workers_;
};

}  // namespace

ConnectionTracker::ConnectionTracker(TrafficCounters& counters) : counters_(counters) {}

ConnectionTracker::~ConnectionTracker() {
    std::lock_guard lock(mutex_);
    for (const auto& connection : live_) {
        if (connection->socket >= 0) ::close(connection->socket);
        connection->socket = -1;
    }
}

std::unique_ptr<httplib::TaskQueue> ConnectionTracker::makeQueue(std::function<void()> onAccepting) {
    return std::make_unique<PerConnectionQueue>(*this, std::move(onAccepting));
}

Connection* ConnectionTracker::current() { return t_current; }

std::shared_ptr<Connection> ConnectionTracker::open() {
    auto connection = std::make_shared<Connection>();
    {
        std::lock_guard lock(mutex_);
        connection->id = nextId_++;
        live_.insert(connection);
    }
    // Counted after the lock is released, so the counters are not called with mutex_ held.
    counters_.connectionOpened();
    return connection;
}

void ConnectionTracker::close(const std::shared_ptr<Connection>& connection) {
    {
        std::lock_guard lock(mutex_);
        if (connection->socket >= 0) ::close(connection->socket);
        connection->socket = -1;
        live_.erase(connection);
    }
    counters_.connectionClosed();
}

// Connections still open keep their ids, so an old and a new one may share a number; live_ is
// unaffected, as it orders records by pointer.
void ConnectionTracker::restartNumbering() {
    std::lock_guard lock(mutex_);
    nextId_ = 1;
}

void ConnectionTracker::adoptSocket(Connection& connection, int localPort, int remotePort) {
    std::lock_guard lock(mutex_);
    if (connection.looked) return;
    // Set before the search, so a failed search is not repeated for later requests on the
    // connection.
    connection.looked = true;
    const int fd = findSocket(localPort, remotePort);
    // A failed duplication stores -1, the same value as a socket not found.
    if (fd >= 0) connection.socket = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

bool ConnectionTracker::peerGone(Connection& connection) {
    std::lock_guard lock(mutex_);
    if (connection.socket < 0) return false;
    // The zero timeout makes this a mere look, so the lock is not held while waiting. Unread data
    // alone does not count as gone.
    pollfd entry{connection.socket, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool ConnectionTracker::cork(Connection& connection, bool on) {
    std::lock_guard lock(mutex_);
    if (connection.socket < 0) return false;
    const int value = on ? 1 : 0;
    // The option belongs to the socket, not the descriptor, so setting it through the duplicate
    // also governs what the HTTP library writes.
    return ::setsockopt(connection.socket, IPPROTO_TCP, TCP_CORK, &value, sizeof value) == 0;
}

// Only shuts the stream down; the duplicate descriptor stays open until the serving thread reaches
// close().
bool ConnectionTracker::drop(Connection& connection) {
    std::lock_guard lock(mutex_);
    if (connection.socket < 0) return false;
    // Both directions: the peer reads the end of the stream where a reply
    // (or the rest of one) should be, and our own later writes fail.
    ::shutdown(connection.socket, SHUT_RDWR);
    return true;
}

void ConnectionTracker::shutdownAll() {
    std::lock_guard lock(mutex_);
    for (const auto& connection : live_) {
        if (connection->socket >= 0) ::shutdown(connection->socket, SHUT_RDWR);
    }
}

}  // namespace quenrak::testservice
