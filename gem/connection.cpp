#include "gem/connection.h"

#include <cstdio>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/context.h"
#include "gem/database.h"
#include "gem/database_monitor.h"
#include "gem/engine.h"
#include "gem/sql_query.h"

namespace gem {

namespace {

struct CallerInfo {
    int64_t submit = 0;
    bool main_thread = false;
    std::string thread_name;
};

CallerInfo callerInfo() {
    CallerInfo info;
    info.submit = nowMilliseconds();
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    if (holder && holder->thread_factory) {
        info.main_thread = holder->thread_factory->IsMainThread();
        if (auto current = holder->thread_factory->current_thread()) info.thread_name = current->name();
    }
    return info;
}

std::shared_ptr<zorvel_gen::PlatformThread> currentPlatformThread() {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    if (!holder || !holder->thread_factory) return nullptr;
    return holder->thread_factory->current_thread();
}

}  // namespace

// ---------------------------------------------------------------- hooks

void sqldatabase_update_hook(void* arg, int, const char*, const char* table, sqlite3_int64 rid) {
    auto* connection = static_cast<Connection*>(arg);
    if (connection == nullptr || table == nullptr) return;
    if (connection->in_transaction_.load(std::memory_order_relaxed)) {
        (*connection->pending_)[table].insert(rid);
    } else {
        connection->autocommit_changes_.emplace_back(table, rid);
    }
}

int sqldatabase_commit_hook(void* arg) {
    auto* connection = static_cast<Connection*>(arg);
    if (connection == nullptr) return 1;
    // A commit for a database that is gone could never be announced.
    if (connection->database_.expired()) return 1;
    // Nothing is handed on here: the commit may still fail. The transaction
    // job delivers the changes once COMMIT has returned success.
    return 0;
}

void sqldatabase_rollback_hook(void* arg) {
    auto* connection = static_cast<Connection*>(arg);
    if (connection == nullptr) return;
    connection->pending_->clear();
    connection->autocommit_changes_.clear();
}

// ---------------------------------------------------------------- Connection

Connection::Connection(const std::shared_ptr<Database>& database, std::string identifier, const std::string& key,
                       bool rowCaching, int flags)
    : database_(database),
      row_caching_(rowCaching),
      identifier_(std::move(identifier)),
      pending_(std::make_shared<PendingChanges>()) {
    configureEngine();
    cache_capacity_ = database->cacheCapacity();
    if (auto context = database->context()) managed_classes_ = context->managedClassCount();

    int rc = sqlite3_open_v2(database->path().c_str(), &handle_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::printf("error opening!: %d\n", rc);
        open_result_ = rc;
    }
    sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
    if (!key.empty()) {
        rc = applyKey(handle_, key);
        if (rc != SQLITE_OK) {
            std::printf("error set key!: %d\n", rc);
            if (open_result_ == SQLITE_OK) open_result_ = rc;
        }
    }
    rc = sqlite3_exec(handle_, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::printf("Error setting PRAGMA journal_mode: %d %s\n", rc, sqlite3_errmsg(handle_));
        if (open_result_ == SQLITE_OK) open_result_ = rc;
    }
    // Memory-mapped reads would bypass the page cipher, and temporary files
    // could not be encrypted: keyed databases keep both off.
    const char* io_pragmas =
        key.empty() ? "PRAGMA mmap_size=268435456;" : "PRAGMA mmap_size=0; PRAGMA temp_store=MEMORY;";
    rc = sqlite3_exec(handle_, io_pragmas, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::printf("Error setting PRAGMA mmap_size: %d %s\n", rc, sqlite3_errmsg(handle_));
    }

    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    queue_ = holder->thread_factory->CreateThread("open_database_read_thread_" + database->name(),
                                                  zorvel_gen::ThreadType::SERIAL);

    if (handle_ != nullptr) {
        sqlite3_update_hook(handle_, &sqldatabase_update_hook, this);
        sqlite3_commit_hook(handle_, &sqldatabase_commit_hook, this);
        sqlite3_rollback_hook(handle_, &sqldatabase_rollback_hook, this);
    }
}

Connection::~Connection() {
    if (handle_ != nullptr) {
        sqlite3_update_hook(handle_, nullptr, nullptr);
        sqlite3_commit_hook(handle_, nullptr, nullptr);
        sqlite3_rollback_hook(handle_, nullptr, nullptr);
    }
    // No shared pointer to this object can be made any more: the context
    // drops its first expired responder entry instead.
    if (auto context = getContext()) context->removeChangeResponder(nullptr);
    // Cached statements would keep the handle open.
    statement_cache_.clear();
    if (handle_ != nullptr) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }
}

