// `wan::MailService`: the mail service of one signed-in user, in slot 2 of
// the user's pool. It hands out the live lists of the user's folders, tags,
// conversations and mails, looks single mails up, batches changes of mails
// and conversations into one call of the mail module, answers queries and
// the address search of the mail root, and is the user's mail sync worker
// (refresh and load-more of folders through the sync dispatcher). It also
// keeps the sub-folder lists of the items of its folder list current and a
// folder's unread-since-last-visit count when the folder is visited.
//
// Only the mail kit's factory makes it (then `Init`).
//
// Threads: callers call on "main" and every answer comes on "main" unless
// an operation says otherwise; the caches (lists, tree, excluded folders)
// are touched on "main" only. Asynchronous steps hold the service weakly;
// once it is gone they stop, and an operation that promised an answer
// gives its empty answer. Database reads run on the user database's read
// queues, writes on its write queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "acd/model_delegate.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/service/mail_view_items.h"
#include "src/mail/zorvel_gen/mail_service.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class SDKContext;
class User;

class MailService final : public zorvel_gen::MailService,
                          public ISyncWorker,
                          public acd::ModelDelegate,
                          public BaseObject,
                          public AddressEntrySearchSource,
                          public std::enable_shared_from_this<MailService> {
public:
    static constexpr const char* kModule = "MailService";
    static constexpr const char* kWorkerQueueId = "normal_queue_id";
    static constexpr const char* kMarkReadQueueId = "long_time_task_queue_id";
    static constexpr const char* kLastVisitNotification = "kFolderLastVisitUpdated";
    static constexpr int32_t kSearchLimit = 50;
    static constexpr int32_t kUnreadTagWindow = 50;
    static constexpr int32_t kAddressPriority = 10;
    // The Repair option that resets the mail sync state.
    static constexpr int32_t kRepairMailSync = 1;

    // The folder list and the conditions of the lists, as the service sets
    // them up (code constants).
    static constexpr const char* kFolderCondition = "type <= 8 and type >= 0 and type <> 2 and spaceRID = 0";
    static constexpr const char* kFavoriteFolderCondition =
        "(type <= 8 and type >= 3 or type = 11) and spaceRID = 0 and isFavorited = 1";
    static constexpr const char* kFavoriteTagCondition = "tagValue <> ? and tagValue <> ? and isFavorited = ?";
    static constexpr const char* kConversationCondition = "IFNULL(parentSessionID, '') = '' AND mailCount > 0";

    MailService(std::shared_ptr<SDKContext> context, std::shared_ptr<User> user);
    ~MailService() override;

    void Init();

    // zorvel_gen::MailService
    std::shared_ptr<zorvel_gen::MailDraft> CreateMail() override;
    std::shared_ptr<zorvel_gen::MailFinder> CreateFinder() override;
    std::shared_ptr<zorvel_gen::MailDirectoryTree> GetDirectoryTree() override;
    std::shared_ptr<zorvel_gen::FolderItemModel> GetMailFolderModel() override;
    std::shared_ptr<zorvel_gen::FolderItemModel> GetMailFavoriteFolderModel() override;
    std::shared_ptr<zorvel_gen::TagItemModel> GetTagSQLModel() override;
    std::shared_ptr<zorvel_gen::TagItemModel> GetFavoriteTagModel() override;
    void set_mail_send_status_listener(const std::shared_ptr<zorvel_gen::MailSendStatusListener>& listener) override;
    void QueryMailWithId(const std::string& mailId, const std::shared_ptr<zorvel_gen::MailItemCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ConversationModel> GetMailConversationSQLModel(
        const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t windowSize) override;
    std::shared_ptr<zorvel_gen::MailItemModel> GetMailSQLModelWithFolder(
        const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t windowSize) override;
    std::shared_ptr<zorvel_gen::MailItemModel> GetMailSQLModelWithTag(const std::shared_ptr<zorvel_gen::TagItem>& tag,
                                                                      int32_t windowSize) override;
    std::shared_ptr<zorvel_gen::ConversationModel> GetMailConversationSQLModelWithTag(
        const std::shared_ptr<zorvel_gen::TagItem>& tag, int32_t windowSize) override;
    std::shared_ptr<zorvel_gen::MailItemModel> GetUnreadMailSQLModelWithFolder(
        const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t windowSize,
        const std::unordered_set<std::string>& excludeIds) override;
    std::shared_ptr<zorvel_gen::MailItemModel> GetUnreadMailSQLModelWithTag(
        const std::shared_ptr<zorvel_gen::TagItem>& tag, int32_t windowSize,
        const std::unordered_set<std::string>& excludeIds) override;
    std::shared_ptr<zorvel_gen::MailItemModel> GetMailSQLModelWithConversation(
        const std::shared_ptr<zorvel_gen::Conversation>& conversation, int32_t windowSize) override;
    std::shared_ptr<zorvel_gen::RecipientModel> CreateRecipientSQLModelWithMail(
        const std::shared_ptr<zorvel_gen::MailItem>& mail, const std::shared_ptr<zorvel_gen::Recipient>& recipient) override;
    std::shared_ptr<zorvel_gen::ICancel> QueryMailsWhereAttendeeIncludeEmail(
        const std::string& email, const std::shared_ptr<zorvel_gen::MailItemsCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> QueryMailAttachmentsWhereAttendeeIncludeEmail(
        const std::string& email, const std::shared_ptr<zorvel_gen::AttachmentItemsCallback>& callback) override;
    void QueryUnsavedDrafts(const std::shared_ptr<zorvel_gen::DraftsCallback>& callback) override;
    void QuerySendFailureMails(const std::shared_ptr<zorvel_gen::MailItemsCallback>& callback) override;
    void MarkAllRead(const std::shared_ptr<zorvel_gen::FolderItem>& folder, const Callback& callback) override;
    void RefreshAllRevokeStatus(const Callback& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> LoadMoreUnreadMailsInFolder(
        const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t length,
        const std::shared_ptr<zorvel_gen::MailItemsCallback>& items, const Callback& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> LoadMoreUnreadMailsInTag(const std::shared_ptr<zorvel_gen::TagItem>& tag,
                                                                  int32_t length,
                                                                  const std::shared_ptr<zorvel_gen::MailItemsCallback>& items,
                                                                  const Callback& callback) override;
    void ChangeMailsFlag(const MailItems& mails, zorvel_gen::FlagType flag, const Callback& callback) override;
    void ChangeConversationsFlag(const Conversations& conversations, zorvel_gen::FlagType flag,
                                 const Callback& callback) override;
    void MarkMailsReadStatus(const MailItems& mails, bool read, const Callback& callback) override;
    void MarkConversationReadStatus(const Conversations& conversations, bool read, const Callback& callback) override;
    void MoveMailsTo(const MailItems& mails, const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                     const Callback& callback) override;
    void MoveConversationsTo(const Conversations& conversations, const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                             const Callback& callback) override;
    void DeleteMails(const MailItems& mails, const Callback& callback) override;
    void DeleteConversations(const Conversations& conversations, const Callback& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> ImportFromAttachment(
        const std::shared_ptr<zorvel_gen::AttachmentItem>& attachment,
        const std::shared_ptr<zorvel_gen::MailItemCallback>& callback) override;
    void Repair(int32_t options, const Callback& callback) override;

    // ISyncWorker: named by the user's address; both queue their task on
    // "normal_queue_id" and answer the callback once. Paging older mails is
    // `LoadMore`, the name the dispatcher's worker interface gives it.
    std::string GetName() override;
    void DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void LoadMore(const std::vector<std::shared_ptr<Folder>>& folders,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    // acd::ModelDelegate, from the folder list only.
    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;

    int32_t GetObjectID() override { return kUserSlotMailService; }

    // AddressEntrySearchSource: answers 10; the search answers once (an
    // empty list when the attendee search fails or the service is gone).
    int32_t GetPriority() override { return kAddressPriority; }
    std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(
        const std::string& key, const AddressExcludeSet& exclude,
        const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) override;

    // The oldest unread mail of the folder (of the account for the global
    // unread folder, type 11), or null, to `done` on "main".
    void QueryEarliestMailInFolder(const std::shared_ptr<Folder>& folder,
                                   std::function<void(const std::shared_ptr<Mail>&)> done);

    // Gives each non-system folder item of the folder list the items one
    // level below it that follow it in list order.
    void rebuildSubFolders();

    const std::shared_ptr<User>& user() const { return user_; }

private:
    std::shared_ptr<gem::Context> database() const;
    std::shared_ptr<Account> account() const;
    std::shared_ptr<MailItem> makeItem(const std::shared_ptr<Mail>& row) const;
    std::vector<std::shared_ptr<zorvel_gen::MailItem>> makeItems(const MailRows& rows) const;
    // The mails exchanged with the address, newest first, at most 50, to
    // `answer` once on "main" (no service and no rows on a failure).
    using ExchangedAnswer = std::function<void(const std::shared_ptr<MailService>&, const MailRows&)>;
    std::shared_ptr<zorvel_gen::ICancel> searchExchanged(const std::string& email, ExchangedAnswer answer);
    void fillExcludedFolderRids();
    std::string excludedFolderList() const;
    template <class Item, class Row>
    std::shared_ptr<acd::FilterSortSQLModel<Item, Row>> makeModel(const std::shared_ptr<acd::ModelBuilderEx>& builder,
                                                                  const std::string& condition,
                                                                  const std::string& sort, int64_t window,
                                                                  acd::FilterSortSQLModelImp::BindFunction bind,
                                                                  std::shared_ptr<acd::SQLMaker> maker);
    template <class Rows, class Items, class Join>
    void runBatch(const Items& items, const Callback& callback, Join&& join);

    std::unordered_set<int64_t> excludedFolderRids_;
    const std::shared_ptr<SDKContext> context_;
    const std::shared_ptr<User> user_;
    std::shared_ptr<zorvel_gen::FolderItemModel> folderModel_;
    std::shared_ptr<zorvel_gen::TagItemModel> tagModel_;
    std::shared_ptr<zorvel_gen::FolderItemModel> favoriteFolderModel_;
    std::shared_ptr<zorvel_gen::TagItemModel> favoriteTagModel_;
    NotificationCenter::RegistrationPtr lastVisitRegistration_;
    std::shared_ptr<zorvel_gen::MailDirectoryTree> directoryTree_;
};

template <class Item, class Row>
inline std::shared_ptr<acd::FilterSortSQLModel<Item, Row>> MailService::makeModel(
    const std::shared_ptr<acd::ModelBuilderEx>& builder, const std::string& condition, const std::string& sort,
    int64_t window, acd::FilterSortSQLModelImp::BindFunction bind, std::shared_ptr<acd::SQLMaker> maker) {
    auto db = database();
    auto model = std::make_shared<acd::FilterSortSQLModel<Item, Row>>(db, builder);
    if (!model->setup(db, condition, sort, "", window, std::move(bind), nullptr, false, std::move(maker),
                      acd::ACDVariant(), true)) {
        const std::string email = GetName();
        LogWarning(kModule, "makeModel", "", "list over %s not set up for %s", Row::tableName().c_str(),
                   email.c_str());
    }
    return model;
}

}  // namespace wan
