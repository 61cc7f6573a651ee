#include "gem/database.h"

#include <unistd.h>

#include <chrono>
#include <random>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/cipher/page_cipher.h"
#include "gem/context.h"
#include "gem/database_maintenance.h"
#include "gem/queue_wait.h"

namespace gem {

Database::Database(const std::string& path, const std::shared_ptr<Context>& context,
                   std::vector<std::string> identifiers, const std::string& name)
    : path_(path),
      identifiers_(std::move(identifiers)),
      name_(name),
      pool_limit_(0),
      context_(context),
      mutexes_(std::make_shared<DatabaseMutexHolder>()) {
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
    write_queue_ = factory->CreateThread("open_database_write_thread_" + name, zorvel_gen::ThreadType::SERIAL);
    change_queue_ = factory->CreateThread("open_database_changed_thread_" + name, zorvel_gen::ThreadType::SERIAL);
    registerWriteQueue(write_queue_.get());
    identifier_connections_.max_load_factor(1.0f);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    pool_limit_.store(processors > 0 ? static_cast<int32_t>(processors * 2) : 2, std::memory_order_relaxed);
    // Configuration must precede the first open in the process; doing it
    // here again (instead of shutting the engine down under the connections
    // of another database) is a no-op after the first time.
    configureEngine();
}

Database::~Database() {
    unregisterWriteQueue(write_queue_.get());
    read_write_.reset();
    write_side_reader_.reset();
    while (!read_pool_.empty()) read_pool_.pop_back();
}

std::shared_ptr<IDatabaseMonitor> Database::monitor() const {
    std::lock_guard<std::mutex> lock(monitor_mutex_);
    return monitor_;
}

void Database::setMonitor(std::shared_ptr<IDatabaseMonitor> monitor) {
    std::lock_guard<std::mutex> lock(monitor_mutex_);
    monitor_ = std::move(monitor);
}

std::shared_ptr<ReadConnection> Database::makeReadConnection(const std::string& identifier, const KeyProvider& key) {
    // Not a change responder: each commit drops the changed rows from every
    // read connection's cache itself (`deliverCommittedChanges`), once.
    return ReadConnection::create(shared_from_this(), identifier, key ? key() : std::string());
}

std::shared_ptr<ReadConnection> Database::readConn(const KeyProvider& key) {
    const int32_t limit = poolLimit();
    if (limit <= 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutexes_->pool);
    if (write_queue_->IsCurrentThread()) {
        if (!write_side_reader_) write_side_reader_ = makeReadConnection(std::string(), key);
        return write_side_reader_;
    }
    if (read_pool_.size() < static_cast<size_t>(limit)) {
        auto connection = makeReadConnection(std::string(), key);
        read_pool_.push_back(connection);
        return connection;
    }
    // An idle connection runs no job, so it waits on nobody.
    for (const auto& connection : read_pool_) {
        if (!connection->isBusy()) return connection;
    }
    {
        std::lock_guard<std::mutex> identifiers(mutexes_->identifiers);
        std::shared_ptr<ReadConnection> idle;
        for (const auto& entry : identifier_connections_) {
            if (!entry.second->isBusy()) idle = entry.second;
        }
        if (idle) return idle;
    }
    // Everything is busy. A busy connection whose job waits, through other
    // queues, on the caller would never get to a job handed to it: choose
    // among the others.
    const auto caller = callerQueue();
    std::vector<std::shared_ptr<ReadConnection>> candidates;
    candidates.reserve(read_pool_.size());
    for (const auto& connection : read_pool_) {
        if (!caller || !waitsOn(connection->queue().get(), caller.get())) candidates.push_back(connection);
    }
    if (candidates.empty()) {
        // Every pooled connection waits for the caller (a write job reading
        // while the reads that wait for it hold the whole pool): one more
        // connection lets it finish.
        zorvel::Logger::warning(formatText("<Database> every pooled read connection waits on the caller; pool grows to %zu",
                                           read_pool_.size() + 1));
        auto connection = makeReadConnection(std::string(), key);
        read_pool_.push_back(connection);
        return connection;
    }
    // Spread the waiting jobs, the same choice within one second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    std::minstd_rand pick(static_cast<std::minstd_rand::result_type>(seconds));
    return candidates[pick() % candidates.size()];
}

std::shared_ptr<ReadConnection> Database::readConnWithIdentifier(const std::string& identifier,
                                                                 const KeyProvider& key) {
    bool known = false;
    for (const auto& allowed : identifiers_) {
        if (allowed == identifier) {
            known = true;
            break;
        }
    }
    if (!known) return nullptr;
    std::lock_guard<std::mutex> lock(mutexes_->identifiers);
    auto& slot = identifier_connections_[identifier];
    if (!slot) slot = makeReadConnection(identifier, key);
    return slot;
}

std::shared_ptr<ReadWriteConnection> Database::readWriteConn(const KeyProvider& key, int) {
    if (has_read_write_.load(std::memory_order_acquire)) return read_write_;
    std::lock_guard<std::mutex> lock(mutexes_->readWrite);
    if (read_write_) return read_write_;
    auto connection = ReadWriteConnection::create(shared_from_this(), key ? key() : std::string());
    read_write_ = connection;
    has_read_write_.store(true, std::memory_order_release);
    // A checkpoint cannot take effect inside a transaction, so it runs as a
    // plain job on the write queue.
    std::weak_ptr<ReadWriteConnection> weak = connection;
    connection->runOutsideTransaction([weak] {
        auto self = weak.lock();
        if (!self || self->handle() == nullptr) return;
        int frames = 0;
        int checkpointed = 0;
        const int rc = sqlite3_wal_checkpoint_v2(self->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames,
                                                 &checkpointed);
        zorvel::Logger::info(formatText("Post-checkpoint (mode=%s): result(%d): frames(%d) checkpointed(%d)",
                                        "passive", rc, frames, checkpointed));
    });
    return read_write_;
}

int Database::trialOpen(const KeyProvider& keyProvider, std::string* message, bool* key_rejected) {
    if (key_rejected) *key_rejected = false;
    configureEngine();
    const std::string key = keyProvider ? keyProvider() : std::string();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, kOpenFlags, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    auto fail = [&](int code) {
        if (message) *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return code;
    };
    if (rc != SQLITE_OK) {
        // Logged, not printed: see the connection's open.
        zorvel::Logger::error(formatText("error opening!: %d", rc));
        return fail(rc);
    }
    rc = applyKey(db, key);
    if (rc != SQLITE_OK) {
        zorvel::Logger::error(formatText("error set key!: %d", rc));
        return fail(rc);
    }
    rc = sqlite3_exec(db, "DROP TABLE IF EXISTS non_exist_table", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // With a wrong key the file reads as not a database; the cipher tells
        // that apart from a damaged file.
        zorvel::Logger::error(formatText("execute attemption failed: %d %s", rc, sqlite3_errmsg(db)));
        if (key_rejected && (rc & 0xff) == SQLITE_NOTADB) *key_rejected = gem::keyRejected(db);
        return fail(rc);
    }
    sqlite3_close(db);
    return SQLITE_OK;
}

bool Database::canOpen(const KeyProvider& key) { return trialOpen(key) == SQLITE_OK; }

bool Database::checkIntegrity(const std::string& path, const KeyProvider& keyProvider) {
    const std::string key = keyProvider ? keyProvider() : std::string();
    const int result = checkDatabaseIntegrity(path, key);
    if (result == 0 || result == 3) return true;
    zorvel::Logger::debug("<Database> checkIntegrity Fail");
    return false;
}

std::vector<std::shared_ptr<ReadConnection>> Database::readConnections() {
    std::vector<std::shared_ptr<ReadConnection>> connections;
    {
        std::lock_guard<std::mutex> lock(mutexes_->pool);
        connections = read_pool_;
        if (write_side_reader_) connections.push_back(write_side_reader_);
    }
    std::lock_guard<std::mutex> lock(mutexes_->identifiers);
    for (const auto& entry : identifier_connections_) connections.push_back(entry.second);
    return connections;
}

void Database::drainQueues() {
    std::vector<std::shared_ptr<zorvel_gen::PlatformThread>> queues;
    {
        std::lock_guard<std::mutex> lock(mutexes_->readWrite);
        if (read_write_ && read_write_->queue()) queues.push_back(read_write_->queue());
    }
    for (const auto& connection : readConnections()) {
        if (connection && connection->queue()) queues.push_back(connection->queue());
    }
    if (write_queue_) queues.push_back(write_queue_);
    if (change_queue_) queues.push_back(change_queue_);
    for (const auto& queue : queues) {
        if (!queue->IsCurrentThread()) queue->DispatchSync([] {});
    }
}

void Database::deliverCommittedChanges(std::shared_ptr<PendingChanges> pending) {
    if (!pending || pending->empty()) return;
    // One set of the committed rows, read by every connection's cache job
    // and the change responders: copying a large answer's rows once per
    // connection cost more than the commit's own work.
    std::shared_ptr<const PendingChanges> changes = std::move(pending);
    // The tables' classes are looked up once for all the connections, not
    // once by each of them: a commit otherwise paid for as many look-ups
    // (each under the context's lock) as the pool has connections.
    if (auto owner = context_.lock()) {
        const ReadConnection::CommittedRows committed = ReadConnection::CommittedRows::of(changes, *owner);
        if (!committed.classes.empty()) {
            for (const auto& connection : readConnections()) connection->dropCachedRows(committed);
        }
    }
    std::weak_ptr<Context> context = context_;
    change_queue_->DispatchAsync([context, changes = std::move(changes)] {
        auto owner = context.lock();
        if (!owner) return;
        for (const auto& [table, rids] : *changes) owner->notifyChangeResponders(table, rids);
    });
}

void Database::deliverSingleRowChanges(const std::vector<std::pair<std::string, int64_t>>& changes) {
    if (changes.empty()) return;
    for (const auto& connection : readConnections()) {
        for (const auto& [table, rid] : changes) connection->updateCache(table, RowIdSet{rid});
    }
    std::weak_ptr<Context> context = context_;
    change_queue_->DispatchAsync([context, changes] {
        auto owner = context.lock();
        if (!owner) return;
        for (const auto& [table, rid] : changes) owner->notifyChangeResponders(table, RowIdSet{rid});
    });
}

uint64_t Database::nextRID(const std::shared_ptr<Context>& context, uint32_t classID) {
    return context ? context->nextRID(classID) : 0;
}

}  // namespace gem
