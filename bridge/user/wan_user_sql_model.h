// `WANUserSQLModel`: the live list of users (one per "Account" row) as an
// item model whose rows are `WANUser`s (class name "User", registered by the
// first model made), with the list operations of `bridge::SQLListModel`.
// GUI thread only, as every item model.
#pragma once

#include <memory>

#include "bridge/foundation/sql_list_model.h"

namespace wan {
class Account;
class User;
}  // namespace wan

class WANUserSQLModel final : public bridge::SQLListModel<wan::User, wan::Account> {
public:
    // An idle list of row objects of its own (no user builder), started
    // with `setup`.
    WANUserSQLModel();
    // Wraps a list its maker has already started (the SDK's user list).
    explicit WANUserSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);
};
