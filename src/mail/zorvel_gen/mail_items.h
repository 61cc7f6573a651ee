// The generated interfaces of the mail kit's view objects as the mail
// service hands them out: a mail, a conversation, a tag, their tag lists,
// and the callbacks that carry them (an attachment is the mail-common
// kit's). The draft, finder and tree kits add their operations. Slot order
// is the order below.
//
// Threads: a view object is used from the thread of the list or the call
// that made it ("main" for the user interface); callbacks are called at
// most once, on a core thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "driver/zorvel_gen/model_source.h"
#include "src/calendar_min/zorvel_gen/body.h"
#include "src/calendar_min/zorvel_gen/calendar_event_item.h"
#include "src/mail/global/mail_crawl_policy.h"
#include "src/mail/zorvel_gen/biz_config.h"
#include "src/mail/zorvel_gen/mail_revoke.h"
#include "src/mail/zorvel_gen/mail_values.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"
#include "src/mail_common/zorvel_gen/attachments.h"
#include "src/mail_common/zorvel_gen/folder_item.h"
#include "src/mail_common/zorvel_gen/recipients.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace zorvel_gen {

// The flag of a mail: none, the red flag (tag "1"), the complete flag ("2").
enum class FlagType : int32_t { None = 0, Red = 1, Complete = 2 };

class MailDraft;
class TagItem;

// The tags of a mail or a conversation as tag items (the flag values and
// the local important tag are not among them).
class Tags {
public:
    virtual ~Tags() = default;
    virtual int32_t count() = 0;
    // Null for an index outside 0 .. count - 1.
    virtual std::shared_ptr<TagItem> item(int32_t index) = 0;
    virtual std::shared_ptr<TagItem> CreateTag(const std::string& name, int32_t type) = 0;
    virtual void AddTag(const std::shared_ptr<TagItem>& tag) = 0;
};

