// A user database with the drive's table for the drive's tests: a fresh file
// in a private folder, set up by the drive's table step.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "netdisk/service/cfile_persistent_service.h"
#include "open_file.h"
#include "tests/support/database_jobs.h"
#include "tests/support/temp_dir.h"

namespace netdisktest {

using quenrak::test::ReadJob;
using quenrak::test::WriteJob;

struct DriveDatabase : quenrak::test::DatabaseJobs<DriveDatabase> {
    quenrak::test::TempDir dir;
    std::string path;
    std::shared_ptr<gem::Context> context = std::make_shared<gem::Context>();
    wan::CFilePersistentService service;

    // `before` runs on the fresh file before the table step (an older schema).
    explicit DriveDatabase(const std::string& email = "ana@example.com", const std::string& before = "")
        : path(dir.file("user.sqlite")) {
        context->setName(email);
        context->setDBPath(path, nullptr);
        if (!before.empty()) exec(before);
        service.RegisterTables(context);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        auto result = context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            EXPECT_TRUE(wan::CFilePersistentService::SetupAllTables(context, c));
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }

    // Inserts a row filled by `fill` and returns it as stored.
    std::shared_ptr<wan::MutableOpenFile> insert(const std::function<void(wan::MutableOpenFile&)>& fill) {
        auto row = std::make_shared<wan::MutableOpenFile>(context);
        fill(*row);
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { EXPECT_TRUE(row->insertObject(c)); });
        return row;
    }

    std::shared_ptr<wan::OpenFile> load(uint64_t rid) {
        std::shared_ptr<wan::OpenFile> row;
        read([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, "SELECT * FROM OpenFile WHERE rid = ?", false);
            q->bind(rid);
            if (q->next()) row = wan::OpenFile::objectFromQuery(q, 0, false);
        });
        return row;
    }
};

}  // namespace netdisktest
