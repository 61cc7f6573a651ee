#pragma once
// Small database chores the benchmarks share: a fresh folder and file for
// each run, set-up statements that must not fail, and a one-value read to
// check what a run wrote.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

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

// A new empty folder of that name in the temporary folder, made once per
// process (what an earlier run left there is removed).
inline std::string freshBenchFolder(const std::string& name) {
    std::string folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Removes a run's folder at its end. A database let go just before may
// still be closing on one of its queues, deleting its journal files while
// the folder is walked: an entry that vanishes under the walk is no error,
// and the walk is made again until the folder is gone.
inline void removeBenchFolder(const std::string& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        if (!error && !std::filesystem::exists(folder, error)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "could not remove %s\n", folder.c_str());
}

// Runs set-up SQL; a statement that fails ends the run, since the figures
// would measure something else.
inline void execOrAbort(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "");
        std::abort();
    }
}

}  // namespace quenrak::bench