// The recall of a sent mail.
class RevokeExecutor {
public:
    virtual ~RevokeExecutor() = default;
    // Asks the service to recall the mail; `callback` hears whether the
    // recall started (code 0) or the request's error.
    virtual void Run(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    // Replaces the callback that hears the final recall state.
    virtual void OnFinish(const std::shared_ptr<MailRevokeInfoCallback>& callback) = 0;
    // The recall state known now, or null.
    virtual std::shared_ptr<MailRevokeInfo> result() = 0;
};

class BodyCallback {
public:
    virtual ~BodyCallback() = default;
    virtual void call(const std::shared_ptr<Body>& body) = 0;
};

class ScanResultCallback {
public:
    virtual ~ScanResultCallback() = default;
    virtual void call(const std::shared_ptr<ScanResult>& result) = 0;
};

class MailItem {
public:
    virtual ~MailItem() = default;
    virtual std::shared_ptr<User> user() = 0;
    virtual std::string entry_id() = 0;
    virtual std::string item_id() = 0;
    virtual std::string subject() = 0;
    virtual std::string brief() = 0;
    virtual int64_t send_date() = 0;
    virtual bool is_replied() = 0;
    virtual bool is_forwarded() = 0;
    virtual bool is_important() = 0;
    virtual void set_important(bool important) = 0;
    virtual FlagType flag() = 0;
    virtual void set_flag(FlagType flag) = 0;
    virtual bool unread() = 0;
    virtual void set_unread(bool unread) = 0;
    virtual std::shared_ptr<Recipients> to_recipients() = 0;
    virtual std::shared_ptr<Recipients> cc_recipients() = 0;
    virtual std::shared_ptr<Recipients> bcc_recipients() = 0;
    virtual std::shared_ptr<AddressEntry> sender() = 0;
    virtual std::shared_ptr<AddressEntry> from() = 0;
    virtual std::shared_ptr<AddressEntry> mail_from() = 0;
    // Null while the folder is not in the user's folder cache.
    virtual std::shared_ptr<FolderItem> folder() = 0;
    virtual bool is_send_by_self() = 0;
    virtual bool read_status_valid() = 0;
    virtual std::shared_ptr<Attachments> attachments() = 0;
    virtual std::shared_ptr<Attachments> resources() = 0;
    // Null for a mail that is not being (or failed) sending.
    virtual std::shared_ptr<MailSendStatus> send_status() = 0;
    virtual std::shared_ptr<MailRecipientReadStatus> recipient_read_status() = 0;
    virtual std::shared_ptr<Tags> tags() = 0;
    virtual int32_t custom_tag_count() = 0;
    // Null for a mail without an invitation.
    virtual std::shared_ptr<CalendarEventItem> calendar_event() = 0;
    virtual void Loadbody(const std::shared_ptr<BodyCallback>& callback,
                          const std::shared_ptr<BaseErrorCallback>& failback) = 0;
    virtual void ScanSafety(const std::shared_ptr<ScanResultCallback>& callback,
                            const std::shared_ptr<BaseErrorCallback>& failback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<MailDraft> Copy() = 0;
    virtual std::shared_ptr<MailDraft> Forward(bool withAttachments) = 0;
    virtual std::shared_ptr<MailDraft> Reply() = 0;
    virtual std::shared_ptr<MailDraft> ReplyAll() = 0;
    virtual void MoveTo(const std::shared_ptr<FolderItem>& folder, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void ReportAsSpam() = 0;
    virtual std::shared_ptr<MailDraft> ForwardAsEml() = 0;
    virtual std::shared_ptr<MailDraft> ReEdit() = 0;
    virtual void Resend() = 0;
    virtual bool revokable() = 0;
    virtual std::shared_ptr<RevokeExecutor> revoke_executor() = 0;
    virtual void RefreshRecipientStatuses(const std::shared_ptr<Recipient>& recipient,
                                          const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void AddEventListener(const std::string& name, const std::shared_ptr<BaseErrorCallback>& listener) = 0;
};

class Conversation {
public:
    virtual ~Conversation() = default;
    virtual std::string entry_id() = 0;
    virtual bool is_conversation() = 0;
    virtual std::string conversation_id() = 0;
    virtual std::string parent_conversation_id() = 0;
    virtual std::string subject() = 0;
    virtual std::string brief() = 0;
    virtual std::shared_ptr<MailItem> first_mail() = 0;
    virtual int64_t mail_count() = 0;
    virtual bool is_replied() = 0;
    virtual bool is_forwarded() = 0;
    virtual bool unread() = 0;
    virtual std::shared_ptr<Tags> tags() = 0;
    virtual int32_t custom_tag_count() = 0;
    virtual FlagType flag() = 0;
    virtual void set_flag(FlagType flag) = 0;
    virtual void MarkAsRead(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void MarkAsUnRead(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void MoveTo(const std::shared_ptr<FolderItem>& folder, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

// One tag as the sidebar, the tag lists and a mail's tags show it.
class TagItem {
public:
    virtual ~TagItem() = default;
    // The tag's value (its id on the service), as text.
    virtual std::string tagId() = 0;
    virtual std::string name() = 0;
    virtual std::string color() = 0;
    virtual int32_t type() = 0;
    virtual int32_t unreadCount() = 0;
    virtual int32_t mailCount() = 0;
    virtual bool isSystem() = 0;
    virtual bool isFavorite() = 0;
    // The sidebar category: 0 with the favourites, 3 with the tags.
    virtual int64_t orderAtCategory() = 0;
    virtual bool hasMore() = 0;
    virtual int64_t order() = 0;
    virtual int64_t orderAtFavorite() = 0;
    // The first and the next page of the tag's mails from the service; the
    // callback (may be null) hears once.
    virtual void Sync(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void LoadMore(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    // Negative, 0 or positive: the sidebar order against another tag or a
    // folder.
    virtual int32_t Compare(const std::shared_ptr<TagItem>& other) = 0;
    virtual int32_t CompareWithFolder(const std::shared_ptr<FolderItem>& folder) = 0;
};

// A draft being composed; the compose kit declares its operations.
class MailDraft {
public:
    virtual ~MailDraft() = default;
    virtual std::shared_ptr<User> user() = 0;
    virtual std::string item_id() = 0;
    virtual std::shared_ptr<Body> body() = 0;
    virtual std::string subject() = 0;
    virtual void set_subject(const std::string& subject) = 0;
    virtual std::shared_ptr<Recipients> to_recipients() = 0;
    virtual std::shared_ptr<Recipients> cc_recipients() = 0;
    virtual std::shared_ptr<Recipients> bcc_recipients() = 0;
    virtual std::shared_ptr<AddressEntry> sender() = 0;
    virtual void set_sender(const std::shared_ptr<AddressEntry>& sender) = 0;
    virtual bool is_dirty() = 0;
    virtual std::shared_ptr<Attachments> attachments() = 0;
    virtual std::shared_ptr<Attachments> resources() = 0;
    virtual std::shared_ptr<Tags> tags() = 0;
    virtual bool can_save_draft() = 0;
    virtual void Send(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Save(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete() = 0;
    virtual void AddEventListener(const std::string& event, const std::shared_ptr<BaseErrorCallback>& listener) = 0;
};

// The scope and kind of a server search, as the mail module reads them.
using MailSearchScope = int32_t;
using MailSearchType = int32_t;

// Pages of a finder's search: the keyword, whether a further Search may
// find more, whether this Search has ended, and everything found so far.
class MailItemsSearchCallback {
public:
    virtual ~MailItemsSearchCallback() = default;
    virtual void call(const std::string& keyword, bool more, bool finished,
                      const std::vector<std::shared_ptr<MailItem>>& mails) = 0;
};

// A search over the account's mails on the service, paged by repeated
// Search calls with the same keyword.
class MailFinder {
public:
    virtual ~MailFinder() = default;
    virtual void setKeyword(const std::string& keyword) = 0;
    virtual void setScope(MailSearchScope scope) = 0;
    virtual void setType(MailSearchType type) = 0;
    virtual void setFolder(const std::shared_ptr<FolderItem>& folder) = 0;
    virtual void setPageSize(int32_t pageSize) = 0;
    virtual void setProgressiveMode(bool progressive) = 0;
    virtual void setResultsCallback(const std::shared_ptr<MailItemsSearchCallback>& callback) = 0;
    virtual void setFailureBack(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> Search() = 0;
    virtual void clearCache() = 0;
};

class MailDirectoryEntry;

// The sidebar's tree of folders and tags; the tree kit declares its
// operations.
class MailDirectoryTree {
public:
    virtual ~MailDirectoryTree() = default;
    virtual void set_group_as_entry(bool groupAsEntry) = 0;
    virtual std::vector<std::shared_ptr<MailDirectoryEntry>> entries() = 0;
    virtual std::vector<int32_t> groups() = 0;
    virtual int32_t group_value(int32_t section) = 0;
    // Null when the section or the row is out of range.
    virtual std::shared_ptr<MailDirectoryEntry> entry_at_index(int32_t section, int32_t row) = 0;
    virtual void set_recursive_expand(bool recursive) = 0;
    virtual void set_delegate(const std::shared_ptr<ModelSourceDelegate>& delegate) = 0;
};

class MailItemCallback {
public:
    virtual ~MailItemCallback() = default;
    // `item` may be null.
    virtual void call(const std::shared_ptr<MailItem>& item) = 0;
};

class MailItemsCallback {
public:
    virtual ~MailItemsCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<MailItem>>& items) = 0;
};

class AttachmentItemsCallback {
public:
    virtual ~AttachmentItemsCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<AttachmentItem>>& items) = 0;
};

class DraftsCallback {
public:
    virtual ~DraftsCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<MailDraft>>& drafts) = 0;
};

// Told of the sending of mails: progress, completion, failure, and each
// change of a mail's sending step (mail rid as text, step, error code).
class MailSendStatusListener {
public:
    virtual ~MailSendStatusListener() = default;
    // `mailId`: the mail's row id in decimal; `index` and `waitings`: the
    // send's place in the current batch of sends and the batch's size.
    virtual void onMailSendProgressUpdate(const std::string& mailId, int64_t current, int64_t total, int32_t index,
                                          int32_t waitings) = 0;
    virtual void onMailSendComplete(const std::string& mailId, bool isDraft, int32_t index, int32_t waitings) = 0;
    virtual void onMailSendFailure(const std::string& mailId, bool isDraft, int32_t index, int32_t waitings) = 0;
    virtual void onMailSendStateChange(const std::string& mailId, int32_t step, int32_t errorCode) = 0;
};

// Told of mails worth a notice: one that arrived by push, an unread new
// one, and mails that became read (their notices go).
class MailNotificationDelegate {
public:
    virtual ~MailNotificationDelegate() = default;
    virtual void OnMailRecieved(const std::shared_ptr<MailItem>& mail) = 0;
    virtual void OnMailShouldNotify(const std::shared_ptr<MailItem>& mail) = 0;
    virtual void OnMailShouldRemoveNotify(const std::vector<std::string>& itemIds,
                                          const std::shared_ptr<User>& user) = 0;
};

// The process-wide mail service (new-mail announcements, crawl policy).
class MailGlobalService {
public:
    virtual ~MailGlobalService() = default;
    virtual void setCrawlPolicy(const MailCrawlPolicy& policy) = 0;
    virtual void setSyncConfig(const BizConfig& config) = 0;
    virtual void setNotificationDelegate(const std::shared_ptr<MailNotificationDelegate>& delegate) = 0;
};

}  // namespace zorvel_gen
