// A mail user database on a real file for the tests of the mail kit's
// database code: the mail-common and mail tables set up at a given version
// (the mail upgrade steps recorded as they run), jobs on it, and its rows
// as text.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "gem/context.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "tests/support/database_jobs.h"
#include "tests/support/temp_dir.h"

namespace mailtest {

// Opens user.sqlite in a temporary directory through one gem::Context, which open replaces each
// time. Both services register their tables on the new context first; the set-up callback then
// creates the common tables before the mail tables, and each migration notes its version in
// upgrades before it runs. A test that reopens the same file resets context and calls open again
// with the version it wants. Since upgrades keeps its entries across opens, it has to be cleared
// to see one open alone.
struct MailDb : quenrak::test::DatabaseJobs<MailDb> {
    quenrak::test::TempDir dir;
    // Initialised from dir, so dir has to be declared before it; members go in reverse order, so
    // context is released before the directory object.
    std::string path = dir.file("user.sqlite");
    std::shared_ptr<gem::Context> context;
    wan::CommonBizPersistentService common;
    wan::MailPersistentService mail;
    std::vector<int32_t> upgrades;

    explicit MailDb(int32_t latest = 5) { open(latest); }

    void open(int32_t latest) {
        context = std::make_shared<gem::Context>();
        context->setName("mia@example.com");
        context->setDBPath(path, nullptr);
        common.RegisterTables(context);
        mail.RegisterTables(context);
        context->setLatestVersion(latest);
        context->setMinimumVersion(1);
        // Steps 2 to 5 are registered whatever latest is: a file made with latest 1 runs none of
        // them until it is opened again with 5.
        for (int32_t version = 2; version <= 5; ++version) {
            context->addMigration(version, [this, version](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                upgrades.push_back(version);
                mail.Upgrade(version, c);
            });
        }
        auto result = context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(wan::CommonBizPersistentService::SetupAllTables(context, c));
            mail.SetupTables(context, c);
        });
        ASSERT_TRUE(result.committed()) << result.message;
    }

    void prepare(int32_t protocol) {
        auto account = std::make_shared<wan::MutableAccount>();
        account->setEmail("mia@example.com");
        account->setEmailProtocolType(protocol);
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { mail.PrepareLocalData(context, c, account); });
    }

    std::vector<std::string> rowsOf(const std::string& sql) {
        std::vector<std::string> out;
        read([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* statement = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(c->handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    // SQLite gives a null pointer for a NULL column, and writing NULL for it keeps
                    // it apart from an empty string.
                    const auto* text = sqlite3_column_text(statement, i);
                    if (i) row += "|";
                    row += text ? reinterpret_cast<const char*>(text) : "NULL";
                }
                out.push_back(row);
            }
            sqlite3_finalize(statement);
        });
        return out;
    }
};

}  // namespace mailtest
