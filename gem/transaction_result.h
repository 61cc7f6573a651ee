// The outcome of one write job on the read-write connection.
//
// Every write job runs in one exclusive transaction. The job's function runs
// only when the transaction began; a failed commit is rolled back. Change
// notices go out only for `kCommitted`.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

namespace gem {

enum class TransactionOutcome {
    kCommitted,
    // The function asked for the rollback, or a step of the job failed and
    // the job rolled back (the message says which).
    kRolledBack,
    kBeginFailed,
    kCommitFailed,
    // Nothing ran: no connection, no function, the database is gone, or the
    // call would have waited on its own queue.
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

}  // namespace gem
