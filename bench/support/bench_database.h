#pragma once
// Small database chores the benchmarks share: a fresh file for each run and
// a one-value read to check what a run wrote.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "gem/context.h"
#include "gem/sql_query.h"

namespace quenrak::bench {

// Removes a database file and the files SQLite keeps beside it.
inline void removeDatabaseFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
}

// The first column of the first row `sql` answers, read on one of the
// context's read connections; -1 when it answers no row.
inline int64_t firstValueOf(const std::shared_ptr<gem::Context>& context, const char* sql) {
    int64_t value = -1;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto q = gem::SQLQuery::prepare(c, sql, false); q && q->next()) value = q->int64ValueAtIndex(0);
    });
    return value;
}

}  // namespace quenrak::bench
