#include "bridge/mail/wan_mail_models.h"

#include "bridge/records/wan_mail_search_condition.h"
#include "mail_search_condition.h"

// The models' `fromCore` are generated (wan_mail_models_ops.cpp, from
// wan_mail_models.proxy.json).

// No class map entry names search conditions, so their model registers the
// wrapper before its first row is shown.
WANMailSearchConditionSQLModel::WANMailSearchConditionSQLModel() {
    WANMailSearchCondition::registerListClass();
}

WANMailSearchConditionSQLModel::WANMailSearchConditionSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel(std::move(core), windowSize) {
    WANMailSearchCondition::registerListClass();
}