std::shared_ptr<Context> Connection::getContext() const {
    auto database = database_.lock();
    return database ? database->context() : nullptr;
}

void Connection::cacheStatement(const std::string&, const std::shared_ptr<SQLQuery>&) {}

std::shared_ptr<SQLQuery> Connection::cachedStatement(const std::string&) { return nullptr; }

void Connection::putCachedObject(uint32_t classID, uint64_t rid, std::shared_ptr<void> object) {
    if (!row_caching_ || classID >= managed_classes_) return;
    while (row_caches_.size() <= classID) row_caches_.push_back(std::make_shared<RowCache>(cache_capacity_));
    row_caches_[classID]->put(rid, std::move(object));
}

std::shared_ptr<void> Connection::getCachedObject(uint32_t classID, uint64_t rid) {
    std::shared_ptr<void> object;
    if (row_caching_ && classID < row_caches_.size()) row_caches_[classID]->get(rid, object);
    return object;
}

void Connection::removeCachedObject(const std::string& table, uint64_t rid) {
    if (!row_caching_) return;
    auto context = getContext();
    if (!context) return;
    uint32_t classID = 0;
    if (!context->classIDForTable(table, classID)) return;
    if (classID < row_caches_.size()) row_caches_[classID]->remove(rid);
}

int Connection::errorCode() { return handle_ ? sqlite3_errcode(handle_) : SQLITE_MISUSE; }

std::string Connection::errorMessage() { return handle_ ? sqlite3_errmsg(handle_) : "no database handle"; }

void Connection::printLastError() {
    std::printf("[sqlite error occured], code = %d, msg = %s\n", errorCode(), errorMessage().c_str());
}

void Connection::clearStatementCache() { statement_cache_.clear(); }

int Connection::close() {
    statement_cache_.clear();
    const int rc = sqlite3_close(handle_);
    if (rc == SQLITE_OK) handle_ = nullptr;
    return rc;
}

void Connection::noteStatementFailure(int rc, const char* message) {
    ++statement_failures_;
    last_failure_code_ = rc;
    last_failure_message_ = message ? message : "";
}

void Connection::statementFinishedStep(int rc) {
    if (autocommit_changes_.empty()) return;
    if (rc == SQLITE_ROW) return;  // the statement has not finished yet
    if (rc != SQLITE_DONE || handle_ == nullptr || !sqlite3_get_autocommit(handle_)) {
        // Failed (SQLite rolled the statement back), or an explicit
        // transaction is still open: its COMMIT runs as another statement.
        if (rc != SQLITE_DONE) autocommit_changes_.clear();
        return;
    }
    std::vector<std::pair<std::string, int64_t>> changes;
    changes.swap(autocommit_changes_);
    if (auto database = database_.lock()) database->deliverSingleRowChanges(changes);
}

