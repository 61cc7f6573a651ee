/*
 * Makes sure the `WANUser` row class is registered before the base list model is constructed.
 */
#include "bridge/user/wan_user_sql_model.h"

#include "bridge/user/wan_user.h"
#include "account.h"
#include "src/skeleton/user/user.h"

namespace {
bool userRowsRegistered() {
    WANUser::registerListClass();
    return true;
}
}  // namespace

// The comma operator registers first, then yields the core argument.
WANUserSQLModel::WANUserSQLModel() : SQLListModel((userRowsRegistered(), std::make_shared<Core>())) {}

WANUserSQLModel::WANUserSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel((userRowsRegistered(), std::move(core)), windowSize) {}
