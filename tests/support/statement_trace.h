// The INSERT and UPDATE statements a piece of work runs on one SQLite
// connection, in order, as their texts: what tests of generated table models
// compare against the exact statements a table must write.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace quenrak::test {

inline std::vector<std::string> traceWrites(sqlite3* handle, const std::function<void()>& work) {
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) {
            std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
            if (sql.rfind("UPDATE", 0) == 0 || sql.rfind("INSERT", 0) == 0) {
                static_cast<std::vector<std::string>*>(out)->push_back(sql);
            }
            return 0;
        },
        &statements);
    work();
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return statements;
}

}  // namespace quenrak::test