void Connection::reportTiming(const char* label, int64_t submit, int64_t start, int64_t end, bool mainThread,
                              const std::string& threadName, bool write) {
    const int64_t execute = end - start;
    const int64_t wait = start - submit;
    if (auto database = database_.lock()) {
        if (auto monitor = database->monitor()) {
            monitor->commitCost("DB", write ? "DBWrite" : "DBRead", static_cast<double>(execute));
        }
    }
    auto current = currentPlatformThread();
    if (wait > 50 || execute > 50) {
        if (current) zorvel::Logger::warning(formatText("----->sql[%s]", current->value_for_key("sql").c_str()));
        zorvel::Logger::warning(
            formatText("----->%s wait[%lldms], execute[%lldms], connection[%p], threadName[%s], mainThread[%d]",
                       label, static_cast<long long>(wait), static_cast<long long>(execute),
                       static_cast<const void*>(this), threadName.c_str(), mainThread ? 1 : 0));
    }
    if (current) current->set_value("", "sql");
}

// ---------------------------------------------------------------- ReadConnection

ReadConnection::ReadConnection(const std::shared_ptr<Database>& database, const std::string& identifier,
                               const std::string& key, bool rowCaching)
    : Connection(database, identifier, key, rowCaching, kOpenFlags) {}

std::shared_ptr<ReadConnection> ReadConnection::create(const std::shared_ptr<Database>& database,
                                                       const std::string& identifier, const std::string& key) {
    return std::shared_ptr<ReadConnection>(new ReadConnection(database, identifier, key, true));
}

bool ReadConnection::isCurrentThread() { return queue_->IsCurrentThread(); }

void ReadConnection::updateCache(const std::string& table, const RowIdSet& rids) {
    if (!row_caching_) return;
    std::weak_ptr<Connection> weak = weak_from_this();
    executeRead([weak, table, rids] {
        auto self = weak.lock();
        if (!self) return;
        for (int64_t rid : rids) self->removeCachedObject(table, static_cast<uint64_t>(rid));
    });
}

void ReadConnection::runRead(const std::function<void()>& fn, const char* label, int64_t submit, bool mainThread,
                             const std::string& threadName) {
    const int64_t start = nowMilliseconds();
    busy_.store(true, std::memory_order_relaxed);
    fn();
    busy_.store(false, std::memory_order_relaxed);
    const int64_t end = nowMilliseconds();
    reportTiming(label, submit, start, end, mainThread, threadName, false);
}

void ReadConnection::executeReadAndWait(const std::function<void()>& fn) {
    if (!fn) return;
    const CallerInfo caller = callerInfo();
    queue_->DispatchSync(
        [&] { runRead(fn, "read DB synchronous", caller.submit, caller.main_thread, caller.thread_name); });
}

void ReadConnection::executeRead(std::function<void()> fn) {
    if (!fn) return;
    CallerInfo caller = callerInfo();
    std::weak_ptr<Connection> weak = weak_from_this();
    queue_->DispatchAsync([weak, fn = std::move(fn), caller = std::move(caller)] {
        auto self = std::static_pointer_cast<ReadConnection>(weak.lock());
        if (!self) return;
        self->runRead(fn, "read DB asynchronous", caller.submit, caller.main_thread, caller.thread_name);
    });
}

std::shared_ptr<SQLQuery> ReadConnection::query(const std::string& sql) {
    return SQLQuery::prepare(shared_from_this(), sql, false);
}

// ---------------------------------------------------------------- ReadWriteConnection

ReadWriteConnection::ReadWriteConnection(const std::shared_ptr<Database>& database, const std::string& key)
    : ReadConnection(database, std::string(), key, false) {}

std::shared_ptr<ReadWriteConnection> ReadWriteConnection::create(const std::shared_ptr<Database>& database,
                                                                 const std::string& key) {
    return std::shared_ptr<ReadWriteConnection>(new ReadWriteConnection(database, key));
}

bool ReadWriteConnection::isCurrentThread() {
    auto database = database_.lock();
    return database && database->writeQueue()->IsCurrentThread();
}

void ReadWriteConnection::cacheStatement(const std::string& sql, const std::shared_ptr<SQLQuery>& statement) {
    if (isInTransaction()) statement_cache_[sql] = statement;
}

