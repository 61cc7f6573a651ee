// The live list models of the mail bridge, each a `bridge::SQLListModel`
// over one core list of table rows; the rows reach the screens through the
// class-name registry as their wrappers (`WANMail`, `WANMailItem`,
// `WANSession`, ...). `fromCore` wraps a list its maker has already started
// (null for none).
#pragma once

#include <QString>
#include <memory>

#include "bridge/foundation/sql_list_model.h"

namespace wan {
class Conversation;
class Mail;
class MailItem;
class MailReceiver;
class MailSearchCondition;
class Recipient;
class Session;
class Tag;
class TagItem;
}  // namespace wan

namespace bridge::mail {

using bridge::BindBlock;
using bridge::LoadMoreBlock;
using bridge::SQLListModel;

}  // namespace bridge::mail

class WANMailSQLModel final : public bridge::mail::SQLListModel<wan::Mail, wan::Mail> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANMailSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANMailItemSQLModel final : public bridge::mail::SQLListModel<wan::MailItem, wan::Mail> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANMailItemSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANConversationSQLModel final : public bridge::mail::SQLListModel<wan::Conversation, wan::Session> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANConversationSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANSessionSQLModel final : public bridge::mail::SQLListModel<wan::Session, wan::Session> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANSessionSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANTagSQLModel final : public bridge::mail::SQLListModel<wan::Tag, wan::Tag> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANTagSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANTagItemSQLModel final : public bridge::mail::SQLListModel<wan::TagItem, wan::Tag> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANTagItemSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANMailReceiverSQLModel final : public bridge::mail::SQLListModel<wan::MailReceiver, wan::MailReceiver> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANMailReceiverSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

class WANRecipientSQLModel final : public bridge::mail::SQLListModel<wan::Recipient, wan::MailReceiver> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANRecipientSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};

// Its rows are `WANMailSearchCondition`s: the first model made registers the
// class name.
class WANMailSearchConditionSQLModel final
    : public bridge::mail::SQLListModel<wan::MailSearchCondition, wan::MailSearchCondition> {
public:
    WANMailSearchConditionSQLModel();
    explicit WANMailSearchConditionSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);
    static std::unique_ptr<WANMailSearchConditionSQLModel> fromCore(std::shared_ptr<Core> core, qint64 windowSize = -1);
};
