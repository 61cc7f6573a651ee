#include "bridge/account/wan_account_sql_model.h"

#include "account.h"
#include "bridge/records/wan_account.h"

namespace {
bool accountRowsRegistered() {
    WANAccount::registerListClass();
    return true;
}
}  // namespace

WANAccountSQLModel::WANAccountSQLModel() : SQLListModel((accountRowsRegistered(), std::make_shared<Core>())) {}

WANAccountSQLModel::WANAccountSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel((accountRowsRegistered(), std::move(core)), windowSize) {}