std::shared_ptr<SQLQuery> ReadWriteConnection::cachedStatement(const std::string& sql) {
    auto found = statement_cache_.find(sql);
    return found == statement_cache_.end() ? nullptr : found->second;
}

std::shared_ptr<SQLQuery> ReadWriteConnection::query(const std::string& sql) {
    return SQLQuery::prepare(shared_from_this(), sql, false);
}

bool ReadWriteConnection::begin(TransactionResult& result) {
    // A transaction left open by a failure elsewhere must not swallow this
    // job's work: end it first.
    if (handle_ != nullptr && !sqlite3_get_autocommit(handle_)) rollback();
    auto statement = SQLQuery::prepare(shared_from_this(), "begin exclusive transaction", false, false);
    if (statement && statement->execute()) {
        in_transaction_.store(true, std::memory_order_relaxed);
        return true;
    }
    result.code = errorCode();
    result.message = errorMessage();
    return false;
}

bool ReadWriteConnection::commit(TransactionResult& result) {
    auto statement = SQLQuery::prepare(shared_from_this(), "commit transaction", false, false);
    const bool ok = statement && statement->execute();
    if (ok) {
        in_transaction_.store(false, std::memory_order_relaxed);
    } else {
        result.code = errorCode();
        result.message = errorMessage();
    }
    statement.reset();
    clearStatementCache();
    return ok;
}

void ReadWriteConnection::rollback() {
    // SQLite may already have rolled back on its own (a full disk during
    // COMMIT, for example); a ROLLBACK then would only fail.
    if (handle_ != nullptr && !sqlite3_get_autocommit(handle_)) {
        auto statement = SQLQuery::prepare(shared_from_this(), "rollback transaction", false, false);
        if (statement) statement->execute();
    }
    if (handle_ == nullptr || sqlite3_get_autocommit(handle_)) in_transaction_.store(false, std::memory_order_relaxed);
    // Cached statements belong to the transaction that ended.
    clearStatementCache();
    pending_ = std::make_shared<PendingChanges>();
}

TransactionResult ReadWriteConnection::runTransaction(const TransactionFunction& fn, const TransactionCompletion& onDone,
                                                      const char* label, int64_t submit, int64_t start,
                                                      bool mainThread, const std::string& threadName) {
    TransactionResult result;
    TransactionCompletion completion;
    busy_.store(true, std::memory_order_relaxed);
    if (!begin(result)) {
        result.outcome = TransactionOutcome::kBeginFailed;
    } else {
        bool rollbackRequested = false;
        fn(rollbackRequested, completion);
        if (rollbackRequested) {
            rollback();
            result.outcome = TransactionOutcome::kRolledBack;
        } else if (commit(result)) {
            result.outcome = TransactionOutcome::kCommitted;
            result.code = SQLITE_OK;
            auto changes = std::move(pending_);
            pending_ = std::make_shared<PendingChanges>();
            if (!changes->empty()) {
                if (auto database = database_.lock()) database->deliverCommittedChanges(std::move(changes));
            }
        } else {
            result.outcome = TransactionOutcome::kCommitFailed;
            rollback();
        }
    }
    busy_.store(false, std::memory_order_relaxed);
    if (completion) completion(result);
    if (onDone) onDone(result);
    const int64_t end = nowMilliseconds();
    reportTiming(label, submit, start, end, mainThread, threadName, true);
    return result;
}

