/*
 * Registers, sets up and empties six tables of a user's database, and resets the sync keys held in
 * its Account rows. SetupTables hands its work to SetupAllTables, which pairs names with setup
 * functions and lets RunTableSetupSteps run them. The class keeps no state, so each call works
 * only on the context and connection passed in. RegisterTables, SetupAllTables and ClearTables
 * each spell out the same six tables, so a table added to one list has to be added to the other
 * two.
 */
#include "src/mail_common/root/common_biz_persistent_service.h"

#include "account.h"
#include "account_config.h"
#include "attachment.h"
#include "attendee.h"
#include "compose_signature.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "space.h"
#include "src/mail_common/root/table_setup_steps.h"

namespace wan {

namespace {

constexpr const char* kCommonBizPersistentServiceModule = "CommonBizPersistentService";
// Every row of a table.
constexpr const char* kAllRows = "1=1";

}  // namespace

void CommonBizPersistentService::RegisterTables(const std::shared_ptr<gem::Context>& context) {
    Attendee::registerClass(context);
    Folder::registerClass(context);
    ComposeSignature::registerClass(context);
    Attachment::registerClass(context);
    AccountConfig::registerClass(context);
    Space::registerClass(context);
}

bool CommonBizPersistentService::SetupAllTables(const std::shared_ptr<gem::Context>& context,
                                                const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                std::vector<std::string>* failed) {
    // The functions are passed as pointers, not called here. The string beside each one is the
    // name reported on failure.
    return RunTableSetupSteps({{"Attendee", &Attendee::setupTable},
                               {"Folder", &Folder::setupTable},
                               {"ComposeSignature", &ComposeSignature::setupTable},
                               {"Attachment", &Attachment::setupTable},
                               {"AccountConfig", &AccountConfig::setupTable},
                               {"Space", &Space::setupTable}},
                              context, connection, failed);
}

void CommonBizPersistentService::SetupTables(const std::shared_ptr<gem::Context>& context,
                                             const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    std::vector<std::string> failed;
    // The interface returns void, so the outcome goes no further than this log line. If Folder and
    // Space fail, one message covers both.
    if (SetupAllTables(context, connection, &failed)) return;
    LogError(kCommonBizPersistentServiceModule, "SetupTables", "", "not set up: %s",
             TableSetupStepNames(failed).c_str());
}

void CommonBizPersistentService::Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) {}

void CommonBizPersistentService::PrepareLocalData(const std::shared_ptr<gem::Context>&,
                                                  const std::shared_ptr<gem::ReadWriteConnection>&,
                                                  const std::shared_ptr<Account>&) {}

void CommonBizPersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    // A failed delete is logged by the database layer; the others still run.
    Folder::deleteWithCondition(kAllRows, connection);
    ComposeSignature::deleteWithCondition(kAllRows, connection);
    Attachment::deleteWithCondition(kAllRows, connection);
    AccountConfig::deleteWithCondition(kAllRows, connection);
    Attendee::deleteWithCondition(kAllRows, connection);
    Space::deleteWithCondition(kAllRows, connection);
    // The account rows stay; their sync keys go with the folders, so that
    // the next folder-list and tag syncs are full ones.
    for (const auto& row : Account::allObjects(connection)) {
        if (!row) continue;
        auto emptied = row->mutableCopy();
        // The folder rows are gone by now. With the old key kept, a sync would ask only for later
        // changes, and unchanged folders would not come back.
        emptied->setFolderSyncKey("");
        emptied->setTagSyncKey("");
        // The setters change only the mutable copy; this call writes both emptied keys to the
        // account's row.
        emptied->updateObject(connection);
    }
}

}  // namespace wan
