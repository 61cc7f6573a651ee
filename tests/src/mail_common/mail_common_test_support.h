// A user database for the mail-common tests: a fresh file in a private
// folder, named after an account address as the accounts kit names it, set
// up by the kit's table step; and a way to see the INSERT and UPDATE texts a
// write job ran.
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
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "tests/support/database_jobs.h"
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

using quenrak::test::hex;

}  // namespace mailcommontest
