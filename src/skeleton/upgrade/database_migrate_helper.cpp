/*
 * Prepares a gem context for each kind of database in the same order: version numbers first, then
 * migrations and table classes, and last the set-up call that uses them. The account database is
 * set up while the caller waits and the commit result is returned; the user database is set up
 * asynchronously and the result goes to the completion. The table callbacks receive a connection
 * from the context and reach the context itself only through a weak pointer.
 */
#include "src/skeleton/upgrade/database_migrate_helper.h"

#include <utility>

#include "account.h"
#include "account_profile.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/skeleton/registry/service_manager.h"

namespace wan {

namespace {

constexpr const char* kDatabaseMigrateHelperModule = "DatabaseMigrateHelper";

// The one upgrade of the account database with content: the first plain
// account without a parent becomes the current master account, a company
// account (type 0) of the service.
void markMasterAccount(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    // At most one row is changed, because the loop returns after the first match. Without a match
    // nothing is written and the migration simply ends.
    for (const auto& row : Account::allObjects(connection)) {
        if (!row || row->emailProtocolType() != 0 || !row->parentEmail().empty()) continue;
        auto changed = row->mutableCopy();
        changed->setAccountType(0);
        changed->setIsCurAccount(true);
        changed->setIsMasterAccount(true);
        changed->setProviderType(8);
        changed->updateObject(connection);
        return;
    }
}

}  // namespace

bool DatabaseMigrateHelper::MigrateMasterDB(const std::shared_ptr<gem::Context>& context) {
    if (!context) return false;
    context->setLatestVersion(kMasterVersion);
    context->setMinimumVersion(1);
    // Version 2 changes no data; the empty function gives every version from 2 to kMasterVersion a
    // registered migration.
    context->addMigration(2, [](const std::shared_ptr<gem::ReadWriteConnection>&) {});
    context->addMigration(3, markMasterAccount);
    Account::registerClass(context);
    // The callback is handed to the context itself, so a strong capture could make the context
    // keep itself alive.
    std::weak_ptr<gem::Context> weak = context;
    const gem::TransactionResult result =
        context->setupWithTableMigrationCB([weak](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
            if (auto ctx = weak.lock()) Account::setupTable(ctx, connection);
        });
    if (!result.committed()) {
        LogError(kDatabaseMigrateHelperModule, "MigrateMasterDB", "", "the account database set-up failed (code %d)", result.code);
    }
    return result.committed();
}

void DatabaseMigrateHelper::migrate(const std::shared_ptr<gem::Context>& context, SDKRoot*,
                                    std::function<void(bool)> completion) {
    if (!context) {
        // On a null context the completion runs on the caller's thread, before migrate returns.
        if (completion) completion(false);
        return;
    }
    context->setLatestVersion(kUserVersion);
    context->setMinimumVersion(1);
    // With kUserVersion at 5 this registers migrations 2, 3, 4 and 5. Each function captures its
    // number by value, since the loop variable is gone when the migrations run.
    for (int32_t version = 2; version <= kUserVersion; ++version) {
        context->addMigration(version, [version](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
            ServiceManager::UpgradeServiceTables(version, connection);
        });
    }
    context->registerManagedClass("PayloadDAO", kPayloadClassID);
    Account::registerClass(context);
    AccountProfile::registerClass(context);
    ServiceManager::RegisterServiceTables(context);
    std::weak_ptr<gem::Context> weak = context;
    context->asyncSetupWithTableMigrationCB(
        [weak](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
            auto ctx = weak.lock();
            if (!ctx) return;
            // The statement may run on every set-up, as IF NOT EXISTS leaves a present table
            // alone. It comes before loadMaxRIDForClassID, which gets the class id that
            // "PayloadDAO" was registered with above.
            if (auto create = gem::SQLQuery::prepare(connection, kCreatePayloadTable, false)) create->execute();
            ctx->loadMaxRIDForClassID(kPayloadClassID, connection);
            Account::setupTable(ctx, connection);
            AccountProfile::setupTable(ctx, connection);
            ServiceManager::SetupServiceTables(ctx, connection);
        },
        [completion = std::move(completion)](const gem::TransactionResult& result) {
            if (!result.committed()) {
                LogError(kDatabaseMigrateHelperModule, "migrate", "", "the user database set-up failed (code %d)", result.code);
            }
            if (completion) completion(result.committed());
        });
}

}  // namespace wan
