// Connections: one SQLite handle on a database file and the serial platform
// thread on which all of its work runs.
//
// `gem::Database` makes and owns the connections of one file: a pool of read
// connections, one read connection per registered identifier, and the single
// read-write connection. Work is handed over as a function to an execute
// operation, which runs it on the connection's queue and reports how long it
// waited and ran. Write jobs go through the read-write connection's queue
// (which keeps them in order) to the database's write queue and run there
// inside one exclusive transaction: the function runs only when the
// transaction began, a failed commit is rolled back, and change notices are
// sent only after a successful commit. A function that throws ends its job
// like a failure: the transaction is rolled back and the job's completions
// are called once with the outcome.
//
// Threads: a read connection's handle, statements and row cache are used
// only on its own queue; the read-write connection's only on the database's
// write queue (debug builds check both). A waiting execute is refused with a
// failure where it would wait on a queue that waits on the caller (see
// gem/queue_wait.h); the read-write forms also refuse to run when called
// from inside a write job.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "acd/values/iacd_unknown.h"
#include "gem/change_responder.h"
#include "gem/lru_cache.h"
#include "gem/transaction_result.h"

namespace gem {

class Context;
class Database;
class SQLQuery;

// Changes collected during a transaction: table name -> changed row ids.
using PendingChanges = std::map<std::string, RowIdSet>;
using RowCache = LRUCache<uint64_t, std::shared_ptr<void>>;

// How far a write job's commit is made durable before the job ends.
enum class WriteDurability {
    // As the connection is set up: on the disk, surviving a power cut.
    kDisk,
    // Handed to the system's file cache only: it survives the process
    // ending at any moment, but a power cut or a system crash may lose it
    // (never the database's integrity). The next commit made durable on the
    // disk takes it along. For small records rewritten often, whose loss
    // to a power cut costs only repeated work.
    kProcess,
};

// The hooks SQLite calls on every connection; the argument is the connection.
void sqldatabase_update_hook(void* connection, int operation, const char* database, const char* table,
                             sqlite3_int64 rid);
int sqldatabase_commit_hook(void* connection);
void sqldatabase_rollback_hook(void* connection);

class Connection : public IACDUnknown, public std::enable_shared_from_this<Connection> {
public:
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether the caller runs where this connection's statements run.
    virtual bool isCurrentThread() = 0;
    // Called by a row object that a statement of the current write
    // transaction changed: `restore` runs on the write queue, latest first,
    // if the transaction does not commit (rolled back on request, after a
    // throw, by SQLite, or because the commit failed). False, keeping
    // nothing, when no write transaction is open (the change is final).
    virtual bool onRollback(std::function<void()> restore);
    // The same for a step that is its own record (a row's journal entry):
    // kept by reference, with nothing else made for it.
    class RollbackStep {
    public:
        virtual ~RollbackStep() = default;
        virtual void rolledBack() = 0;
    };
    virtual bool onRollback(std::shared_ptr<RollbackStep> step);
    // Tells the write transactions of this connection apart (0 before the
    // first one).
    uint64_t transactionSerial() const { return transaction_serial_; }
    // SQLite rolled the current write transaction back on its own (a
    // statement failed that way): its statements are refused until the job
    // ends, so that nothing runs outside the job's transaction.
    bool transactionAborted() const { return aborted_; }
    // The statement cache of the current write transaction (read-write
    // connection only; the others keep nothing).
    virtual void cacheStatement(const std::string& sql, const std::shared_ptr<SQLQuery>& statement);
    virtual std::shared_ptr<SQLQuery> cachedStatement(std::string_view sql);

    std::shared_ptr<Database> getDatabase() const { return database_.lock(); }
    std::shared_ptr<Context> getContext() const;

    // The row cache of one table class. Used only on this connection's queue.
    void putCachedObject(uint32_t classID, uint64_t rid, std::shared_ptr<void> object);
    std::shared_ptr<void> getCachedObject(uint32_t classID, uint64_t rid);
    void removeCachedObject(const std::string& table, uint64_t rid);
    void removeCachedObjects(uint32_t classID, const RowIdSet& rids);

