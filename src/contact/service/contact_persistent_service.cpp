#include "src/contact/service/contact_persistent_service.h"

#include "bad_key_value.h"
#include "company_contact.h"
#include "company_name.h"
#include "contact.h"
#include "department.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "member.h"
#include "organization.h"

#include <string>
#include <utility>
#include <vector>

namespace wan {

namespace {

constexpr const char* kContactPersistentServiceModule = "ContactPersistentService";

bool executeStatement(const std::shared_ptr<gem::ReadWriteConnection>& connection, const char* sql) {
    auto statement = gem::SQLQuery::prepare(connection, sql, false);
    return statement && statement->execute();
}

}  // namespace

void ContactPersistentService::RegisterTables(const std::shared_ptr<gem::Context>& context) {
    CompanyName::registerClass(context);
    Contact::registerClass(context);
    BadKeyValue::registerClass(context);
    CompanyContact::registerClass(context);
    Department::registerClass(context);
    Member::registerClass(context);
    Organization::registerClass(context);
}

bool ContactPersistentService::SetupAllTables(const std::shared_ptr<gem::Context>& context,
                                              const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                              std::vector<std::string>* failed) {
    // Every step runs whatever the one before did: a table whose migration
    // failed must not leave the others, or the triggers, uncreated.
    using Step = bool (*)(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&);
    const std::pair<const char*, Step> steps[] = {
        {"CompanyName", &CompanyName::setupTable},       {"Contact", &Contact::setupTable},
        {"BadKeyValue", &BadKeyValue::setupTable},       {"CompanyContact", &CompanyContact::setupTable},
        {"Department", &Department::setupTable},         {"Member", &Member::setupTable},
        {"Organization", &Organization::setupTable},
    };
    bool ok = true;
    const auto note = [&](const char* name, bool done) {
        if (done) return;
        ok = false;
        if (failed) failed->emplace_back(name);
    };
    for (const auto& [name, step] : steps) note(name, step(context, connection));
    note("contact_folder_trigger", executeStatement(connection, kFolderTrigger));
    note("contact_extension_trigger", executeStatement(connection, kExtensionTrigger));
    // The table before its triggers: a trigger whose table is missing would
    // fail every contact write. A trigger that could not be made leaves the
    // search without its copy, not with a stale one (it checks them all).
    // Moved at every set-up too: writes made while a trigger was missing
    // (before a set-up put it back) were never counted.
    const bool stamp = executeStatement(connection, kSearchStampTable) &&
                       executeStatement(connection, kSearchStampSeed) &&
                       executeStatement(connection, "UPDATE ContactSearchStamp SET stamp = stamp + 1");
    note("ContactSearchStamp", stamp);
    if (stamp) {
        for (const auto& trigger : kSearchStampTriggers) note(trigger.name, executeStatement(connection, trigger.statement));
    }
    return ok;
}

void ContactPersistentService::SetupTables(const std::shared_ptr<gem::Context>& context,
                                           const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    std::vector<std::string> failed;
    if (SetupAllTables(context, connection, &failed)) return;
    std::string names;
    for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
    LogError(kContactPersistentServiceModule, "SetupTables", "", "not set up: %s", names.c_str());
}

void ContactPersistentService::Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) {}

void ContactPersistentService::PrepareLocalData(const std::shared_ptr<gem::Context>&,
                                                const std::shared_ptr<gem::ReadWriteConnection>&,
                                                const std::shared_ptr<Account>&) {}

void ContactPersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    Contact::deleteWithCondition("1=1", connection);
}

}  // namespace wan
