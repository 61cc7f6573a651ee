// `WANAccountSQLModel`: the live list of account rows as an item model
// whose rows are `WANAccount`s (the first model made registers the class
// name), with the list operations of `bridge::SQLListModel`.
#pragma once

#include <memory>

#include "bridge/foundation/sql_list_model.h"

namespace wan {
class Account;
}

class WANAccountSQLModel final : public bridge::SQLListModel<wan::Account, wan::Account> {
public:
    WANAccountSQLModel();
    explicit WANAccountSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);
};
