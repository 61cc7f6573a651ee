// Waiting write and read jobs on a test's database, expected to succeed, and
// small readers of what the file holds:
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
#include "gem/sql_query.h"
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

    // Column 0 of every row of `sql`, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        read([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            ASSERT_TRUE(q) << sql;
            while (q->next()) out.push_back(q->columnTypeAtIndex(0) == SQLITE_NULL ? "NULL" : q->stringValueAtIndex(0));
        });
        return out;
    }
    // Column 0 of the first row, or "<no row>".
    std::string value(const std::string& sql) {
        auto all = column(sql);
        return all.empty() ? "<no row>" : all.front();
    }
    // The bytes of one BLOB (empty for NULL or no row).
    std::string blob(const std::string& sql) {
        std::string out;
        read([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            if (!q || !q->next()) return;
            auto range = q->blobValueAtIndex(0);
            out.assign(static_cast<const char*>(range.data), range.size);
        });
        return out;
    }

private:
    Database& database() { return static_cast<Database&>(*this); }
};

// Bytes as spaced upper-case hex pairs, "0A FF".
inline std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace quenrak::test
