// The generated interface of the per-account mail service: live lists of
// folders, tags, conversations and mails, single-mail lookups, batched
// changes of mails and conversations, and queries. Slot order is the order
// below; the bridge calls it by that order.
//
// Every operation returns at once; each callback is called at most once
// (exactly once where the operation's comment says it answers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "folder.h"
#include "mail.h"
#include "mail_receiver.h"
#include "session.h"
#include "src/mail/zorvel_gen/mail_items.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/zorvel_gen/recipients.h"
#include "tag.h"

namespace wan {
// Forward declarations are enough, because the aliases below only name these classes as template
// arguments and instantiate nothing. These are the wan classes; inside zorvel_gen an unqualified
// TagItem, MailItem or Conversation means the generated interface instead.
class Conversation;
class MailItem;
class Recipient;
class TagItem;
class User;
}  // namespace wan

namespace zorvel_gen {

using FolderItemModel = acd::FilterSortSQLModel<wan::FolderItem, wan::Folder>;
using TagItemModel = acd::FilterSortSQLModel<wan::TagItem, wan::Tag>;
using ConversationModel = acd::FilterSortSQLModel<wan::Conversation, wan::Session>;
using MailItemModel = acd::FilterSortSQLModel<wan::MailItem, wan::Mail>;
using RecipientModel = acd::FilterSortSQLModel<wan::Recipient, wan::MailReceiver>;

// Inserting, removing or reordering a virtual function shifts the slot of those after it, while
// the static functions take none. Callbacks come in by const reference and may be called after the
// operation has returned, so an implementation must copy the shared_ptr to keep it alive until
// then.
class MailService {
public:
    using Callback = std::shared_ptr<BaseErrorCallback>;
    using MailItems = std::vector<std::shared_ptr<MailItem>>;
    using Conversations = std::vector<std::shared_ptr<Conversation>>;

    virtual ~MailService() = default;

    // The mail kit's factories, registered with the service manager.
    static void Install();
    // The service of the user (slot 2 of its pool), or null.
    static std::shared_ptr<MailService> GetInstance(const std::shared_ptr<wan::User>& user);
    // The process-wide mail service (slot 17), or null.
    static std::shared_ptr<MailGlobalService> GetGlobalService();

