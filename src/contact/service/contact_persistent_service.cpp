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

namespace wan {

namespace {

constexpr const char* kContactPersistentServiceModule = "ContactPersistentService";

bool executeStatement(const std::shared_ptr<gem::ReadWriteConnection>& connection, const char* sql) {
    auto statement = gem::SQLQuery::prepare(connection, sql, false);
    return statement && statement->execute();
}

}  // namespace

void ContactPersistentService::RegisterTables(const std::shared_ptr<gem::Context>& context) {
    Contact::registerClass(context);
    BadKeyValue::registerClass(context);
    CompanyContact::registerClass(context);
    CompanyName::registerClass(context);
    Department::registerClass(context);
    Member::registerClass(context);
    Organization::registerClass(context);
}

bool ContactPersistentService::SetupAllTables(const std::shared_ptr<gem::Context>& context,
                                              const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    return Contact::setupTable(context, connection) && BadKeyValue::setupTable(context, connection) &&
           CompanyContact::setupTable(context, connection) && CompanyName::setupTable(context, connection) &&
           Department::setupTable(context, connection) && Member::setupTable(context, connection) &&
           Organization::setupTable(context, connection) && executeStatement(connection, kFolderTrigger) &&
           executeStatement(connection, kExtensionTrigger);
}

void ContactPersistentService::SetupTables(const std::shared_ptr<gem::Context>& context,
                                           const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    if (!SetupAllTables(context, connection)) {
        LogError(kContactPersistentServiceModule, "SetupTables", "", "a contact table could not be set up");
    }
}

void ContactPersistentService::Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) {}

void ContactPersistentService::PrepareLocalData(const std::shared_ptr<gem::Context>&,
                                                const std::shared_ptr<gem::ReadWriteConnection>&,
                                                const std::shared_ptr<Account>&) {}

void ContactPersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    Contact::deleteWithCondition("1=1", connection);
}

}  // namespace wan
