// The outcome of one write job on the read-write connection.
//
// Every write job runs in one exclusive transaction. The job's function runs
// only when the transaction began; a function that throws, a failed commit
// and a transaction SQLite rolled back on its own end in a rollback. Change
// notices go out only for `kCommitted`.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>

namespace gem {

enum class TransactionOutcome {
    kCommitted,
    // The function asked for the rollback or threw, or a statement failed in
    // a way that rolled the whole transaction back (the message says which).
    kRolledBack,
    kBeginFailed,
    kCommitFailed,
    // Nothing ran: no connection, no function, the database is gone, or the
    // call would have waited on its own queue or on a queue waiting on it.
    kNotRun,
};

struct TransactionResult {
    TransactionOutcome outcome = TransactionOutcome::kNotRun;
    // SQLite's result code of the failing step (SQLITE_OK when none failed).
    int code = 0;
    std::string message;
    // Where the code comes from.
    std::string domain = "gem.sqlite";

    bool committed() const { return outcome == TransactionOutcome::kCommitted; }

    // A job that did not run, and why.
    static TransactionResult notRun(const std::string& why) {
        TransactionResult result;
        result.outcome = TransactionOutcome::kNotRun;
        result.code = SQLITE_MISUSE;
        result.message = why;
        return result;
    }
};

// Called on the write queue once the transaction has ended.
using TransactionCompletion = std::function<void(const TransactionResult&)>;

// A completion that is called exactly once: with the first outcome handed
// to it, or, when it goes without one (its job was dropped before it could
// run), with "not run". A completion that throws is logged, not passed on.
// Used by one thread at a time.
class CompletionOnce {
public:
    explicit CompletionOnce(TransactionCompletion completion) : completion_(std::move(completion)) {}
    ~CompletionOnce();
    CompletionOnce(const CompletionOnce&) = delete;
    CompletionOnce& operator=(const CompletionOnce&) = delete;

    // Later calls do nothing.
    void operator()(const TransactionResult& result);
    bool answered() const { return answered_.load(std::memory_order_acquire); }

private:
    TransactionCompletion completion_;
    std::atomic<bool> answered_{false};
};

}  // namespace gem