    // The compiled point read ("SELECT * ... WHERE rid = ?") of one table
    // class, kept between jobs by every connection: the read-write one keeps
    // it past the transactions that end its statement cache, since a reset
    // SELECT holds no lock. `take` leaves the slot empty while the statement
    // is in use, so that a nested read of the same class compiles its own;
    // `keep` puts back a statement that was reset. Used only on this
    // connection's queue.
    std::shared_ptr<SQLQuery> takePointRead(uint32_t classID);
    void keepPointRead(uint32_t classID, std::shared_ptr<SQLQuery> statement);
    // The same for a few reads by condition that a connection runs again
    // and again (a page of a listing looks its items up in every write
    // job), found by their whole text. At most `kKeptReads` texts; the one
    // kept longest ago gives way.
    static constexpr size_t kKeptReads = 8;
    std::shared_ptr<SQLQuery> takeKeptRead(std::string_view sql);
    void keepRead(std::shared_ptr<SQLQuery> statement);
    // Runs `read` on the kept statement of `sql`, or on a fresh one when
    // none is kept or the kept one failed (its table may have changed since
    // it was compiled), and keeps the statement that read. `read` answers
    // whether no statement failed on the way, and starts its output afresh
    // on every call. False, with nothing read, when `sql` does not compile.
    bool readWithKeptStatement(const std::string& sql,
                               const std::function<bool(const std::shared_ptr<SQLQuery>&)>& read);

    // True while a job runs on this connection.
    bool isBusy() const { return busy_.load(std::memory_order_relaxed); }
    // The row-cache mark of a class: its own bit below 63, bit 63 shared by
    // the rest.
    static constexpr uint64_t classBit(uint32_t classID) { return uint64_t{1} << (classID < 63 ? classID : 63); }
    bool isInTransaction() const { return in_transaction_.load(std::memory_order_relaxed); }
    bool isRowCachingOn() const { return row_caching_; }
    const std::string& identifier() const { return identifier_; }
    int errorCode();
    std::string errorMessage();
    // Logs the last error's code and message.
    void printLastError();
    // Also drops the kept point reads and reads by condition.
    void clearStatementCache();
    // The statements cached for one transaction only; the kept point reads
    // and reads by condition stay.
    void clearTransactionStatements();
    int close();

    // On this connection's queue only.
    sqlite3* handle();
    // The first failure while opening, keying or configuring the handle
    // (SQLITE_OK when all succeeded).
    int openResult() const { return open_result_; }
    const std::shared_ptr<zorvel_gen::PlatformThread>& queue() const { return queue_; }

    // Statement failures seen on this connection so far (compile and step),
    // with the last one's code and message. Lets a job tell whether any of
    // its statements failed.
    uint64_t statementFailures() const { return statement_failures_; }
    int lastFailureCode() const { return last_failure_code_; }
    const std::string& lastFailureMessage() const { return last_failure_message_; }
    void noteStatementFailure(int rc, const char* message);
    // Called by every statement after a step; delivers the changes of a
    // statement that committed on its own (outside a transaction).
    void statementFinishedStep(int rc);

protected:
    Connection(const std::shared_ptr<Database>& database, std::string identifier, const std::string& key,
               bool rowCaching, int flags);

    // Who handed a job over, for the slow-job report.
    struct Caller {
        int64_t submit = 0;
        bool main_thread = false;
        std::string thread_name;
        // Set instead of the name by a caller that waits for the job (and so
        // keeps its thread alive meanwhile): the name is needed only when the
        // job turns out to be slow.
        zorvel_gen::PlatformThread* waiting_thread = nullptr;
        std::string threadName() const { return waiting_thread ? waiting_thread->name() : thread_name; }
    };

    // The calling thread, as a job posted from it records it.
    static Caller currentCaller();

    // Logs slow jobs and reports the execution time to the monitor.
    void reportTiming(const char* label, int64_t start, int64_t end, const Caller& caller, bool write);

    friend void sqldatabase_update_hook(void*, int, const char*, const char*, sqlite3_int64);
    friend int sqldatabase_commit_hook(void*);
    friend void sqldatabase_rollback_hook(void*);
    friend class ReadWriteConnection;

