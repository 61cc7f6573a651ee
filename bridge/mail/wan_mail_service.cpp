#include "bridge/mail/wan_mail_service.h"

#include <mutex>
#include <unordered_set>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "folder.h"
#include "mail.h"
#include "mail_receiver.h"
#include "session.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/recipient.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "tag.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

using bridge::toQString;
using bridge::toStd;

namespace {

bridge::ProxyCache<WANMailService, zorvel_gen::MailService>& mailServiceProxies() {
    static auto* const instance = new bridge::ProxyCache<WANMailService, zorvel_gen::MailService>;
    return *instance;
}

// The class's first use: the view objects' names, once; the SDK
// configuration's switches, which the shell's own settings and crawl policy
// set again later.
void prepareMailKit() {
    static std::once_flag once;
    std::call_once(once, [] {
        WANFolderItem::registerListClass();
        WANMailItem::registerListClass();
        WANTagItem::registerListClass();
        WANConversation::registerListClass();
        auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        config->setCalendarHelper(false);
        config->setCrawlResource(true);
        config->setCrawlBody(true);
    });
}

std::shared_ptr<zorvel_gen::BaseErrorCallback> invalidAnswer(QObject* receiver, WANMailService::BaseErrorBlock block) {
    auto answer = bridge::mail::baseErrorAnswer(receiver, std::move(block));
    if (answer) answer->call(300, "invalid argument", "");
    return answer;
}

class MailItemAnswer final : public zorvel_gen::MailItemCallback {
public:
    MailItemAnswer(QObject* receiver, WANMailService::MailItemBlock block) : reply_(receiver), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::MailItem>& item) override {
        reply_.answer([block = block_, item = WANMailItem(item)] {
            if (block) block(item);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::MailItemBlock block_;
};

class MailItemsAnswer final : public zorvel_gen::MailItemsCallback {
public:
    MailItemsAnswer(QObject* receiver, WANMailService::MailItemsBlock block)
        : reply_(receiver), block_(std::move(block)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::MailItem>>& items) override {
        reply_.answer([block = block_, items = WANMailItem::fromCore(items)] {
            if (block) block(items);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::MailItemsBlock block_;
};

class AttachmentItemsAnswer final : public zorvel_gen::AttachmentItemsCallback {
public:
    AttachmentItemsAnswer(QObject* receiver, WANMailService::AttachmentItemsBlock block)
        : reply_(receiver), block_(std::move(block)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>>& items) override {
        QList<WANAttachmentItem> wrapped;
        for (const auto& item : items) {
            if (item) wrapped.push_back(WANAttachmentItem(item));
        }
        reply_.answer([block = block_, wrapped] {
            if (block) block(wrapped);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::AttachmentItemsBlock block_;
};

class DraftsAnswer final : public zorvel_gen::DraftsCallback {
public:
    DraftsAnswer(QObject* receiver, WANMailService::DraftsBlock block) : reply_(receiver), block_(std::move(block)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::MailDraft>>& drafts) override {
        QList<WANMailDraft> wrapped;
        for (const auto& draft : drafts) {
            if (draft) wrapped.push_back(WANMailDraft(draft));
        }
        reply_.answer([block = block_, wrapped] {
            if (block) block(wrapped);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::DraftsBlock block_;
};

template <class Wrapper, class Core>
std::vector<std::shared_ptr<Core>> coreItems(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Core>> out;
    for (const Wrapper& wrapper : wrappers) {
        if (wrapper.toCore()) out.push_back(wrapper.toCore());
    }
    return out;
}

std::unordered_set<std::string> idSet(const QStringList& ids) {
    std::unordered_set<std::string> out;
    for (const QString& id : ids) out.insert(toStd(id));
    return out;
}

template <class Model, class Make>
std::unique_ptr<Model> serviceList(const char* operation, bool valid, qint64 windowSize, Make&& make) {
    if (!valid) return nullptr;
    auto core = bridge::guarded(operation, std::forward<Make>(make));
    if (!core) return nullptr;
    return std::make_unique<Model>(std::move(core), windowSize);
}

}  // namespace

const QStringList& WANMailService::operationNames() {
    static const QStringList names{
        "CreateMail", "CreateFinder", "GetDirectoryTree", "GetMailFolderModel", "GetMailFavoriteFolderModel",
        "GetTagSQLModel", "GetFavoriteTagModel", "setMailSendStatusListener", "QueryMailWithId",
        "GetMailConversationSQLModel", "GetMailSQLModelWithFolder", "GetMailSQLModelWithTag",
        "GetMailConversationSQLModelWithTag", "GetUnreadMailSQLModelWithFolder", "GetUnreadMailSQLModelWithTag",
        "GetMailSQLModelWithConversation", "CreateRecipientSQLModelWithMail", "QueryMailsWhereAttendeeIncludeEmail",
        "QueryMailAttachmentsWhereAttendeeIncludeEmail", "QueryUnsavedDrafts", "QuerySendFailureMails", "MarkAllRead",
        "RefreshAllRevokeStatus", "LoadMoreUnreadMailsInFolder", "LoadMoreUnreadMailsInTag", "ChangeMailsFlag",
        "ChangeConversationsFlag", "MarkMailsReadStatus", "MarkConversationReadStatus", "MoveMailsTo",
        "MoveConversationsTo", "DeleteMails", "DeleteConversations", "ImportFromAttachment", "Repair",
    };
    return names;
}

void WANMailService::Install() {
    prepareMailKit();
    bridge::guardedVoid("Install", [] { zorvel_gen::MailService::Install(); });
}

std::shared_ptr<WANMailService> WANMailService::GetInstance(const WANUser& user) {
    prepareMailKit();
    auto core = std::dynamic_pointer_cast<wan::User>(user.toCore());
    if (!core) return nullptr;
    return fromCore(bridge::guarded("GetInstance", [&] { return zorvel_gen::MailService::GetInstance(core); }));
}

std::shared_ptr<WANMailGlobalService> WANMailService::GetGlobalService() {
    prepareMailKit();
    return WANMailGlobalService::fromCore(
        bridge::guarded("GetGlobalService", [] { return zorvel_gen::MailService::GetGlobalService(); }));
}

std::shared_ptr<WANMailService> WANMailService::fromCore(const std::shared_ptr<zorvel_gen::MailService>& core) {
    return mailServiceProxies().get(
        core, [](const std::shared_ptr<zorvel_gen::MailService>& c) { return std::make_shared<WANMailService>(c); });
}

WANMailService::WANMailService(std::shared_ptr<zorvel_gen::MailService> core) : core_(std::move(core)) {
    prepareMailKit();
}

WANMailDraft WANMailService::CreateMail() {
    return WANMailDraft(bridge::guarded("CreateMail", [&] { return core_->CreateMail(); }));
}

WANMailFinder WANMailService::CreateFinder() {
    return WANMailFinder(bridge::guarded("CreateFinder", [&] { return core_->CreateFinder(); }));
}

WANMailDirectoryTree WANMailService::GetDirectoryTree() {
    return WANMailDirectoryTree(bridge::guarded("GetDirectoryTree", [&] { return core_->GetDirectoryTree(); }));
}

std::unique_ptr<WANMailService::FolderItemModel> WANMailService::GetMailFolderModel() {
    return serviceList<FolderItemModel>("GetMailFolderModel", true, -1, [&] { return core_->GetMailFolderModel(); });
}

std::unique_ptr<WANMailService::FolderItemModel> WANMailService::GetMailFavoriteFolderModel() {
    return serviceList<FolderItemModel>("GetMailFavoriteFolderModel", true, -1,
                                        [&] { return core_->GetMailFavoriteFolderModel(); });
}

std::unique_ptr<WANTagItemSQLModel> WANMailService::GetTagSQLModel() {
    return serviceList<WANTagItemSQLModel>("GetTagSQLModel", true, -1, [&] { return core_->GetTagSQLModel(); });
}

std::unique_ptr<WANTagItemSQLModel> WANMailService::GetFavoriteTagModel() {
    return serviceList<WANTagItemSQLModel>("GetFavoriteTagModel", true, -1,
                                           [&] { return core_->GetFavoriteTagModel(); });
}

void WANMailService::setMailSendStatusListener(WANMailSendStatusListener* listener) {
    bridge::guardedVoid("setMailSendStatusListener", [&] {
        core_->set_mail_send_status_listener(WANMailModule::soleSendStatusListener(listener));
    });
}

void WANMailService::QueryMailWithId(const QString& mailId, QObject* receiver, MailItemBlock callback) {
    bridge::guardedVoid("QueryMailWithId", [&] {
        core_->QueryMailWithId(toStd(mailId), std::make_shared<MailItemAnswer>(receiver, callback));
    });
}

std::unique_ptr<WANConversationSQLModel> WANMailService::GetMailConversationSQLModel(
    const WANFolderItem& folder, qint32 windowSize) {
    return serviceList<WANConversationSQLModel>("GetMailConversationSQLModel", !folder.isNull(), windowSize,
                                                [&] { return core_->GetMailConversationSQLModel(folder.toCore(), windowSize); });
}

std::unique_ptr<WANMailItemSQLModel> WANMailService::GetMailSQLModelWithFolder(
    const WANFolderItem& folder, qint32 windowSize) {
    return serviceList<WANMailItemSQLModel>("GetMailSQLModelWithFolder", !folder.isNull(), windowSize,
                                            [&] { return core_->GetMailSQLModelWithFolder(folder.toCore(), windowSize); });
}

std::unique_ptr<WANMailItemSQLModel> WANMailService::GetMailSQLModelWithTag(const WANTagItem& tag, qint32 windowSize) {
    return serviceList<WANMailItemSQLModel>("GetMailSQLModelWithTag", !tag.isNull(), windowSize,
                                            [&] { return core_->GetMailSQLModelWithTag(tag.toCore(), windowSize); });
}

std::unique_ptr<WANConversationSQLModel> WANMailService::GetMailConversationSQLModelWithTag(const WANTagItem& tag,
                                                                                            qint32 windowSize) {
    return serviceList<WANConversationSQLModel>(
        "GetMailConversationSQLModelWithTag", !tag.isNull(), windowSize,
        [&] { return core_->GetMailConversationSQLModelWithTag(tag.toCore(), windowSize); });
}

std::unique_ptr<WANMailItemSQLModel> WANMailService::GetUnreadMailSQLModelWithFolder(
    const WANFolderItem& folder, qint32 windowSize, const QStringList& excludeIds) {
    return serviceList<WANMailItemSQLModel>("GetUnreadMailSQLModelWithFolder", !folder.isNull(), windowSize, [&] {
        return core_->GetUnreadMailSQLModelWithFolder(folder.toCore(), windowSize, idSet(excludeIds));
    });
}

std::unique_ptr<WANMailItemSQLModel> WANMailService::GetUnreadMailSQLModelWithTag(const WANTagItem& tag,
                                                                                  qint32 windowSize,
                                                                                  const QStringList& excludeIds) {
    return serviceList<WANMailItemSQLModel>("GetUnreadMailSQLModelWithTag", !tag.isNull(), windowSize, [&] {
        return core_->GetUnreadMailSQLModelWithTag(tag.toCore(), windowSize, idSet(excludeIds));
    });
}

std::unique_ptr<WANMailItemSQLModel> WANMailService::GetMailSQLModelWithConversation(
    const WANConversation& conversation, qint32 windowSize) {
    return serviceList<WANMailItemSQLModel>("GetMailSQLModelWithConversation", !conversation.isNull(), windowSize, [&] {
        return core_->GetMailSQLModelWithConversation(conversation.toCore(), windowSize);
    });
}

std::unique_ptr<WANRecipientSQLModel> WANMailService::CreateRecipientSQLModelWithMail(
    const WANMailItem& mail, const std::shared_ptr<zorvel_gen::Recipient>& mailList) {
    return serviceList<WANRecipientSQLModel>("CreateRecipientSQLModelWithMail", !mail.isNull(), -1, [&] {
        return core_->CreateRecipientSQLModelWithMail(mail.toCore(), mailList);
    });
}

std::shared_ptr<WANICancel> WANMailService::QueryMailsWhereAttendeeIncludeEmail(const QString& email,
                                                                               QObject* receiver,
                                                                               MailItemsBlock callback) {
    return WANICancel::fromCore(bridge::guarded("QueryMailsWhereAttendeeIncludeEmail", [&] {
        return core_->QueryMailsWhereAttendeeIncludeEmail(toStd(email),
                                                          std::make_shared<MailItemsAnswer>(receiver, callback));
    }));
}

std::shared_ptr<WANICancel> WANMailService::QueryMailAttachmentsWhereAttendeeIncludeEmail(const QString& email,
                                                                                         QObject* receiver,
                                                                                         AttachmentItemsBlock callback) {
    return WANICancel::fromCore(bridge::guarded("QueryMailAttachmentsWhereAttendeeIncludeEmail", [&] {
        return core_->QueryMailAttachmentsWhereAttendeeIncludeEmail(
            toStd(email), std::make_shared<AttachmentItemsAnswer>(receiver, callback));
    }));
}

void WANMailService::QueryUnsavedDrafts(QObject* receiver, DraftsBlock callback) {
    bridge::guardedVoid("QueryUnsavedDrafts",
                        [&] { core_->QueryUnsavedDrafts(std::make_shared<DraftsAnswer>(receiver, callback)); });
}

void WANMailService::QuerySendFailureMails(QObject* receiver, MailItemsBlock callback) {
    bridge::guardedVoid("QuerySendFailureMails",
                        [&] { core_->QuerySendFailureMails(std::make_shared<MailItemsAnswer>(receiver, callback)); });
}

void WANMailService::MarkAllRead(const WANFolderItem& folder, QObject* receiver,
                                 BaseErrorBlock complete) {
    if (folder.isNull()) return (void)invalidAnswer(receiver, complete);
    bridge::guardedVoid("MarkAllRead",
                        [&] { core_->MarkAllRead(folder.toCore(), bridge::mail::baseErrorAnswer(receiver, complete)); });
}

void WANMailService::RefreshAllRevokeStatus(QObject* receiver, BaseErrorBlock callback) {
    bridge::guardedVoid("RefreshAllRevokeStatus",
                        [&] { core_->RefreshAllRevokeStatus(bridge::mail::baseErrorAnswer(receiver, callback)); });
}

std::shared_ptr<WANICancel> WANMailService::LoadMoreUnreadMailsInFolder(
    const WANFolderItem& folder, qint32 length, QObject* receiver, MailItemsBlock complete,
    BaseErrorBlock failure) {
    if (folder.isNull()) return (void)invalidAnswer(receiver, failure), nullptr;
    return WANICancel::fromCore(bridge::guarded("LoadMoreUnreadMailsInFolder", [&] {
        return core_->LoadMoreUnreadMailsInFolder(folder.toCore(), length, std::make_shared<MailItemsAnswer>(receiver, complete),
                                                  bridge::mail::baseErrorAnswer(receiver, failure));
    }));
}

std::shared_ptr<WANICancel> WANMailService::LoadMoreUnreadMailsInTag(const WANTagItem& tag, qint32 length,
                                                                     QObject* receiver, MailItemsBlock complete,
                                                                     BaseErrorBlock failure) {
    if (tag.isNull()) return (void)invalidAnswer(receiver, failure), nullptr;
    return WANICancel::fromCore(bridge::guarded("LoadMoreUnreadMailsInTag", [&] {
        return core_->LoadMoreUnreadMailsInTag(tag.toCore(), length,
                                               std::make_shared<MailItemsAnswer>(receiver, complete),
                                               bridge::mail::baseErrorAnswer(receiver, failure));
    }));
}

void WANMailService::ChangeMailsFlag(const QList<WANMailItem>& mails, qint64 flag, QObject* receiver,
                                     BaseErrorBlock callback) {
    bridge::guardedVoid("ChangeMailsFlag", [&] {
        core_->ChangeMailsFlag(coreItems<WANMailItem, zorvel_gen::MailItem>(mails),
                               static_cast<zorvel_gen::FlagType>(flag), bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

void WANMailService::ChangeConversationsFlag(const QList<WANConversation>& conversations, qint64 flag,
                                             QObject* receiver, BaseErrorBlock callback) {
    bridge::guardedVoid("ChangeConversationsFlag", [&] {
        core_->ChangeConversationsFlag(coreItems<WANConversation, zorvel_gen::Conversation>(conversations),
                                       static_cast<zorvel_gen::FlagType>(flag),
                                       bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

void WANMailService::MarkMailsReadStatus(const QList<WANMailItem>& mails, bool read, QObject* receiver,
                                         BaseErrorBlock callback) {
    bridge::guardedVoid("MarkMailsReadStatus", [&] {
        core_->MarkMailsReadStatus(coreItems<WANMailItem, zorvel_gen::MailItem>(mails), read,
                                   bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

void WANMailService::MarkConversationReadStatus(const QList<WANConversation>& conversations, bool read,
                                                QObject* receiver, BaseErrorBlock callback) {
    bridge::guardedVoid("MarkConversationReadStatus", [&] {
        core_->MarkConversationReadStatus(coreItems<WANConversation, zorvel_gen::Conversation>(conversations), read,
                                          bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

void WANMailService::MoveMailsTo(const QList<WANMailItem>& mails, const WANFolderItem& folder,
                                 QObject* receiver, BaseErrorBlock callback) {
    if (folder.isNull()) return (void)invalidAnswer(receiver, callback);
    bridge::guardedVoid("MoveMailsTo", [&] {
        core_->MoveMailsTo(coreItems<WANMailItem, zorvel_gen::MailItem>(mails), folder.toCore(),
                           bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

void WANMailService::MoveConversationsTo(const QList<WANConversation>& conversations,
                                         const WANFolderItem& folder, QObject* receiver,
                                         BaseErrorBlock callback) {
    if (folder.isNull()) return (void)invalidAnswer(receiver, callback);
    bridge::guardedVoid("MoveConversationsTo", [&] {
        core_->MoveConversationsTo(coreItems<WANConversation, zorvel_gen::Conversation>(conversations), folder.toCore(),
                                   bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

void WANMailService::DeleteMails(const QList<WANMailItem>& mails, QObject* receiver, BaseErrorBlock callback) {
    bridge::guardedVoid("DeleteMails", [&] {
        core_->DeleteMails(coreItems<WANMailItem, zorvel_gen::MailItem>(mails),
                           bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

void WANMailService::DeleteConversations(const QList<WANConversation>& conversations, QObject* receiver,
                                         BaseErrorBlock callback) {
    bridge::guardedVoid("DeleteConversations", [&] {
        core_->DeleteConversations(coreItems<WANConversation, zorvel_gen::Conversation>(conversations),
                                   bridge::mail::baseErrorAnswer(receiver, callback));
    });
}

std::shared_ptr<WANICancel> WANMailService::ImportFromAttachment(const WANAttachmentItem& attachment,
                                                                QObject* receiver, MailItemBlock callback) {
    return WANICancel::fromCore(bridge::guarded("ImportFromAttachment", [&] {
        return core_->ImportFromAttachment(attachment.toCore(), std::make_shared<MailItemAnswer>(receiver, callback));
    }));
}

void WANMailService::Repair(qint32 options, QObject* receiver, BaseErrorBlock callback) {
    bridge::guardedVoid("Repair",
                        [&] { core_->Repair(options, bridge::mail::baseErrorAnswer(receiver, callback)); });
}
