#include "gem/connection.h"

#include <bit>
#include <cstdlib>
#include <exception>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/context.h"
#include "gem/database.h"
#include "gem/database_monitor.h"
#include "gem/engine.h"
#include "gem/queue_wait.h"
#include "gem/sql_query.h"

namespace gem {

namespace {

// The injected thread factory, one copy for a whole look-up: every read of
// the holder takes its lock.
std::shared_ptr<zorvel_gen::PlatformThreadFactory> threadFactory() {
    const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    return holder ? holder->thread_factory.load() : nullptr;
}

const char* const kWouldDeadlock = "the queue it would wait on waits on the caller; not run";

// Runs `fn`; false when it threw. What it threw is not logged (it may name
// the user's data); `what` receives it for the job's own answer.
bool runCatching(const std::function<void()>& fn, std::string& what) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "an exception that is not a std::exception";
    }
    return false;
}

// Without statistics SQLite rates every single-column index alike, so a
// lookup such as "sessionRid = ? AND folderRid = ?" may walk the index of a
// column that holds one value for the whole table: thousands of rows per
// lookup in a large mailbox. ANALYZE records how selective each index is;
// with analysis_limit it samples each index instead of reading it whole, so
// a refresh costs milliseconds however large the file, but not nothing: it
// runs between jobs, after the job's answer, when the rows the connection
// changed since it opened pass 10,000 and again at each doubling of that
// count (20,000, 40,000, ...), as a growing mailbox changes its proportions.
void refreshPlannerStatistics(sqlite3* handle, int64_t changesBefore,
                              std::vector<std::pair<std::string, int64_t>>& autocommitChanges) {
    constexpr int64_t kRowsPerAnalysis = 10000;
    if (handle == nullptr) return;
    const auto steps = [](int64_t changes) {
        return std::bit_width(static_cast<uint64_t>(changes / kRowsPerAnalysis));
    };
    if (steps(sqlite3_total_changes64(handle)) == steps(changesBefore)) return;
    const size_t noticed = autocommitChanges.size();
    char* error = nullptr;
    if (sqlite3_exec(handle, "PRAGMA analysis_limit = 400; ANALYZE;", nullptr, nullptr, &error) != SQLITE_OK) {
        zorvel::Logger::error(formatText("<Connection> refreshing the planner statistics failed: %s",
                                         error != nullptr ? error : ""));
    }
    sqlite3_free(error);
    // The statistics table is SQLite's own, not a row anyone observes.
    autocommitChanges.resize(noticed);
}

}  // namespace

// ---------------------------------------------------------------- hooks