    std::weak_ptr<Database> database_;
    sqlite3* handle_ = nullptr;
    std::atomic<bool> busy_{false};
    // The classes this connection ever kept a row of (`classBit`), set on
    // its queue, read by commits on the write queue.
    std::atomic<uint64_t> cached_classes_{0};
    std::atomic<bool> in_transaction_{false};
    const bool row_caching_;
    std::shared_ptr<zorvel_gen::PlatformThread> queue_;
    // Looked up by the text as the caller has it, without making a string
    // of it first: a write job looks a statement up for nearly every row.
    struct StatementTextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using StatementCache =
        std::unordered_map<std::string, std::shared_ptr<SQLQuery>, StatementTextHash, std::equal_to<>>;
    StatementCache statement_cache_;
    // The entries of `statement_cache_` found last, tried first: a write job
    // mostly alternates between a few long statements, whose texts compare
    // faster than they hash. The map's entries stay where they are until it
    // is emptied, which empties these too.
    static constexpr size_t kRecentStatements = 4;
    StatementCache::value_type* recent_statements_[kRecentStatements] = {};
    size_t next_recent_statement_ = 0;
    const std::string identifier_;
    // Written by the update hook, handed on after a successful commit and
    // emptied by a rollback; all on the queue that runs the statements.
    std::shared_ptr<PendingChanges> pending_;
    // Rows changed by a statement running outside a transaction, delivered
    // once that statement has committed.
    std::vector<std::pair<std::string, int64_t>> autocommit_changes_;
    std::vector<std::shared_ptr<RowCache>> row_caches_;
    std::vector<std::shared_ptr<SQLQuery>> point_reads_;
    std::vector<std::shared_ptr<SQLQuery>> kept_reads_;
    // The read-write connection's transaction statements (begin, commit,
    // rollback) and the two that change the synchronous level around a
    // job of the process's durability, compiled once for the handle's life:
    // they name no table, so no schema change can outdate them, and every
    // write job runs them.
    std::shared_ptr<SQLQuery> transaction_statements_[5];
    // The update hook's last table and its row set in `pending_`: the rows
    // of one statement, and mostly of one job, all name the same table.
    // Forgotten whenever `pending_` is emptied or replaced.
    std::string last_changed_table_;
    RowIdSet* last_changed_rows_ = nullptr;
    size_t managed_classes_ = 0;
    uint64_t cache_capacity_ = 1000;
    int open_result_ = SQLITE_OK;
    uint64_t statement_failures_ = 0;
    int last_failure_code_ = SQLITE_OK;
    std::string last_failure_message_;
    // Write transactions (read-write connection, write queue only).
    uint64_t transaction_serial_ = 0;
    bool aborted_ = false;
    bool rolling_back_ = false;
};

class ReadConnection : public Connection, public ChangeResponder {
public:
    static std::shared_ptr<ReadConnection> create(const std::shared_ptr<Database>& database,
                                                  const std::string& identifier, const std::string& key);

    bool isCurrentThread() override;
    // Not registered with the context: the database drops each commit's rows
    // from every read connection's cache itself (`dropCachedRows`), once.
    void didReceiveChanges(const std::string& table, const RowIdSet& rids) override { updateCache(table, rids); }
    // Drops the changed rows from this connection's row cache, as a job on
    // its own queue (after the jobs already queued there).
    virtual void updateCache(const std::string& table, const RowIdSet& rids);
    // The same for every table of one committed transaction, without waking
    // this connection: the rows are dropped by the next job that starts here
    // (before it runs), which is the first one that could read them. The
    // caller's set is kept itself instead of a copy (it is shared by every
    // read connection). Tables without a row cache here keep nothing, nor
    // does an idle connection that never kept a row of the changed tables.
    // The commit's tables are resolved to their classes once for all
    // connections (`CommittedRows::of`).
    struct CommittedRows {
        // The managed classes among the changed tables, with their rows
        // (which live in `changes`).
        std::shared_ptr<const PendingChanges> changes;
        std::vector<std::pair<uint32_t, const RowIdSet*>> classes;
        uint64_t classBits = 0;
        size_t rows = 0;
        static CommittedRows of(std::shared_ptr<const PendingChanges> changes, Context& context);
    };
    void dropCachedRows(const CommittedRows& committed);

    // Runs `fn` on this connection's queue and returns after it ran. False
    // when `fn` threw (logged) or was not run: empty, or refused because
    // this connection's queue waits on the caller.
    bool executeReadAndWait(const std::function<void()>& fn);
    // Queues `fn` and returns at once; dropped when the connection is gone.
    // A throw is logged and ends only that job.
    void executeRead(std::function<void()> fn);

    std::shared_ptr<SQLQuery> query(const std::string& sql);

protected:
    ReadConnection(const std::shared_ptr<Database>& database, const std::string& identifier, const std::string& key,
                   bool rowCaching);

    // False when `fn` threw.
    bool runRead(const std::function<void()>& fn, const char* label, const Caller& caller);

private:
    // Drops what the commits since the last job left to drop (see
    // `dropCachedRows`). On this connection's queue, before a job runs.
    void dropStaleRows();

