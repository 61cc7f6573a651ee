// One prepared SQLite statement on a connection.
//
// Every statement of the layer and of the table models is compiled and run
// through this class. Parameters are bound by a running position (the first
// bind lands on parameter 1; `reset` starts again at 1); columns are read by
// their 0-based result index. A statement belongs to its connection and is
// used only inside a job running on that connection's queue (debug builds
// check it); it holds the connection weakly and never keeps it alive. In a
// write job whose transaction SQLite rolled back on its own, every further
// step is refused with SQLITE_ABORT, so that nothing runs outside it.
//
// Failures to compile or to run are logged at error level with the statement
// text as the code wrote it (a template with "?" placeholders), SQLite's codes
// and message; bound values are never logged.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acd/values/iacd_unknown.h"

namespace gem {

class Connection;
class Context;

// A byte range read from a BLOB column; valid until the next step, reset or
// destruction of the statement.
struct BlobRange {
    const void* data = nullptr;
    size_t size = 0;
};

class SQLQuery : public IACDUnknown {
public:
    // Compiles the first statement of `sql` on `connection`. With
    // `useStatementCache`, a statement of the same text cached by the
    // read-write connection during the current transaction is reset and
    // returned instead. Returns null when the text does not compile (logged).
    // `recordOnThread` false keeps the text out of the calling thread's "sql"
    // value (used for transaction control, so that a slow-job line names the
    // job's own last statement).
    static std::shared_ptr<SQLQuery> prepare(const std::shared_ptr<Connection>& connection, const std::string& sql,
                                             bool useStatementCache, bool recordOnThread = true);
    // The same for a text the code holds as a constant; a cached statement
    // is found without making a string of the text.
    static std::shared_ptr<SQLQuery> prepare(const std::shared_ptr<Connection>& connection, const char* sql,
                                             bool useStatementCache, bool recordOnThread = true);
    // Makes `sql` the calling thread's last statement (the one a slow-job
    // report names), as `prepare` does, for work that reuses a statement
    // compiled earlier or answers without one.
    static void recordOnThread(std::string_view sql);
    // The calling thread's last statement (its first 2047 bytes), and
    // forgetting it once a job has ended (the connections' timing report).
    static const char* lastStatementOnThread();
    static void forgetStatementOnThread();

    ~SQLQuery() override;
    SQLQuery(const SQLQuery&) = delete;
    SQLQuery& operator=(const SQLQuery&) = delete;

    // Each bind moves to the next parameter. Results are ignored: a bind past
    // the last parameter has no effect.
    void bind(int64_t value);
    void bind(uint64_t value);  // the same 64 bits, as SQLite's signed integer
    void bind(int32_t value);
    void bind(bool value);  // 0 or 1, as a 64-bit integer
    void bind(double value);
    void bind(const std::string& value);  // copied (see `texts_`)
    void bind(const char* value);         // copied; null binds NULL
    // Not copied: the bytes must stay alive until the statement has been
    // stepped or reset. A range of length 0 binds an empty BLOB, not NULL.
    void bindBlob(const void* data, size_t size);
    // A text not copied, on the same terms: for values that outlive the
    // statement's next step, such as a row's own columns bound right before
    // the statement that writes them runs.
    void bindTextInPlace(std::string_view value);
    void bindNull();

    // One step; true exactly when a row is available.
    bool next();
    // One step; true on a row or on completion, else logs the failure.
    bool execute();
    // Back to the start, binding again from parameter 1. Bound values stay
    // bound until overwritten.
    bool reset();

    bool boolValueAtIndex(uint16_t index);
    int32_t int32ValueAtIndex(uint16_t index);
    int64_t int64ValueAtIndex(uint16_t index);
    double doubleValueAtIndex(uint16_t index);
    std::string stringValueAtIndex(uint16_t index);
    BlobRange blobValueAtIndex(uint16_t index);
    // SQLITE_INTEGER 1, SQLITE_FLOAT 2, SQLITE_TEXT 3, SQLITE_BLOB 4, SQLITE_NULL 5.
    int columnTypeAtIndex(uint16_t index);
    std::vector<std::string> columnNames();

    // The context of the connection's database; null when any link is gone.
    std::shared_ptr<Context> getContext() const;
    std::shared_ptr<Connection> connection() const { return connection_.lock(); }
    const std::string& sql() const { return sql_; }
    sqlite3_stmt* statement() const { return statement_; }
    uint16_t bindPosition() const { return bind_position_; }

private:
    SQLQuery(const std::shared_ptr<Connection>& connection, std::string_view sql);

    static std::shared_ptr<SQLQuery> prepareText(const std::shared_ptr<Connection>& connection, std::string_view sql,
                                                 bool useStatementCache, bool recordOnThread);

    void bindText(std::string_view value);

    // One step; tells the connection how it ended.
    int step();
    void logFailure(const char* what, int rc);

    std::weak_ptr<Connection> connection_;
    std::string sql_;
    // The statement's own copy of the text bound at each position, which
    // SQLite reads in place: a statement reused for every row of a job then
    // binds its texts without an allocation (SQLite's own copy would be
    // allocated and freed per bind). A buffer changes only when its position
    // is bound again, so bound values stay valid until overwritten.
    std::vector<std::string> texts_;
    sqlite3_stmt* statement_ = nullptr;
    uint16_t bind_position_ = 0;
};

}  // namespace gem
