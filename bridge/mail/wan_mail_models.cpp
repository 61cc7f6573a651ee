#include "bridge/mail/wan_mail_models.h"

#include "bridge/records/wan_mail_search_condition.h"
#include "mail.h"
#include "mail_receiver.h"
#include "mail_search_condition.h"
#include "session.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/recipient.h"
#include "src/mail/tag/tag_item.h"
#include "tag.h"

namespace {

template <class Model>
std::unique_ptr<Model> wrapList(std::shared_ptr<typename Model::Core> core, qint64 windowSize) {
    if (!core) return nullptr;
    return std::make_unique<Model>(std::move(core), windowSize);
}

}  // namespace

std::unique_ptr<WANMailSQLModel> WANMailSQLModel::fromCore(std::shared_ptr<Core> core, qint64 windowSize) {
    return wrapList<WANMailSQLModel>(std::move(core), windowSize);
}

std::unique_ptr<WANMailItemSQLModel> WANMailItemSQLModel::fromCore(std::shared_ptr<Core> core, qint64 windowSize) {
    return wrapList<WANMailItemSQLModel>(std::move(core), windowSize);
}

std::unique_ptr<WANConversationSQLModel> WANConversationSQLModel::fromCore(std::shared_ptr<Core> core,
                                                                           qint64 windowSize) {
    return wrapList<WANConversationSQLModel>(std::move(core), windowSize);
}

std::unique_ptr<WANSessionSQLModel> WANSessionSQLModel::fromCore(std::shared_ptr<Core> core, qint64 windowSize) {
    return wrapList<WANSessionSQLModel>(std::move(core), windowSize);
}

std::unique_ptr<WANTagSQLModel> WANTagSQLModel::fromCore(std::shared_ptr<Core> core, qint64 windowSize) {
    return wrapList<WANTagSQLModel>(std::move(core), windowSize);
}

std::unique_ptr<WANTagItemSQLModel> WANTagItemSQLModel::fromCore(std::shared_ptr<Core> core, qint64 windowSize) {
    return wrapList<WANTagItemSQLModel>(std::move(core), windowSize);
}

std::unique_ptr<WANMailReceiverSQLModel> WANMailReceiverSQLModel::fromCore(std::shared_ptr<Core> core,
                                                                           qint64 windowSize) {
    return wrapList<WANMailReceiverSQLModel>(std::move(core), windowSize);
}

std::unique_ptr<WANRecipientSQLModel> WANRecipientSQLModel::fromCore(std::shared_ptr<Core> core, qint64 windowSize) {
    return wrapList<WANRecipientSQLModel>(std::move(core), windowSize);
}

// No class map entry names search conditions, so their model registers the
// wrapper before its first row is shown.
WANMailSearchConditionSQLModel::WANMailSearchConditionSQLModel() {
    WANMailSearchCondition::registerListClass();
}

WANMailSearchConditionSQLModel::WANMailSearchConditionSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel(std::move(core), windowSize) {
    WANMailSearchCondition::registerListClass();
}

std::unique_ptr<WANMailSearchConditionSQLModel> WANMailSearchConditionSQLModel::fromCore(std::shared_ptr<Core> core,
                                                                                         qint64 windowSize) {
    return wrapList<WANMailSearchConditionSQLModel>(std::move(core), windowSize);
}