    // Committed rows not yet dropped from the row cache. Bounded: past
    // `kMaxStaleSets` sets or the row cache's capacity in rows, the caches of
    // the changed classes are dropped whole instead (`stale_classes_`, marks
    // as `classBit`), so that an idle connection keeps no large sets alive.
    struct StaleRows {
        std::shared_ptr<const PendingChanges> changes;
        std::vector<std::pair<uint32_t, const RowIdSet*>> classes;
    };
    static constexpr size_t kMaxStaleSets = 16;
    std::mutex stale_mutex_;
    std::vector<StaleRows> stale_rows_;
    size_t stale_row_count_ = 0;
    uint64_t stale_classes_ = 0;
    std::atomic<bool> has_stale_{false};
};

class ReadWriteConnection : public ReadConnection {
public:
    // The function of a write job: may set the rollback request and may fill
    // a completion that runs on the write queue once the transaction ended.
    using TransactionFunction = std::function<void(bool& rollback, TransactionCompletion& completion)>;

    static std::shared_ptr<ReadWriteConnection> create(const std::shared_ptr<Database>& database,
                                                       const std::string& key);

    bool isCurrentThread() override;
    bool onRollback(std::function<void()> restore) override;
    bool onRollback(std::shared_ptr<RollbackStep> step) override;
    void cacheStatement(const std::string& sql, const std::shared_ptr<SQLQuery>& statement) override;
    std::shared_ptr<SQLQuery> cachedStatement(std::string_view sql) override;

    // The waiting forms return the outcome; the others return at once.
    TransactionResult executeReadWriteAndWaitInTransaction(const std::function<void(bool&)>& fn);
    void executeReadWriteInTransaction2(std::function<void(bool&, TransactionCompletion&)> fn);
    TransactionResult executeReadWriteAndWait(const std::function<void()>& fn);
    void executeReadWrite(std::function<void()> fn);
    void executeReadWrite2(std::function<void(TransactionCompletion&)> fn);
    void executeReadWriteInTransaction(std::function<void(bool&)> fn);

    // The general forms: `onDone`, when set, is called exactly once with the
    // outcome, also when the job could not run or its function threw. The
    // waiting form answers "not run" where it would wait on a queue that
    // waits on the caller.
    TransactionResult runWaiting(const TransactionFunction& fn, const TransactionCompletion& onDone);
    void runAsync(TransactionFunction fn, TransactionCompletion onDone,
                  WriteDurability durability = WriteDurability::kDisk);
    // Runs `fn` on the write queue without a transaction (for work SQLite
    // refuses inside one, like a checkpoint), in order with the write jobs.
    // Returns at once.
    void runOutsideTransaction(std::function<void()> fn);

    std::shared_ptr<SQLQuery> query(const std::string& sql);

private:
    ReadWriteConnection(const std::shared_ptr<Database>& database, const std::string& key);

    // The transaction job; runs on the write queue. Answers `onDone`.
    // `start`: the moment the job reached the connection's queue, when it
    // went through it (the waiting forms); otherwise the job's start here.
    TransactionResult runTransaction(const TransactionFunction& fn, CompletionOnce& onDone, const char* label,
                                     const Caller& caller, WriteDurability durability = WriteDurability::kDisk,
                                     int64_t start = -1);
    // Relaxes the synchronous level for kProcess jobs, outside a
    // transaction; false when nothing changed. `restoreSynchronous` puts the
    // connection's own level back before any other job; false when it could
    // not.
    bool relaxSynchronous();
    bool restoreSynchronous();
    // Set while the level is relaxed: a job of the process's durability
    // leaves it so for the next such job.
    bool relaxed_ = false;
    // The connection's own synchronous level, once read.
    int synchronous_level_ = -1;
    enum TransactionStatement { kBegin = 0, kCommit = 1, kRollback = 2, kRelaxSynchronous = 3, kRestoreSynchronous = 4 };
    // Compiled on first use and kept; null when it does not compile (logged).
    std::shared_ptr<SQLQuery> transactionStatement(TransactionStatement which);
    // Runs one of the kept statements to its end; false when it failed.
    bool runKept(TransactionStatement which);
    bool begin(TransactionResult& result);
    bool commit(TransactionResult& result);
    void rollback();
    // After the transaction ended: the rows it changed keep their changes
    // only when it committed.
    void settleRowWrites(bool committed);

    // Kept from the database, so that the write queue is known also while
    // the database goes.
    const std::shared_ptr<zorvel_gen::PlatformThread> write_queue_;
    std::vector<std::shared_ptr<RollbackStep>> rollback_actions_;
};

}  // namespace gem
