// A user database for the mail-common tests: a fresh file in a private
// folder, named after an account address as the accounts kit names it, set
// up by the kit's table step; and a way to see the INSERT and UPDATE texts a
// write job ran; and the same file with one kit's tables on top, for the
// kits' table tests.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "tests/support/database_jobs.h"
#include "tests/support/lookup_monitor.h"
#include "tests/support/temp_dir.h"

namespace mailcommontest {

using quenrak::test::ReadJob;
using quenrak::test::WriteJob;

struct UserDatabase : quenrak::test::DatabaseJobs<UserDatabase> {
    quenrak::test::TempDir dir;
    std::string address;
    std::string path;
    std::shared_ptr<gem::Context> context = std::make_shared<gem::Context>();
    wan::CommonBizPersistentService service;

    // `before` runs on the fresh file before the table step (an older schema).
    explicit UserDatabase(const std::string& email = "ana@example.com", const std::string& before = "")
        : address(email), path(dir.file("user.sqlite")) {
        context->setName(address);
        context->setDBPath(path, nullptr);
        if (!before.empty()) exec(before);
        service.RegisterTables(context);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        auto result = context->setupWithTableMigrationCB(
            [this](const std::shared_ptr<gem::ReadWriteConnection>& c) { service.SetupTables(context, c); });
        EXPECT_TRUE(result.committed()) << result.message;
    }
};

// A user database with the mail-common tables and one kit's tables, and a
// monitor that counts row-cache lookups. `Kit` gives the prefix of the
// context names (kName), registers the kit's classes (Register) and runs its
// table steps (Setup, true when all succeeded).
template <class Kit>
struct KitDatabase : quenrak::test::DatabaseJobs<KitDatabase<Kit>> {
    quenrak::test::TempDir dir;
    std::string path;
    std::shared_ptr<gem::Context> context;
    std::shared_ptr<quenrak::test::LookupMonitor> monitor = std::make_shared<quenrak::test::LookupMonitor>();
    wan::CommonBizPersistentService common;

    // `before` runs on the fresh file before the table steps: an older
    // schema of the same version, whose rows the steps keep.
    explicit KitDatabase(const std::string& before = "") : path(dir.file("user.sqlite")) { open(before); }

    // Sets up a new context over the same file, as the next start does.
    void reopen() {
        context.reset();
        open("");
    }

    void open(const std::string& before) {
        static std::atomic<int> counter{0};
        context = std::make_shared<gem::Context>();
        context->setName(std::string(Kit::kName) + std::to_string(counter.fetch_add(1)) + "@example.com");
        context->setDBPath(path, nullptr);
        context->setMonitor(monitor);
        if (!before.empty()) this->exec("PRAGMA user_version = 1;" + before);
        common.RegisterTables(context);
        Kit::Register(context);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        auto result = context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(wan::CommonBizPersistentService::SetupAllTables(context, c));
            ASSERT_TRUE(Kit::Setup(context, c));
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }
};

using quenrak::test::hex;

}  // namespace mailcommontest
