// Everything that touches one database file: the pool of read connections,
// the read connections of named identifiers, the single read-write
// connection, the write queue on which every write transaction runs and the
// change queue on which change notices are delivered.
//
// Owned by its `gem::Context`, the only caller of its connection operations.
// Connections are made lazily and stay open until the database goes. The
// connection operations may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "acd/values/iacd_unknown.h"
#include "gem/connection.h"
#include "gem/engine.h"

namespace gem {

class Context;
class IDatabaseMonitor;

// Returns the key of a database (bytes; empty for none). Never logged.
using KeyProvider = std::function<std::string()>;

struct DatabaseMutexHolder {
    std::mutex pool;
    std::mutex identifiers;
    std::mutex readWrite;
};

class Database : public IACDUnknown, public std::enable_shared_from_this<Database> {
public:
    // `path` is the file (or SQLite URI) every connection opens; `name` names
    // the queues. The context is held weakly.
    Database(const std::string& path, const std::shared_ptr<Context>& context, std::vector<std::string> identifiers,
             const std::string& name);
    ~Database() override;

    // A connection of the pool: a new one until the pool is full, then the
    // first idle one, then an idle identifier connection, then one chosen by
    // the current second among those whose job does not wait on the caller
    // (see gem/queue_wait.h). When every one of them waits on the caller, a
    // new connection beyond the limit joins the pool. Null when the pool
    // limit is 0.
    std::shared_ptr<ReadConnection> readConn(const KeyProvider& key);
    // The dedicated connection of an identifier of the list; null otherwise.
    std::shared_ptr<ReadConnection> readConnWithIdentifier(const std::string& identifier, const KeyProvider& key);
    // The read-write connection, made on first use (always with kOpenFlags).
    std::shared_ptr<ReadWriteConnection> readWriteConn(const KeyProvider& key, int flags = kOpenFlags);

    // The trial open: open, key, run one statement that reads the schema.
    bool canOpen(const KeyProvider& key);
    // The same, answering SQLite's result code (SQLITE_OK when the file is
    // usable) and its message.
    // `key_rejected` (optional) is set when the failure means the key does not
    // fit an otherwise sound file, as opposed to a damaged file.
    int trialOpen(const KeyProvider& key, std::string* message = nullptr, bool* key_rejected = nullptr);
    // True when the file passes the integrity check or does not exist.
    static bool checkIntegrity(const std::string& path, const KeyProvider& key);

    const std::shared_ptr<zorvel_gen::PlatformThread>& writeQueue() const { return write_queue_; }
    const std::shared_ptr<zorvel_gen::PlatformThread>& changeQueue() const { return change_queue_; }
    std::shared_ptr<IDatabaseMonitor> monitor() const;
    void setMonitor(std::shared_ptr<IDatabaseMonitor> monitor);
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    std::shared_ptr<Context> context() const { return context_.lock(); }
    uint64_t cacheCapacity() const { return cache_capacity_; }
    int32_t poolLimit() const { return pool_limit_.load(std::memory_order_relaxed); }
    // Replaces the pool limit (twice the online processors by default).
    void setPoolLimit(int32_t limit) { pool_limit_.store(limit, std::memory_order_relaxed); }
    const std::vector<std::string>& identifiers() const { return identifiers_; }

    // Every read connection made so far (pool, then identifier connections).
    std::vector<std::shared_ptr<ReadConnection>> readConnections();

    // Waits until the jobs queued so far on this database's queues have run:
    // the read-write connection's queue (which hands each write on to the
    // write queue), the read connections' queues, the write queue and the
    // change queue, in that order, so that work one of them hands to a later
    // one is waited for too. Makes no connection. Called by an owner that is
    // about to let the database go; never from one of these queues.
    void drainQueues();

    // Hand-over of committed changes, called on the write queue right after
    // a successful commit: every read connection queues the invalidation of
    // the changed rows (so that a read submitted after the write returned
    // misses them), and the notices are queued on the change queue.
    void deliverCommittedChanges(std::shared_ptr<PendingChanges> changes);
    // Changes of statements that committed on their own: one notice per row.
    void deliverSingleRowChanges(const std::vector<std::pair<std::string, int64_t>>& changes);

    static uint64_t nextRID(const std::shared_ptr<Context>& context, uint32_t classID);

private:
    std::shared_ptr<ReadConnection> makeReadConnection(const std::string& identifier, const KeyProvider& key);

    std::vector<std::shared_ptr<ReadConnection>> read_pool_;
    // The reads of write jobs. A pooled connection, busy or idle with jobs
    // queued, can at any moment start a job that waits for the write queue;
    // a write job handing its read to it would then wait on a queue that
    // waits on it. This connection runs nothing but write jobs' reads.
    std::shared_ptr<ReadConnection> write_side_reader_;
    std::shared_ptr<ReadWriteConnection> read_write_;
    std::atomic<bool> has_read_write_{false};
    std::string path_;
    std::shared_ptr<zorvel_gen::PlatformThread> write_queue_;
    std::shared_ptr<zorvel_gen::PlatformThread> change_queue_;
    std::unordered_map<std::string, std::shared_ptr<ReadConnection>> identifier_connections_;
    std::vector<std::string> identifiers_;
    mutable std::mutex monitor_mutex_;
    std::shared_ptr<IDatabaseMonitor> monitor_;
    std::string name_;
    std::atomic<int32_t> pool_limit_;
    std::weak_ptr<Context> context_;
    std::shared_ptr<DatabaseMutexHolder> mutexes_;
    uint64_t cache_capacity_ = 1000;
};

}  // namespace gem