    virtual std::shared_ptr<MailDraft> CreateMail() = 0;
    // Keyword, scope, folder and callbacks are set on the finder itself, and its pages build on
    // earlier Search calls, so two independent searches should not share one finder.
    virtual std::shared_ptr<MailFinder> CreateFinder() = 0;
    // The tree is built over the four list getters that follow and stays empty until its proxy
    // first reports a change or a reset. No entries right after this call therefore does not mean
    // that the account has no folders.
    virtual std::shared_ptr<MailDirectoryTree> GetDirectoryTree() = 0;
    // The directory tree relies on this list placing a parent before its children. With A, then B
    // inside A, then C inside B, expanding A makes B and C visible; were C met before B, it would
    // not be recognised as a descendant in time.
    virtual std::shared_ptr<FolderItemModel> GetMailFolderModel() = 0;
    virtual std::shared_ptr<FolderItemModel> GetMailFavoriteFolderModel() = 0;
    virtual std::shared_ptr<TagItemModel> GetTagSQLModel() = 0;
    // A favourited tag can show up both here and among the tags of GetTagSQLModel. The item from
    // this list has category 0 and sorts by favourite order; the other has category 3 and sorts by
    // tag value, except for the flag and importance tags, which have category 0 either way.
    virtual std::shared_ptr<TagItemModel> GetFavoriteTagModel() = 0;
    // Unlike the one-shot callbacks, the listener is told repeatedly: progress and step changes
    // arrive for each mail being sent, identified by its row id in decimal.
    virtual void set_mail_send_status_listener(const std::shared_ptr<MailSendStatusListener>& listener) = 0;
    // The callback has no error argument and its item may be null, so test the item before use; a
    // null does not tell why there is no mail.
    virtual void QueryMailWithId(const std::string& mailId, const std::shared_ptr<MailItemCallback>& callback) = 0;
    virtual std::shared_ptr<ConversationModel> GetMailConversationSQLModel(const std::shared_ptr<FolderItem>& folder,
                                                                           int32_t windowSize) = 0;
    virtual std::shared_ptr<MailItemModel> GetMailSQLModelWithFolder(const std::shared_ptr<FolderItem>& folder,
                                                                     int32_t windowSize) = 0;
    virtual std::shared_ptr<MailItemModel> GetMailSQLModelWithTag(const std::shared_ptr<TagItem>& tag,
                                                                  int32_t windowSize) = 0;
    virtual std::shared_ptr<ConversationModel> GetMailConversationSQLModelWithTag(const std::shared_ptr<TagItem>& tag,
                                                                                  int32_t windowSize) = 0;
    virtual std::shared_ptr<MailItemModel> GetUnreadMailSQLModelWithFolder(
        const std::shared_ptr<FolderItem>& folder, int32_t windowSize, const std::unordered_set<std::string>& excludeIds) = 0;
    virtual std::shared_ptr<MailItemModel> GetUnreadMailSQLModelWithTag(
        const std::shared_ptr<TagItem>& tag, int32_t windowSize, const std::unordered_set<std::string>& excludeIds) = 0;
    virtual std::shared_ptr<MailItemModel> GetMailSQLModelWithConversation(
        const std::shared_ptr<Conversation>& conversation, int32_t windowSize) = 0;
    // The `recipient` argument is the generated interface, while the model's items are
    // wan::Recipient, a separate class of the same name.
    virtual std::shared_ptr<RecipientModel> CreateRecipientSQLModelWithMail(const std::shared_ptr<MailItem>& mail,
                                                                            const std::shared_ptr<Recipient>& recipient) = 0;
    // The callback carries only mails, so a failure cannot be told through it. Since it is called
    // at most once and perhaps not at all, do not make cleanup depend on it.
    virtual std::shared_ptr<ICancel> QueryMailsWhereAttendeeIncludeEmail(
        const std::string& email, const std::shared_ptr<MailItemsCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> QueryMailAttachmentsWhereAttendeeIncludeEmail(
        const std::string& email, const std::shared_ptr<AttachmentItemsCallback>& callback) = 0;
    virtual void QueryUnsavedDrafts(const std::shared_ptr<DraftsCallback>& callback) = 0;
    virtual void QuerySendFailureMails(const std::shared_ptr<MailItemsCallback>& callback) = 0;
    virtual void MarkAllRead(const std::shared_ptr<FolderItem>& folder, const Callback& callback) = 0;
    virtual void RefreshAllRevokeStatus(const Callback& callback) = 0;
    // Mails and outcome travel through separate callbacks, and this interface fixes no order
    // between them. Code that needs both should wait for both.
    virtual std::shared_ptr<ICancel> LoadMoreUnreadMailsInFolder(const std::shared_ptr<FolderItem>& folder,
                                                                 int32_t length,
                                                                 const std::shared_ptr<MailItemsCallback>& items,
                                                                 const Callback& callback) = 0;
    virtual std::shared_ptr<ICancel> LoadMoreUnreadMailsInTag(const std::shared_ptr<TagItem>& tag, int32_t length,
                                                              const std::shared_ptr<MailItemsCallback>& items,
                                                              const Callback& callback) = 0;
    // One flag value goes to the entire batch, and one callback answers for it: three mails give
    // at most one call, not three. FlagType::None stands for no flag.
    virtual void ChangeMailsFlag(const MailItems& mails, FlagType flag, const Callback& callback) = 0;
    virtual void ChangeConversationsFlag(const Conversations& conversations, FlagType flag,
                                         const Callback& callback) = 0;
    // `read` has the opposite sense of MailItem::set_unread: true here corresponds to
    // set_unread(false).
    virtual void MarkMailsReadStatus(const MailItems& mails, bool read, const Callback& callback) = 0;
    virtual void MarkConversationReadStatus(const Conversations& conversations, bool read,
                                            const Callback& callback) = 0;
    // MailItem::folder() is null while the folder is not cached, so check a target taken from
    // another mail before passing it on.
    virtual void MoveMailsTo(const MailItems& mails, const std::shared_ptr<FolderItem>& folder,
                             const Callback& callback) = 0;
    virtual void MoveConversationsTo(const Conversations& conversations, const std::shared_ptr<FolderItem>& folder,
                                     const Callback& callback) = 0;
    virtual void DeleteMails(const MailItems& mails, const Callback& callback) = 0;
    virtual void DeleteConversations(const Conversations& conversations, const Callback& callback) = 0;
    // The callback's item may be null here too, and there is no separate error callback.
    virtual std::shared_ptr<ICancel> ImportFromAttachment(const std::shared_ptr<AttachmentItem>& attachment,
                                                          const std::shared_ptr<MailItemCallback>& callback) = 0;
    // `options` is a plain integer without a named type, so the compiler cannot catch a wrong
    // value. This is the last slot; adding a new operation after it leaves the existing positions
    // unchanged.
    virtual void Repair(int32_t options, const Callback& callback) = 0;
};

}  // namespace zorvel_gen
