// `WANMailService`: the Qt face of one signed-in account's mail service
// (drafts, finders, the directory tree, the live lists of folders, tags,
// conversations, mails and recipients, and the batch changes of mail items
// and conversations), one proxy per core service (`GetInstance`).
//
// The class's first use (`Install`, `GetInstance`, `GetGlobalService`)
// prepares the Qt side of the mail kit once: the list rows named
// "FolderItem", "MailItem", "TagItem", "Conversation", "Recipient" and
// "Signature" cross as `WANFolderItem`, `WANMailItem`, `WANTagItem`,
// `WANConversation`, `WANRecipient` and `WANSignature`; the SDK
// configuration's calendar helper is switched off and the crawling of
// bodies and inline resources on.
//
// Asynchronous operations take their receiver; each answer reaches it on the
// GUI thread, a completion once, nothing once it is gone. A null folder,
// tag, conversation or mail item is answered (300, "invalid argument")
// without calling the core.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/mail/wan_mail_finder.h"
#include "bridge/mail/wan_mail_global_service.h"
#include "bridge/mail/wan_mail_item.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_views.h"
#include "bridge/mail_common/wan_folder_sql_model.h"
#include "bridge/user/wan_user.h"
#include "src/mail/zorvel_gen/mail_service.h"

class WANMailService {
public:
    using BaseErrorBlock = WANMailItem::BaseErrorBlock;
    using MailItemBlock = std::function<void(const WANMailItem& item)>;
    using MailItemsBlock = std::function<void(const QList<WANMailItem>& items)>;
    using AttachmentItemsBlock = std::function<void(const QList<WANAttachmentItem>& items)>;
    using DraftsBlock = std::function<void(const QList<WANMailDraft>& drafts)>;
    // Its rows are `WANFolderItem`s.
    using FolderItemModel = WANFolderItemSQLModel;

    static const QStringList& operationNames();

    static void Install();
    static std::shared_ptr<WANMailService> GetInstance(const WANUser& user);
    static std::shared_ptr<WANMailGlobalService> GetGlobalService();
    static std::shared_ptr<WANMailService> fromCore(const std::shared_ptr<zorvel_gen::MailService>& core);
    explicit WANMailService(std::shared_ptr<zorvel_gen::MailService> core);
    const std::shared_ptr<zorvel_gen::MailService>& toCore() const { return core_; }

    WANMailDraft CreateMail();
    WANMailFinder CreateFinder();
    WANMailDirectoryTree GetDirectoryTree();
    std::unique_ptr<FolderItemModel> GetMailFolderModel();
    std::unique_ptr<FolderItemModel> GetMailFavoriteFolderModel();
    std::unique_ptr<WANTagItemSQLModel> GetTagSQLModel();
    std::unique_ptr<WANTagItemSQLModel> GetFavoriteTagModel();
    // The one listener of the mail module and of the account's sending
    // state; null removes every listener.
    void setMailSendStatusListener(WANMailSendStatusListener* listener);
    void QueryMailWithId(const QString& mailId, QObject* receiver, MailItemBlock callback);
    std::unique_ptr<WANConversationSQLModel> GetMailConversationSQLModel(
        const WANFolderItem& folder, qint32 windowSize);
    std::unique_ptr<WANMailItemSQLModel> GetMailSQLModelWithFolder(const WANFolderItem& folder,
                                                                   qint32 windowSize);
    std::unique_ptr<WANMailItemSQLModel> GetMailSQLModelWithTag(const WANTagItem& tag, qint32 windowSize);
    std::unique_ptr<WANConversationSQLModel> GetMailConversationSQLModelWithTag(const WANTagItem& tag,
                                                                                qint32 windowSize);
    std::unique_ptr<WANMailItemSQLModel> GetUnreadMailSQLModelWithFolder(
        const WANFolderItem& folder, qint32 windowSize, const QSet<QString>& excludeIds);
    std::unique_ptr<WANMailItemSQLModel> GetUnreadMailSQLModelWithTag(const WANTagItem& tag, qint32 windowSize,
                                                                      const QSet<QString>& excludeIds);
    std::unique_ptr<WANMailItemSQLModel> GetMailSQLModelWithConversation(const WANConversation& conversation,
                                                                         qint32 windowSize);
    // A null recipient lists every recipient of the sent mail.
    std::unique_ptr<WANRecipientSQLModel> CreateRecipientSQLModelWithMail(const WANMailItem& mail,
                                                                          const WANRecipient& mailList);
    std::shared_ptr<WANICancel> QueryMailsWhereAttendeeIncludeEmail(const QString& email, QObject* receiver,
                                                                    MailItemsBlock callback);
    std::shared_ptr<WANICancel> QueryMailAttachmentsWhereAttendeeIncludeEmail(const QString& email, QObject* receiver,
                                                                              AttachmentItemsBlock callback);
    void QueryUnsavedDrafts(QObject* receiver, DraftsBlock callback);
    void QuerySendFailureMails(QObject* receiver, MailItemsBlock callback);
    void MarkAllRead(const WANFolderItem& folder, QObject* receiver,
                     BaseErrorBlock complete);
    void RefreshAllRevokeStatus(QObject* receiver, BaseErrorBlock callback);
    std::shared_ptr<WANICancel> LoadMoreUnreadMailsInFolder(const WANFolderItem& folder,
                                                            qint32 length, QObject* receiver, MailItemsBlock complete,
                                                            BaseErrorBlock failure);
    std::shared_ptr<WANICancel> LoadMoreUnreadMailsInTag(const WANTagItem& tag, qint32 length, QObject* receiver,
                                                         MailItemsBlock complete, BaseErrorBlock failure);
    void ChangeMailsFlag(const QList<WANMailItem>& mails, qint64 flag, QObject* receiver, BaseErrorBlock callback);
    void ChangeConversationsFlag(const QList<WANConversation>& conversations, qint64 flag, QObject* receiver,
                                 BaseErrorBlock callback);
    void MarkMailsReadStatus(const QList<WANMailItem>& mails, bool read, QObject* receiver, BaseErrorBlock callback);
    void MarkConversationReadStatus(const QList<WANConversation>& conversations, bool read, QObject* receiver,
                                    BaseErrorBlock callback);
    void MoveMailsTo(const QList<WANMailItem>& mails, const WANFolderItem& folder,
                     QObject* receiver, BaseErrorBlock callback);
    void MoveConversationsTo(const QList<WANConversation>& conversations,
                             const WANFolderItem& folder, QObject* receiver,
                             BaseErrorBlock callback);
    void DeleteMails(const QList<WANMailItem>& mails, QObject* receiver, BaseErrorBlock callback);
    void DeleteConversations(const QList<WANConversation>& conversations, QObject* receiver, BaseErrorBlock callback);
    std::shared_ptr<WANICancel> ImportFromAttachment(const WANAttachmentItem& attachment,
                                                     QObject* receiver, MailItemBlock callback);
    void Repair(qint32 options, QObject* receiver, BaseErrorBlock callback);

private:
    // The kit's first use, done once.
    static void prepareKit();

    const std::shared_ptr<zorvel_gen::MailService> core_;
};