void sqldatabase_update_hook(void* arg, int, const char*, const char* table, sqlite3_int64 rid) {
    auto* connection = static_cast<Connection*>(arg);
    if (connection == nullptr || table == nullptr) return;
    if (connection->in_transaction_.load(std::memory_order_relaxed)) {
        RowIdSet*& rows = connection->last_changed_rows_;
        if (rows == nullptr || connection->last_changed_table_ != table) {
            rows = &(*connection->pending_)[table];
            connection->last_changed_table_ = table;
        }
        // New rows mostly arrive in rising order, which the hint makes cheap;
        // any other order is still placed right.
        rows->emplace_hint(rows->end(), rid);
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
    connection->last_changed_rows_ = nullptr;
    connection->autocommit_changes_.clear();
    // A rollback inside a job's transaction that the job did not ask for:
    // SQLite ended the transaction because a statement failed.
    if (connection->in_transaction_.load(std::memory_order_relaxed) && !connection->rolling_back_) {
        connection->aborted_ = true;
    }
}

// ---------------------------------------------------------------- Connection

Connection::Caller Connection::currentCaller() {
    Caller caller;
    caller.submit = nowMilliseconds();
    if (auto factory = threadFactory()) {
        caller.main_thread = factory->IsMainThread();
        if (auto current = factory->current_thread()) caller.thread_name = current->name();
    }
    return caller;
}

Connection::Connection(const std::shared_ptr<Database>& database, std::string identifier, const std::string& key,
                       bool rowCaching, int flags)
    : database_(database),
      row_caching_(rowCaching),
      identifier_(std::move(identifier)),
      pending_(std::make_shared<PendingChanges>()) {
    configureEngine();
    cache_capacity_ = database->cacheCapacity();
    if (auto context = database->context()) managed_classes_ = context->managedClassCount();

    // The diagnostics of the layer go to the logger, not to standard output:
    // a desktop program's standard output reaches nobody, its log files do.
    int rc = sqlite3_open_v2(database->path().c_str(), &handle_, flags, nullptr);
    if (rc != SQLITE_OK) {
        zorvel::Logger::error(formatText("error opening!: %d", rc));
        open_result_ = rc;
    }
    sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
    if (!key.empty()) {
        rc = applyKey(handle_, key);
        if (rc != SQLITE_OK) {
            zorvel::Logger::error(formatText("error set key!: %d", rc));
            if (open_result_ == SQLITE_OK) open_result_ = rc;
        }
    }
    rc = sqlite3_exec(handle_, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        zorvel::Logger::error(formatText("Error setting PRAGMA journal_mode: %d %s", rc, sqlite3_errmsg(handle_)));
        if (open_result_ == SQLITE_OK) open_result_ = rc;
    }
    // Memory-mapped reads would bypass the page cipher, and temporary files
    // could not be encrypted: keyed databases keep both off.
    const char* io_pragmas =
        key.empty() ? "PRAGMA mmap_size=268435456;" : "PRAGMA mmap_size=0; PRAGMA temp_store=MEMORY;";
    rc = sqlite3_exec(handle_, io_pragmas, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        zorvel::Logger::error(
            formatText("<Connection> setting the I/O options failed (code %d, %s)", rc, sqlite3_errmsg(handle_)));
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
    // Cached statements would keep the handle open.
    clearStatementCache();
    for (auto& statement : transaction_statements_) statement.reset();
    if (handle_ != nullptr) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }
}

std::shared_ptr<Context> Connection::getContext() const {
    auto database = database_.lock();
    return database ? database->context() : nullptr;
}

sqlite3* Connection::handle() {
    ZORVEL_DCHECK(isCurrentThread(), "a connection's handle is used only on its queue");
    return handle_;
}

bool Connection::onRollback(std::function<void()>) { return false; }

bool Connection::onRollback(std::shared_ptr<RollbackStep>) { return false; }

void Connection::cacheStatement(const std::string&, const std::shared_ptr<SQLQuery>&) {}

std::shared_ptr<SQLQuery> Connection::cachedStatement(std::string_view) { return nullptr; }

void Connection::putCachedObject(uint32_t classID, uint64_t rid, std::shared_ptr<void> object) {
    ZORVEL_DCHECK(isCurrentThread(), "a row cache is used only on its connection's queue");
    if (!row_caching_ || classID >= managed_classes_) return;
    // Marked before the row is kept: a commit that finds the mark unset
    // (and this connection idle) knows it holds no row of the class.
    cached_classes_.fetch_or(classBit(classID));
    while (row_caches_.size() <= classID) row_caches_.push_back(std::make_shared<RowCache>(cache_capacity_));
    row_caches_[classID]->put(rid, std::move(object));
}

std::shared_ptr<void> Connection::getCachedObject(uint32_t classID, uint64_t rid) {
    ZORVEL_DCHECK(isCurrentThread(), "a row cache is used only on its connection's queue");
    std::shared_ptr<void> object;
    if (row_caching_ && classID < row_caches_.size()) row_caches_[classID]->get(rid, object);
    return object;
}

std::shared_ptr<SQLQuery> Connection::takePointRead(uint32_t classID) {
    ZORVEL_DCHECK(isCurrentThread(), "a connection's statements are used only on its queue");
    if (classID >= point_reads_.size()) return nullptr;
    return std::move(point_reads_[classID]);
}

void Connection::keepPointRead(uint32_t classID, std::shared_ptr<SQLQuery> statement) {
    ZORVEL_DCHECK(isCurrentThread(), "a connection's statements are used only on its queue");
    // Kept on the read-write connection too, which caches no rows: one
    // statement per class, and a write job that checks a row before it
    // writes it (one per confirmed upload chunk) would otherwise compile the
    // look-up each time.
    if (!statement || classID >= managed_classes_) return;
    // A statement left stepped would hold its read transaction open, and
    // every later statement here would read that old snapshot.
    statement->reset();
    if (point_reads_.size() <= classID) point_reads_.resize(classID + 1);
    point_reads_[classID] = std::move(statement);
}

std::shared_ptr<SQLQuery> Connection::takeKeptRead(std::string_view sql) {
    ZORVEL_DCHECK(isCurrentThread(), "a connection's statements are used only on its queue");
    for (auto it = kept_reads_.begin(); it != kept_reads_.end(); ++it) {
        if ((*it)->sql() != sql) continue;
        auto statement = std::move(*it);
        kept_reads_.erase(it);
        return statement;
    }
    return nullptr;
}

void Connection::keepRead(std::shared_ptr<SQLQuery> statement) {
    ZORVEL_DCHECK(isCurrentThread(), "a connection's statements are used only on its queue");
    if (!statement) return;
    // Reset for the reason the point reads are: no open read transaction.
    statement->reset();
    // A read nested in one of the same text compiled its own: one is kept.
    std::erase_if(kept_reads_, [&](const auto& kept) { return kept->sql() == statement->sql(); });
    if (kept_reads_.size() >= kKeptReads) kept_reads_.erase(kept_reads_.begin());
    kept_reads_.push_back(std::move(statement));
}

bool Connection::readWithKeptStatement(const std::string& sql,
                                       const std::function<bool(const std::shared_ptr<SQLQuery>&)>& read) {
    if (auto kept = takeKeptRead(sql)) {
        SQLQuery::recordOnThread(sql);
        if (read(kept)) {
            keepRead(std::move(kept));
            return true;
        }
    }
    // Not through the transaction's statement cache: the kept statement has
    // one owner, so a nested read of the same text compiles its own.
    auto query = SQLQuery::prepare(shared_from_this(), sql, false);
    if (!query) return false;
    if (read(query)) keepRead(std::move(query));
    return true;
}

void Connection::removeCachedObject(const std::string& table, uint64_t rid) {
    ZORVEL_DCHECK(isCurrentThread(), "a row cache is used only on its connection's queue");
    if (!row_caching_) return;
    auto context = getContext();
    if (!context) return;
    uint32_t classID = 0;
    if (!context->classIDForTable(table, classID)) return;
    if (classID < row_caches_.size()) row_caches_[classID]->remove(rid);
}

void Connection::removeCachedObjects(uint32_t classID, const RowIdSet& rids) {
    ZORVEL_DCHECK(isCurrentThread(), "a row cache is used only on its connection's queue");
    if (!row_caching_ || classID >= row_caches_.size()) return;
    auto& cache = row_caches_[classID];
    for (int64_t rid : rids) cache->remove(static_cast<uint64_t>(rid));
}

int Connection::errorCode() { return handle_ ? sqlite3_errcode(handle_) : SQLITE_MISUSE; }

std::string Connection::errorMessage() { return handle_ ? sqlite3_errmsg(handle_) : "no database handle"; }

// To the logger rather than standard output, as every diagnostic of the open.
void Connection::printLastError() {
    zorvel::Logger::error(
        formatText("[sqlite error occured], code = %d, msg = %s", errorCode(), errorMessage().c_str()));
}

void Connection::clearStatementCache() {
    clearTransactionStatements();
    point_reads_.clear();
    kept_reads_.clear();
}

void Connection::clearTransactionStatements() {
    for (auto& recent : recent_statements_) recent = nullptr;
    statement_cache_.clear();
}

int Connection::close() {
    clearStatementCache();
    for (auto& statement : transaction_statements_) statement.reset();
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

void Connection::reportTiming(const char* label, int64_t start, int64_t end, const Caller& caller, bool write) {
    const int64_t execute = end - start;
    const int64_t wait = start - caller.submit;
    if (auto database = database_.lock()) {
        if (auto monitor = database->monitor()) {
            monitor->commitCost("DB", write ? "DBWrite" : "DBRead", static_cast<double>(execute));
        }
    }
    if (wait > 50 || execute > 50) {
        zorvel::Logger::warning(formatText("----->sql[%s]", SQLQuery::lastStatementOnThread()));
        zorvel::Logger::warning(
            formatText("----->%s wait[%lldms], execute[%lldms], connection[%p], threadName[%s], mainThread[%d]",
                       label, static_cast<long long>(wait), static_cast<long long>(execute),
                       static_cast<const void*>(this), caller.threadName().c_str(), caller.main_thread ? 1 : 0));
    }
    SQLQuery::forgetStatementOnThread();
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

ReadConnection::CommittedRows ReadConnection::CommittedRows::of(std::shared_ptr<const PendingChanges> changes,
                                                                Context& context) {
    CommittedRows committed;
    if (!changes) return committed;
    // A table that is no managed class has no rows in any row cache.
    for (const auto& [table, rids] : *changes) {
        uint32_t classID = 0;
        if (!rids.empty() && context.classIDForTable(table, classID)) {
            committed.classes.emplace_back(classID, &rids);
            committed.classBits |= classBit(classID);
            committed.rows += rids.size();
        }
    }
    committed.changes = std::move(changes);
    return committed;
}

void ReadConnection::dropCachedRows(const CommittedRows& committed) {
    if (!row_caching_ || committed.classes.empty()) return;
    // A connection that runs no job and never kept a row of these classes
    // has nothing to drop, and is not woken for it: any job it starts from
    // now on reads the committed rows. Busy is read first: a job running
    // now may read from before the commit and keep a row after this look;
    // one that has ended has marked what it kept.
    if (!busy_.load() && (cached_classes_.load() & committed.classBits) == 0) return;
    // Waking every connection that ever kept a row of these tables (with a
    // job on its queue) cost each commit a thread hand-over per connection;
    // the drop waits for the next job here instead. A job running now
    // reads what it read before, as it would have with the drop queued
    // behind it, and whatever it keeps is dropped before the next one.
    std::lock_guard<std::mutex> lock(stale_mutex_);
    if (stale_rows_.size() >= kMaxStaleSets || stale_row_count_ + committed.rows > cache_capacity_) {
        stale_classes_ |= committed.classBits;
    } else {
        // The sets live in `changes`, which is kept with them.
        stale_rows_.push_back(StaleRows{committed.changes, committed.classes});
        stale_row_count_ += committed.rows;
    }
    has_stale_.store(true, std::memory_order_release);
}

void ReadConnection::dropStaleRows() {
    if (!has_stale_.load(std::memory_order_acquire)) return;
    std::vector<StaleRows> stale;
    uint64_t classes = 0;
    {
        std::lock_guard<std::mutex> lock(stale_mutex_);
        stale.swap(stale_rows_);
        classes = stale_classes_;
        stale_classes_ = 0;
        stale_row_count_ = 0;
        has_stale_.store(false, std::memory_order_relaxed);
    }
    for (const auto& set : stale) {
        for (const auto& [classID, rids] : set.classes) removeCachedObjects(classID, *rids);
    }
    if (classes == 0) return;
    for (uint32_t classID = 0; classID < row_caches_.size(); ++classID) {
        if ((classes & classBit(classID)) != 0 && row_caches_[classID]->size() > 0) {
            row_caches_[classID] = std::make_shared<RowCache>(cache_capacity_);
        }
    }
}

bool ReadConnection::runRead(const std::function<void()>& fn, const char* label, const Caller& caller) {
    const int64_t start = nowMilliseconds();
    // A read run inline from a job of this connection must not mark the
    // outer job as finished.
    // Sequentially consistent, as the commit's look at it (`dropCachedRows`).
    const bool was_busy = busy_.exchange(true);
    // Only before an outer job: one running inline from a job of this
    // connection must leave the rows its outer job may still keep to be
    // dropped after it.
    if (!was_busy) dropStaleRows();
    std::string what;
    const bool finished = runCatching(fn, what);
    busy_.store(was_busy);
    if (!finished) zorvel::Logger::error(formatText("<Connection> %s: the read function threw; job ended", label));
    const int64_t end = nowMilliseconds();
    reportTiming(label, start, end, caller, false);
    return finished;
}

bool ReadConnection::executeReadAndWait(const std::function<void()>& fn) {
    if (!fn) return false;
    Caller caller;
    caller.submit = nowMilliseconds();
    std::shared_ptr<zorvel_gen::PlatformThread> callerThread;
    if (auto factory = threadFactory()) {
        caller.main_thread = factory->IsMainThread();
        callerThread = factory->current_thread();
    }
    // The caller's thread stays alive while it waits here.
    caller.waiting_thread = callerThread.get();
    // The handed-over function holds one pointer, so that it needs no
    // allocation of its own.
    struct Job {
        ReadConnection* connection;
        const std::function<void()>* fn;
        const Caller* caller;
        bool finished;
    } job{this, &fn, &caller, false};
    const bool ran = runAndWait(
        queue_,
        [job = &job] { job->finished = job->connection->runRead(*job->fn, "read DB synchronous", *job->caller); },
        callerThread);
    const bool finished = job.finished;
    if (!ran) zorvel::Logger::error(std::string("<Connection> waiting read refused: ") + kWouldDeadlock);
    return ran && finished;
}

void ReadConnection::executeRead(std::function<void()> fn) {
    if (!fn) return;
    Caller caller = currentCaller();
    std::weak_ptr<Connection> weak = weak_from_this();
    queue_->DispatchAsync([weak, fn = std::move(fn), caller = std::move(caller)] {
        auto self = std::static_pointer_cast<ReadConnection>(weak.lock());
        if (!self) return;
        self->runRead(fn, "read DB asynchronous", caller);
    });
}

std::shared_ptr<SQLQuery> ReadConnection::query(const std::string& sql) {
    return SQLQuery::prepare(shared_from_this(), sql, false);
}

// ---------------------------------------------------------------- ReadWriteConnection

ReadWriteConnection::ReadWriteConnection(const std::shared_ptr<Database>& database, const std::string& key)
    : ReadConnection(database, std::string(), key, false), write_queue_(database->writeQueue()) {}

std::shared_ptr<ReadWriteConnection> ReadWriteConnection::create(const std::shared_ptr<Database>& database,
                                                                 const std::string& key) {
    return std::shared_ptr<ReadWriteConnection>(new ReadWriteConnection(database, key));
}

bool ReadWriteConnection::isCurrentThread() { return write_queue_ && write_queue_->IsCurrentThread(); }

bool ReadWriteConnection::onRollback(std::function<void()> restore) {
    ZORVEL_DCHECK(isCurrentThread(), "the read-write connection is used only on the write queue");
    if (!restore || !isInTransaction()) return false;
    struct FunctionStep final : RollbackStep {
        explicit FunctionStep(std::function<void()> f) : restore(std::move(f)) {}
        void rolledBack() override { restore(); }
        std::function<void()> restore;
    };
    rollback_actions_.push_back(std::make_shared<FunctionStep>(std::move(restore)));
    return true;
}

bool ReadWriteConnection::onRollback(std::shared_ptr<RollbackStep> step) {
    ZORVEL_DCHECK(isCurrentThread(), "the read-write connection is used only on the write queue");
    if (!step || !isInTransaction()) return false;
    rollback_actions_.push_back(std::move(step));
    return true;
}

void ReadWriteConnection::cacheStatement(const std::string& sql, const std::shared_ptr<SQLQuery>& statement) {
    if (isInTransaction()) statement_cache_[sql] = statement;
}

std::shared_ptr<SQLQuery> ReadWriteConnection::cachedStatement(std::string_view sql) {
    for (auto* recent : recent_statements_) {
        if (recent != nullptr && recent->first == sql) return recent->second;
    }
    auto found = statement_cache_.find(sql);
    if (found == statement_cache_.end()) return nullptr;
    recent_statements_[next_recent_statement_] = &*found;
    next_recent_statement_ = (next_recent_statement_ + 1) % kRecentStatements;
    return found->second;
}

std::shared_ptr<SQLQuery> ReadWriteConnection::query(const std::string& sql) {
    return SQLQuery::prepare(shared_from_this(), sql, false);
}

std::shared_ptr<SQLQuery> ReadWriteConnection::transactionStatement(TransactionStatement which) {
    static const char* const kTexts[] = {"begin exclusive transaction", "commit transaction", "rollback transaction",
                                         "PRAGMA synchronous = NORMAL"};
    auto& kept = transaction_statements_[which];
    if (!kept) {
        // The level put back is the connection's own, read once.
        const std::string text = which == kRestoreSynchronous
                                     ? "PRAGMA synchronous = " + std::to_string(synchronous_level_)
                                     : std::string(kTexts[which]);
        kept = SQLQuery::prepare(shared_from_this(), text, false, false);
    }
    return kept;
}

bool ReadWriteConnection::runKept(TransactionStatement which) {
    auto statement = transactionStatement(which);
    const bool ok = statement && statement->execute();
    if (statement) statement->reset();
    return ok;
}

bool ReadWriteConnection::begin(TransactionResult& result) {
    // A transaction left open by a failure elsewhere must not swallow this
    // job's work: end it first.
    if (handle_ != nullptr && !sqlite3_get_autocommit(handle_)) rollback();
    aborted_ = false;
    rollback_actions_.clear();
    auto statement = transactionStatement(kBegin);
    if (statement && statement->execute()) {
        statement->reset();
        ++transaction_serial_;
        in_transaction_.store(true, std::memory_order_relaxed);
        return true;
    }
    // Read before the reset, which may set the handle's error again.
    result.code = errorCode();
    result.message = errorMessage();
    if (statement) statement->reset();
    return false;
}

bool ReadWriteConnection::commit(TransactionResult& result) {
    auto statement = transactionStatement(kCommit);
    const bool ok = statement && statement->execute();
    if (ok) {
        in_transaction_.store(false, std::memory_order_relaxed);
    } else {
        result.code = errorCode();
        result.message = errorMessage();
    }
    if (statement) statement->reset();
    // The kept reads stay: each is reset after use and names its table
    // only, so a later transaction runs it as well.
    clearTransactionStatements();
    return ok;
}

void ReadWriteConnection::rollback() {
    // SQLite may already have rolled back on its own (a full disk during
    // COMMIT, for example); a ROLLBACK then would only fail.
    rolling_back_ = true;
    if (handle_ != nullptr && !sqlite3_get_autocommit(handle_)) {
        if (auto statement = transactionStatement(kRollback)) {
            statement->execute();
            statement->reset();
        }
    }
    rolling_back_ = false;
    if (handle_ == nullptr || sqlite3_get_autocommit(handle_)) in_transaction_.store(false, std::memory_order_relaxed);
    // Cached statements belong to the transaction that ended; kept reads
    // do not.
    clearTransactionStatements();
    pending_ = std::make_shared<PendingChanges>();
    last_changed_rows_ = nullptr;
}

void ReadWriteConnection::settleRowWrites(bool committed) {
    std::vector<std::shared_ptr<RollbackStep>> actions;
    actions.swap(rollback_actions_);
    if (committed) return;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        std::string what;
        RollbackStep& step = **it;
        if (!runCatching([&step] { step.rolledBack(); }, what)) {
            zorvel::Logger::error("<Connection> restoring a row after a rollback threw");
        }
    }
}

bool ReadWriteConnection::relaxSynchronous() {
    // SQLite refuses the change inside a transaction; one left open by a
    // failure elsewhere keeps the job at the full level.
    if (handle_ == nullptr || !sqlite3_get_autocommit(handle_)) return false;
    // Read once: only these jobs change it, and every other job puts it back.
    if (synchronous_level_ < 0) {
        sqlite3_exec(
            handle_, "PRAGMA synchronous",
            [](void* out, int columns, char** values, char**) {
                if (columns > 0 && values[0]) *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            },
            &synchronous_level_, nullptr);
    }
    // NORMAL in WAL mode writes the commit to the log without waiting for
    // the disk; a lower level stays as it is.
    if (synchronous_level_ <= 1) return false;
    // Compiled once: a job of this durability runs for every small record,
    // and compiling the two statements each time cost as much as its write.
    return runKept(kRelaxSynchronous);
}

bool ReadWriteConnection::restoreSynchronous() {
    if (handle_ == nullptr) return true;
    // SQLite refuses the change inside a transaction: one left open by a
    // failure elsewhere ends first, as the next begin would end it.
    if (!sqlite3_get_autocommit(handle_)) rollback();
    if (!runKept(kRestoreSynchronous)) {
        zorvel::Logger::error(formatText("<Connection> restoring the synchronous level failed (%s)",
                                         sqlite3_errmsg(handle_)));
        return false;
    }
    return true;
}

TransactionResult ReadWriteConnection::runTransaction(const TransactionFunction& fn, CompletionOnce& onDone,
                                                      const char* label, const Caller& caller,
                                                      WriteDurability durability, int64_t start) {
    ZORVEL_DCHECK(isCurrentThread(), "write jobs run on the write queue");
    if (start < 0) start = nowMilliseconds();
    const int64_t changesBefore = handle_ != nullptr ? sqlite3_total_changes64(handle_) : 0;
    TransactionResult result;
    TransactionCompletion completion;
    busy_.store(true, std::memory_order_relaxed);
    // The level stays relaxed from one job of the process's durability to
    // the next (a transfer records its steps one after another, and each
    // change of the level is a statement compiled again): any other job puts
    // the connection's own level back before it begins.
    if (durability == WriteDurability::kProcess) {
        if (!relaxed_) relaxed_ = relaxSynchronous();
    } else if (relaxed_) {
        relaxed_ = !restoreSynchronous();
    }
    if (!begin(result)) {
        result.outcome = TransactionOutcome::kBeginFailed;
    } else {
        bool rollbackRequested = false;
        std::string what;
        const bool finished = runCatching([&] { fn(rollbackRequested, completion); }, what);
        if (!finished) {
            rollback();
            result.outcome = TransactionOutcome::kRolledBack;
            result.code = SQLITE_ABORT;
            result.message = "the write function threw: " + what;
            zorvel::Logger::error(formatText("<Connection> %s: the write function threw; rolled back", label));
        } else if (aborted_) {
            rollback();
            result.outcome = TransactionOutcome::kRolledBack;
            result.code = last_failure_code_;
            result.message = "a statement failed and ended the transaction: " + last_failure_message_;
        } else if (rollbackRequested) {
            rollback();
            result.outcome = TransactionOutcome::kRolledBack;
        } else if (commit(result)) {
            result.outcome = TransactionOutcome::kCommitted;
            result.code = SQLITE_OK;
            auto changes = std::move(pending_);
            pending_ = std::make_shared<PendingChanges>();
            last_changed_rows_ = nullptr;
            if (!changes->empty()) {
                if (auto database = database_.lock()) database->deliverCommittedChanges(std::move(changes));
            }
        } else {
            result.outcome = TransactionOutcome::kCommitFailed;
            rollback();
        }
    }
    settleRowWrites(result.committed());
    aborted_ = false;
    busy_.store(false, std::memory_order_relaxed);
    // The job's own completion first, then the caller's; each exactly once.
    CompletionOnce(std::move(completion))(result);
    onDone(result);
    const int64_t end = nowMilliseconds();
    reportTiming(label, start, end, caller, true);
    if (result.committed()) refreshPlannerStatistics(handle_, changesBefore, autocommit_changes_);
    return result;
}

TransactionResult ReadWriteConnection::runWaiting(const TransactionFunction& fn, const TransactionCompletion& onDone) {
    CompletionOnce answer(onDone);
    auto refuse = [&answer](const std::string& why) {
        TransactionResult result = TransactionResult::notRun(why);
        answer(result);
        return result;
    };
    if (!fn) return refuse("empty function");
    if (write_queue_->IsCurrentThread()) {
        // The write queue would wait for itself.
        zorvel::Logger::error("<Connection> waiting write job called from inside a write job; not run");
        return refuse("waiting write job called from the write queue");
    }
    if (database_.expired()) return refuse("database gone");
    const Caller caller = currentCaller();
    TransactionResult result = TransactionResult::notRun(kWouldDeadlock);
    auto self = std::static_pointer_cast<ReadWriteConnection>(shared_from_this());
    // Through this connection's queue, which keeps the order of every write
    // job, on to the write queue; either hop is refused where the queue
    // waited on already waits on the one waiting.
    const bool relayed = runAndWait(queue_, [&] {
        // Taken here, so that the wait for the write queue counts as the
        // job's execution.
        const int64_t start = nowMilliseconds();
        if (database_.expired()) {
            result = TransactionResult::notRun("database gone");
            return;
        }
        runAndWait(write_queue_, [&] {
            result = self->runTransaction(fn, answer, "readWrite DB synchronous", caller, WriteDurability::kDisk,
                                          start);
        });
    });
    if (!answer.answered()) {
        if (!relayed || result.message == kWouldDeadlock) {
            zorvel::Logger::error(std::string("<Connection> waiting write job refused: ") + kWouldDeadlock);
        }
        answer(result);
    }
    return result;
}

void ReadWriteConnection::runAsync(TransactionFunction fn, TransactionCompletion onDone, WriteDurability durability) {
    auto answer = std::make_shared<CompletionOnce>(std::move(onDone));
    if (!fn) {
        (*answer)(TransactionResult::notRun("empty function"));
        return;
    }
    Caller caller = currentCaller();
    std::weak_ptr<Connection> weak = weak_from_this();
    // Straight onto the write queue, whose own order keeps the order of the
    // write jobs: a relay through this connection's queue first would cost
    // every job a second thread wake-up before it starts. (A waiting job
    // still relays there; its caller is back only once the job has run, so
    // whatever it queues afterwards comes after it.)
    write_queue_->DispatchAsync([weak, fn = std::move(fn), answer, caller = std::move(caller), durability] {
        auto self = std::static_pointer_cast<ReadWriteConnection>(weak.lock());
        if (!self || self->database_.expired()) {
            (*answer)(TransactionResult::notRun("connection or database gone"));
            return;
        }
        self->runTransaction(fn, *answer, "readWrite DB asynchronous", caller, durability);
    });
}

void ReadWriteConnection::runOutsideTransaction(std::function<void()> fn) {
    if (!fn) return;
    std::weak_ptr<Connection> weak = weak_from_this();
    // Onto the write queue as the asynchronous write jobs go, in order with
    // them.
    write_queue_->DispatchAsync([weak = std::move(weak), fn = std::move(fn)] {
        auto connection = weak.lock();
        if (!connection || connection->database_.expired()) return;
        // Outside a transaction a statement commits by itself, at the
        // connection's own level.
        auto self = std::static_pointer_cast<ReadWriteConnection>(connection);
        if (self->relaxed_) self->relaxed_ = !self->restoreSynchronous();
        std::string what;
        if (!runCatching(fn, what)) zorvel::Logger::error("<Connection> a job outside a transaction threw");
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
