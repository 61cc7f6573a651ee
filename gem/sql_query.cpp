#include "gem/sql_query.h"

#include <algorithm>
#include <cstring>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "gem/connection.h"
#include "gem/database.h"
#include "gem/engine.h"

namespace gem {

namespace {

// The last statement prepared on each thread, which the slow-job report
// names. Kept here rather than in the platform thread's values, which take
// a lock and a map look-up: a write job prepares a statement for nearly
// every row it writes, and only the thread itself ever reads its own.
//
// A fixed buffer, not a string: a thread-local string's heap text changes
// with every longer statement, and a leak check made at exit while a
// database thread is replacing it can find no pointer to the new text and
// report it as leaked. A longer statement is cut at its last whole
// character; the report only names it.
constexpr size_t kLastStatementSize = 2048;
thread_local char t_lastStatement[kLastStatementSize];

}  // namespace

void SQLQuery::recordOnThread(std::string_view sql) {
    size_t length = std::min(sql.size(), kLastStatementSize - 1);
    // Never half a UTF-8 sequence: back off its continuation bytes.
    if (length < sql.size()) {
        while (length > 0 && (static_cast<unsigned char>(sql[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(t_lastStatement, sql.data(), length);
    t_lastStatement[length] = '\0';
}

const char* SQLQuery::lastStatementOnThread() { return t_lastStatement; }

void SQLQuery::forgetStatementOnThread() { t_lastStatement[0] = '\0'; }

SQLQuery::SQLQuery(const std::shared_ptr<Connection>& connection, std::string_view sql)
    : connection_(connection), sql_(sql) {}

SQLQuery::~SQLQuery() {
    if (statement_ != nullptr) sqlite3_finalize(statement_);
}

std::shared_ptr<SQLQuery> SQLQuery::prepare(const std::shared_ptr<Connection>& connection, const std::string& sql,
                                            bool useStatementCache, bool recordOnThread) {
    return prepareText(connection, sql, useStatementCache, recordOnThread);
}

std::shared_ptr<SQLQuery> SQLQuery::prepare(const std::shared_ptr<Connection>& connection, const char* sql,
                                            bool useStatementCache, bool recordOnThread) {
    return prepareText(connection, sql ? std::string_view(sql) : std::string_view(), useStatementCache,
                       recordOnThread);
}

std::shared_ptr<SQLQuery> SQLQuery::prepareText(const std::shared_ptr<Connection>& connection, std::string_view sql,
                                                bool useStatementCache, bool recordOnThread) {
    if (recordOnThread) SQLQuery::recordOnThread(sql);
    if (!connection) return nullptr;
    ZORVEL_DCHECK(connection->isCurrentThread(), "a statement is prepared only on its connection's queue");
    if (useStatementCache) {
        if (auto cached = connection->cachedStatement(sql)) {
            cached->bind_position_ = 0;
            sqlite3_reset(cached->statement_);
            return cached;
        }
    }
    std::shared_ptr<SQLQuery> query(new SQLQuery(connection, sql));
    sqlite3* db = connection->handle();
    // The length with the terminating NUL spares SQLite a scan of the text.
    const std::string& text = query->sql_;
    const int rc = db == nullptr ? SQLITE_MISUSE
                                 : sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size() + 1),
                                                      &query->statement_, nullptr);
    if (rc != SQLITE_OK || query->statement_ == nullptr) {
        if (query->statement_ != nullptr) {
            sqlite3_finalize(query->statement_);
            query->statement_ = nullptr;
        }
        // An empty text compiles to no statement at all; that is a failure too.
        const int code = db == nullptr ? SQLITE_MISUSE : sqlite3_errcode(db);
        const int extended = db == nullptr ? SQLITE_MISUSE : sqlite3_extended_errcode(db);
        const char* message = db == nullptr ? "no database handle" : sqlite3_errmsg(db);
        zorvel::Logger::error(formatText("sql parse error sql = (%s) code = %d, extend code = %d, msg (%s)\n",
                                         query->sql_.c_str(), code, extended, message));
        connection->noteStatementFailure(rc == SQLITE_OK ? SQLITE_ERROR : rc, message);
        return nullptr;
    }
    if (useStatementCache) connection->cacheStatement(query->sql_, query);
    return query;
}

void SQLQuery::bind(int64_t value) {
    ++bind_position_;
    sqlite3_bind_int64(statement_, bind_position_, value);
}

void SQLQuery::bind(uint64_t value) { bind(static_cast<int64_t>(value)); }

void SQLQuery::bind(int32_t value) {
    ++bind_position_;
    sqlite3_bind_int(statement_, bind_position_, value);
}

void SQLQuery::bind(bool value) { bind(static_cast<int64_t>(value ? 1 : 0)); }

void SQLQuery::bind(double value) {
    ++bind_position_;
    sqlite3_bind_double(statement_, bind_position_, value);
}

void SQLQuery::bindText(std::string_view value) {
    ++bind_position_;
    // Sized once for every parameter: growing the list later would move the
    // copies SQLite already points at. A position past the last parameter
    // binds nothing, as SQLite would.
    if (texts_.empty() && statement_ != nullptr) texts_.resize(sqlite3_bind_parameter_count(statement_));
    if (bind_position_ > texts_.size()) return;
    std::string& kept = texts_[bind_position_ - 1];
    kept.assign(value);
    sqlite3_bind_text(statement_, bind_position_, kept.data(), static_cast<int>(kept.size()), SQLITE_STATIC);
}

void SQLQuery::bindTextInPlace(std::string_view value) {
    ++bind_position_;
    // An empty text is an empty text, not NULL, also without a buffer.
    static const char kEmpty = 0;
    sqlite3_bind_text(statement_, bind_position_, value.data() != nullptr ? value.data() : &kEmpty,
                      static_cast<int>(value.size()), SQLITE_STATIC);
}

void SQLQuery::bind(const std::string& value) { bindText(value); }

void SQLQuery::bind(const char* value) {
    if (value == nullptr) {
        bindNull();
        return;
    }
    bindText(value);
}

void SQLQuery::bindBlob(const void* data, size_t size) {
    ++bind_position_;
    // SQLite binds NULL for a null pointer; an empty value is an empty BLOB.
    static const char kEmpty = 0;
    sqlite3_bind_blob(statement_, bind_position_, data != nullptr ? data : &kEmpty, static_cast<int>(size),
                      SQLITE_STATIC);
}

void SQLQuery::bindNull() {
    ++bind_position_;
    sqlite3_bind_null(statement_, bind_position_);
}

int SQLQuery::step() {
    if (statement_ == nullptr) return SQLITE_MISUSE;
    auto connection = connection_.lock();
    ZORVEL_DCHECK(!connection || connection->isCurrentThread(), "a statement runs only on its connection's queue");
    // Once SQLite has rolled the job's transaction back, a statement would
    // run on its own, outside any transaction.
    if (connection && connection->transactionAborted()) {
        connection->noteStatementFailure(SQLITE_ABORT, "the transaction was rolled back by an earlier failure");
        return SQLITE_ABORT;
    }
    const int rc = sqlite3_step(statement_);
    if (connection) {
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            connection->noteStatementFailure(rc, sqlite3_errmsg(connection->handle()));
        }
        connection->statementFinishedStep(rc);
    }
    return rc;
}

bool SQLQuery::next() { return step() == SQLITE_ROW; }

bool SQLQuery::execute() {
    if (statement_ == nullptr) return false;
    const int rc = step();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    logFailure("execute", rc);
    return false;
}

bool SQLQuery::reset() {
    bind_position_ = 0;
    if (statement_ == nullptr) return false;
    return sqlite3_reset(statement_) == SQLITE_OK;
}

void SQLQuery::logFailure(const char* what, int rc) {
    auto connection = connection_.lock();
    sqlite3* db = connection ? connection->handle() : nullptr;
    const bool refused = rc == SQLITE_ABORT && connection && connection->transactionAborted();
    const int code = db && !refused ? sqlite3_errcode(db) : rc;
    const int extended = db && !refused ? sqlite3_extended_errcode(db) : rc;
    const char* message = refused ? "refused: the transaction was rolled back by an earlier failure"
                                  : (db ? sqlite3_errmsg(db) : "connection gone");
    zorvel::Logger::error(formatText("sql %s error sql = (%s) code = %d, extend code = %d, msg (%s)\n", what,
                                     sql_.c_str(), code, extended, message));
}

bool SQLQuery::boolValueAtIndex(uint16_t index) { return int32ValueAtIndex(index) != 0; }

int32_t SQLQuery::int32ValueAtIndex(uint16_t index) {
    return statement_ ? sqlite3_column_int(statement_, index) : 0;
}

int64_t SQLQuery::int64ValueAtIndex(uint16_t index) {
    return statement_ ? sqlite3_column_int64(statement_, index) : 0;
}

double SQLQuery::doubleValueAtIndex(uint16_t index) {
    return statement_ ? sqlite3_column_double(statement_, index) : 0.0;
}

std::string SQLQuery::stringValueAtIndex(uint16_t index) {
    if (statement_ == nullptr) return {};
    const auto* text = sqlite3_column_text(statement_, index);
    if (text == nullptr) return {};
    const int length = sqlite3_column_bytes(statement_, index);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

BlobRange SQLQuery::blobValueAtIndex(uint16_t index) {
    if (statement_ == nullptr) return {};
    const void* data = sqlite3_column_blob(statement_, index);
    const int length = sqlite3_column_bytes(statement_, index);
    if (data == nullptr || length <= 0) return {};
    return BlobRange{data, static_cast<size_t>(length)};
}

int SQLQuery::columnTypeAtIndex(uint16_t index) {
    return statement_ ? sqlite3_column_type(statement_, index) : SQLITE_NULL;
}

std::vector<std::string> SQLQuery::columnNames() {
    std::vector<std::string> names;
    if (statement_ == nullptr) return names;
    const int count = sqlite3_column_count(statement_);
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement_, i);
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::shared_ptr<Context> SQLQuery::getContext() const {
    auto connection = connection_.lock();
    if (!connection) return nullptr;
    auto database = connection->getDatabase();
    if (!database) return nullptr;
    return database->context();
}

}  // namespace gem
