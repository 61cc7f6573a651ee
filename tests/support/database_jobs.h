// Waiting write and read jobs on a test's database, expected to succeed:
// `Database` derives from DatabaseJobs<Database> and holds its
// `std::shared_ptr<gem::Context> context`.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gem/connection.h"
#include "gem/context.h"
#include "tests/support/statement_trace.h"

namespace quenrak::test {

using WriteJob = std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)>;
using ReadJob = std::function<void(const std::shared_ptr<gem::ReadConnection>&)>;

template <class Database>
struct DatabaseJobs {
    void write(const WriteJob& job) {
        auto result = database().context->executeReadWriteAndWait(job);
        EXPECT_TRUE(result.committed()) << result.message;
    }
    void read(const ReadJob& job) { EXPECT_TRUE(database().context->executeReadAndWait(job)); }

    // Runs each statement of `sql` (separated by ";") in one write job.
    void exec(const std::string& sql) {
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << (error ? error : "");
            sqlite3_free(error);
        });
    }

    // The texts of the INSERT and UPDATE statements `job` ran.
    std::vector<std::string> traced(const WriteJob& job) {
        std::vector<std::string> statements;
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            statements = traceWrites(c->handle(), [&] { job(c); });
        });
        return statements;
    }

private:
    Database& database() { return static_cast<Database&>(*this); }
};

}  // namespace quenrak::test
