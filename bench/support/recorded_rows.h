#pragma once
// Rows as SQLite stored them, read back once and written again with
// prepared statements: the direct side of the benchmarks that time an
// entity layer against the very rows it wrote.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quenrak::bench {

// One stored value of any kind.
struct StoredValue {
    int type = SQLITE_NULL;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;
};
using StoredRow = std::vector<StoredValue>;

// The current row of `s`, every column as it is stored.
inline StoredRow storedRowOf(sqlite3_stmt* s) {
    StoredRow row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        StoredValue v;
        v.type = sqlite3_column_type(s, i);
        if (v.type == SQLITE_INTEGER) v.integer = sqlite3_column_int64(s, i);
        if (v.type == SQLITE_FLOAT) v.real = sqlite3_column_double(s, i);
        if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(s, i));
            v.bytes.assign(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
        }
        row.push_back(std::move(v));
    }
    return row;
}

// A statement prepared once and run many times, as a direct caller keeps
// it; a statement that does not prepare ends the benchmark.
struct RawStatement {
    RawStatement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
    }
    ~RawStatement() { sqlite3_finalize(s); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    void bind(const StoredRow& row) {
        for (size_t i = 0; i < row.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const StoredValue& v = row[i];
            switch (v.type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(s, at, v.integer);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(s, at, v.real);
                    break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(s, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(s, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                default:
                    sqlite3_bind_null(s, at);
            }
        }
    }
    // Runs it once and makes it ready for the next run; whether it gave a row.
    bool step() {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_ROW;
    }
    sqlite3_stmt* s = nullptr;
};

}  // namespace quenrak::bench
