// The generated interfaces of the mail kit's view objects as the mail
// service hands them out: a mail, a conversation, a tag, and the callbacks
// that carry them (an attachment is the mail-common kit's). Only the
// operations the service and its batch changes use are declared here; the
// view-object kits add theirs. Slot order is the order below.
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
#include "src/mail/global/mail_crawl_policy.h"
#include "src/mail/zorvel_gen/biz_config.h"
#include "src/skeleton/zorvel_gen/user.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"
#include "src/mail_common/zorvel_gen/folder_item.h"

namespace zorvel_gen {

// The flag of a mail: none, the red flag (tag "1"), the complete flag ("2").
enum class FlagType : int32_t { None = 0, Red = 1, Complete = 2 };

class MailItem {
public:
    virtual ~MailItem() = default;
    virtual int64_t rid() = 0;
    virtual std::string itemId() = 0;
    virtual std::string subject() = 0;
    virtual bool unread() = 0;
    virtual FlagType flag() = 0;
    virtual void set_flag(FlagType flag) = 0;
    virtual void set_unread(bool unread) = 0;
    virtual void MoveTo(const std::shared_ptr<FolderItem>& folder, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

class Conversation {
public:
    virtual ~Conversation() = default;
    virtual int64_t rid() = 0;
    virtual std::string conversationId() = 0;
    virtual void set_flag(FlagType flag) = 0;
    virtual void MarkAsRead(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void MarkAsUnRead(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void MoveTo(const std::shared_ptr<FolderItem>& folder, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

class TagItem {
public:
    virtual ~TagItem() = default;
    // The tag's value (its id on the service), as text.
    virtual std::string tagId() = 0;
    virtual int64_t rid() = 0;
};

// A draft being composed; the compose kit declares its operations.
class MailDraft {
public:
    virtual ~MailDraft() = default;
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

// The sidebar's tree of folders and tags; the tree kit declares its
// operations.
class MailDirectoryTree {
public:
    virtual ~MailDirectoryTree() = default;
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