TransactionResult ReadWriteConnection::runWaiting(const TransactionFunction& fn, const TransactionCompletion& onDone) {
    auto finish = [&onDone](TransactionResult result) {
        if (onDone) onDone(result);
        return result;
    };
    if (!fn) return finish(TransactionResult::notRun("empty function"));
    auto database = database_.lock();
    if (!database) return finish(TransactionResult::notRun("database gone"));
    if (database->writeQueue()->IsCurrentThread()) {
        // The write queue would wait for itself.
        zorvel::Logger::error("<Connection> waiting write job called from inside a write job; not run");
        return finish(TransactionResult::notRun("waiting write job called from the write queue"));
    }
    database.reset();
    const CallerInfo caller = callerInfo();
    TransactionResult result = TransactionResult::notRun("database gone");
    bool ran = false;
    queue_->DispatchSync([&] {
        const int64_t start = nowMilliseconds();
        auto db = database_.lock();
        if (!db) return;
        auto self = std::static_pointer_cast<ReadWriteConnection>(shared_from_this());
        db->writeQueue()->DispatchSync([&] {
            ran = true;
            result = self->runTransaction(fn, onDone, "readWrite DB synchronous", caller.submit, start,
                                          caller.main_thread, caller.thread_name);
        });
    });
    if (!ran && onDone) onDone(result);
    return result;
}

void ReadWriteConnection::runAsync(TransactionFunction fn, TransactionCompletion onDone) {
    if (!fn) {
        if (onDone) onDone(TransactionResult::notRun("empty function"));
        return;
    }
    CallerInfo caller = callerInfo();
    std::weak_ptr<Connection> weak = weak_from_this();
    queue_->DispatchAsync([weak, fn = std::move(fn), onDone = std::move(onDone), caller = std::move(caller)] {
        const int64_t start = nowMilliseconds();
        auto self = std::static_pointer_cast<ReadWriteConnection>(weak.lock());
        auto database = self ? self->database_.lock() : nullptr;
        if (!database) {
            if (onDone) onDone(TransactionResult::notRun("connection or database gone"));
            return;
        }
        auto writeQueue = database->writeQueue();
        database.reset();
        writeQueue->DispatchSync([&] {
            self->runTransaction(fn, onDone, "readWrite DB asynchronous", caller.submit, start, caller.main_thread,
                                 caller.thread_name);
        });
    });
}

void ReadWriteConnection::runOutsideTransaction(std::function<void()> fn) {
    if (!fn) return;
    std::weak_ptr<Connection> weak = weak_from_this();
    queue_->DispatchAsync([weak, fn = std::move(fn)] {
        auto self = weak.lock();
        auto database = self ? self->getDatabase() : nullptr;
        if (!database) return;
        database->writeQueue()->DispatchSync([&] { fn(); });
    });
}

TransactionResult ReadWriteConnection::executeReadWriteAndWaitInTransaction(const std::function<void(bool&)>& fn) {
    if (!fn) return TransactionResult::notRun("empty function");
    return runWaiting([&fn](bool& rollback, TransactionCompletion&) { fn(rollback); }, nullptr);
}

void ReadWriteConnection::executeReadWriteInTransaction2(std::function<void(bool&, TransactionCompletion&)> fn) {
    if (!fn) return;
    runAsync(std::move(fn), nullptr);
}

TransactionResult ReadWriteConnection::executeReadWriteAndWait(const std::function<void()>& fn) {
    if (!fn) return TransactionResult::notRun("empty function");
    return runWaiting([&fn](bool&, TransactionCompletion&) { fn(); }, nullptr);
}

void ReadWriteConnection::executeReadWrite(std::function<void()> fn) {
    if (!fn) return;
    runAsync([fn = std::move(fn)](bool&, TransactionCompletion&) { fn(); }, nullptr);
}

void ReadWriteConnection::executeReadWrite2(std::function<void(TransactionCompletion&)> fn) {
    if (!fn) return;
    runAsync([fn = std::move(fn)](bool&, TransactionCompletion& completion) { fn(completion); }, nullptr);
}

void ReadWriteConnection::executeReadWriteInTransaction(std::function<void(bool&)> fn) {
    if (!fn) return;
    runAsync([fn = std::move(fn)](bool& rollback, TransactionCompletion&) { fn(rollback); }, nullptr);
}

}  // namespace gem
