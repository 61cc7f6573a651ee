/*
 * Pages a list in two stages. `LoadMore` widens the window of whichever list model was given;
 * after a widening that came back short, it asks the mail module for older mails, with a call
 * picked by folder type, tag and filter. A server answer goes through `onNetworkMails`, which
 * settles whether the server has more and widens the window again. `dbHasMore_` and
 * `networkHasMore_` carry the outcome of one load into the choice made by the next.
 */
#include "presenters/session_list/session_list_holder.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "account.h"
#include "folder.h"
#include "mail.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/folder/folder_queries.h"
#include "tag.h"

namespace wan {

namespace {

// Filters as the presenter passes them.
constexpr int32_t kFilterAll = 0;
constexpr int32_t kFilterUnread = 1;
constexpr int32_t kFilterAttachment = 2;

// 50 rows are a full page, 49 are not. A list whose last page holds exactly 50 rows therefore
// needs one more load, adding 0, before its end is known.
bool isFull(uint64_t count) { return count > static_cast<uint64_t>(SessionListHolder::kPageSize - 1); }

}  // namespace

// The public constructors all end here and pass null for the kind of source and the kind of model
// they do not take. The paging methods branch on these nulls.
SessionListHolder::SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Folder> folder,
                                     std::shared_ptr<Tag> tag, std::shared_ptr<MailModel> mailModel,
                                     std::shared_ptr<SessionModel> sessionModel, int32_t filter)
    : tag_(std::move(tag)),
      folder_(std::move(folder)),
      mailModel_(std::move(mailModel)),
      sessionModel_(std::move(sessionModel)),
      filter_(filter),
      mailModule_(MailModule::GetInstance()),
      folderModule_(FolderModule::GetInstance()),
      account_(std::move(account)) {}

SessionListHolder::SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Folder> folder,
                                     std::shared_ptr<SessionModel> model, int32_t filter)
    : SessionListHolder(std::move(account), std::move(folder), nullptr, nullptr, std::move(model), filter) {}

SessionListHolder::SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Tag> tag,
                                     std::shared_ptr<SessionModel> model, int32_t filter)
    : SessionListHolder(std::move(account), nullptr, std::move(tag), nullptr, std::move(model), filter) {}

SessionListHolder::SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Folder> folder,
                                     std::shared_ptr<MailModel> model, int32_t filter)
    : SessionListHolder(std::move(account), std::move(folder), nullptr, std::move(model), nullptr, filter) {}

SessionListHolder::SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Tag> tag,
                                     std::shared_ptr<MailModel> model, int32_t filter)
    : SessionListHolder(std::move(account), nullptr, std::move(tag), std::move(model), nullptr, filter) {}

SessionListHolder::~SessionListHolder() {
    if (cancelHandle_) cancelHandle_->cancel();
}

void SessionListHolder::cancel() {
    if (cancelHandle_) cancelHandle_->cancel();
    // An answer that still arrives after this widens the window as usual, but `onNetworkMails`
    // reads the flag and keeps the result from the completion.
    cancelled_ = true;
}

void SessionListHolder::LoadMore(Completion completion) {
    if (!dbHasMore_) {
        loadMoreFromNetwork(std::move(completion));
        return;
    }
    // A short database page is not followed by a server request here: the
    // next call goes to the server, since `dbHasMore_` is false then.
    std::weak_ptr<SessionListHolder> weak = weak_from_this();
    // The database step's own answer covers the stored rows alone, so `hasMore()` is asked afresh:
    // after a short page it can still be true because of the server.
    loadMoreFromDB([weak, completion = std::move(completion)](bool) {
        auto self = weak.lock();
        if (self && completion) completion(self->hasMore());
    });
}

void SessionListHolder::loadMoreFromDB(Completion completion) {
    std::weak_ptr<SessionListHolder> weak = weak_from_this();
    auto answer = [weak, completion = std::move(completion)](uint64_t added) {
        auto self = weak.lock();
        if (!self) return;
        // Set before the completion runs, since the completion from `LoadMore` reads it through
        // `hasMore()`. If 37 rows were added it becomes false, and the next `LoadMore` goes to the
        // server.
        self->dbHasMore_ = isFull(added);
        if (completion) completion(self->dbHasMore_);
    };
    if (mailModel_) {
        mailModel_->engine()->loadMore(std::move(answer), kPageSize);
    } else if (sessionModel_) {
        sessionModel_->engine()->loadMore(std::move(answer), kPageSize);
    } else {
        // No list to widen: nothing more to show, said once.
        answer(0);
    }
}

void SessionListHolder::loadMoreFromNetwork(Completion completion) {
    if (!mailModule_ || (!folder_ && !tag_)) {
        // Nothing to ask the server for; the caller still waits for its answer.
        if (completion) completion(false);
        return;
    }
    std::weak_ptr<SessionListHolder> weak = weak_from_this();
    // `completion` is copied into both closures, because either the success or the failure path
    // may have to answer the caller.
    auto onMails = [weak, completion](const MailRows& mails) {
        if (auto self = weak.lock()) self->onNetworkMails(mails.size(), completion);
    };
    // A failed page keeps the list offering more; the error goes no further.
    auto onFailure = [weak, completion](const ErrorPtr&) {
        // Neither paging flag is touched, so the next `LoadMore` takes the same stage again.
        if (weak.lock() && completion) completion(true);
    };
    std::shared_ptr<zorvel_gen::ICancel> handle;
    if (folder_) {
        const int32_t type = folder_->type();
        // The order of these tests matters: the attachment filter wins over every folder type, and
        // the all-unread folder is matched before the unread filter, so it takes the same call
        // with or without that filter.
        if (filter_ == kFilterAttachment) {
            handle = mailModule_->loadMoreMailsWithAttachment(folder_, kPageSize, account_, onMails, onFailure);
        } else if (type == kTypeAllUnread) {
            handle = mailModule_->loadMoreUnreadMails(folder_, nullptr, kPageSize, account_, onMails, onFailure);
        } else if (filter_ == kFilterUnread) {
            if (type == kTypeFlagged) {
                handle = mailModule_->loadMoreUnreadTagMails(kRedFlagTag, kPageSize, account_, onMails, onFailure);
            } else {
                // Stays null for a conversation list and for a mail list without rows.
                std::shared_ptr<Mail> last;
                if (mailModel_ && mailModel_->hasObjects()) {
                    last = std::dynamic_pointer_cast<Mail>(mailModel_->lastObject().objectValue());
                }
                handle = mailModule_->loadMoreUnreadMails(folder_, last, kPageSize, account_, onMails, onFailure);
            }
        } else if (type == kTypeFlagged) {
            handle = mailModule_->loadMoreMailsForTag(kRedFlagTag, kPageSize, account_, onMails, onFailure);
        } else {
            // This call's success callback brings no mails, so an empty page is passed on. Under
            // filter 0 the count of 0 does no harm, as `onNetworkMails` then goes by the folder
            // row.
            handle = mailModule_->loadMoreMailForFolders(
                {folder_}, account_, [onMails] { onMails(MailRows()); }, onFailure);
        }
    } else if (filter_ == kFilterUnread) {
        handle = mailModule_->loadMoreUnreadTagMails(tag_->tagValue(), kPageSize, account_, onMails, onFailure);
    } else if (filter_ == kFilterAttachment) {
        handle = mailModule_->loadMoreTagMailsWithAttachment(tag_, kPageSize, account_, onMails, onFailure);
    } else {
        handle = mailModule_->loadMoreMailsForTag(tag_->tagValue(), kPageSize, account_, onMails, onFailure);
    }
    cancelHandle_ = std::move(handle);
}

void SessionListHolder::onNetworkMails(size_t received, const Completion& completion) {
    bool more = false;
    // The same case in which `hasMoreFromNetwork` asks `FolderCanLoadMore`; the two conditions
    // must stay in step, or the answer given here and a later `hasMore()` would disagree.
    const bool judgedByFolder = folder_ && filter_ == kFilterAll && folder_->type() != kTypeFlagged &&
                                folder_->type() != kTypeAllUnread;
    if (judgedByFolder) {
        // The page's length says nothing here; the folder row, as the load
        // left it, does. A folder deleted meanwhile keeps its last row.
        if (auto fresh = folderModule_ ? folderModule_->readFolder(account_, folder_->folderID()) : nullptr) {
            folder_ = std::move(fresh);
        }
        more = FolderCanLoadMore(folder_);
    } else {
        // 50 mails received mean more to come, 12 mean the end.
        more = isFull(received);
        networkHasMore_ = more;
    }
    auto self = shared_from_this();
    // The new rows can themselves fill the window: if 50 are added, `dbMore` is true and the list
    // goes on even when the server has no more.
    loadMoreFromDB([self, completion, more](bool dbMore) {
        if (completion && !self->cancelled_) completion(dbMore || more);
    });
}

void SessionListHolder::folderRowChanged(const std::shared_ptr<Folder>& row) {
    // Rows of other folders are ignored. The whole row is replaced because `FolderCanLoadMore`
    // judges the object held here.
    if (row && folder_ && row->folderID() == folder_->folderID()) folder_ = row;
}

bool SessionListHolder::hasMore() { return hasMoreFromNetwork() || dbHasMore_; }

bool SessionListHolder::hasMoreFromNetwork() {
    if (folder_) {
        const int32_t type = folder_->type();
        if (filter_ == kFilterAll) {
            if (type == kTypeFlagged || type == kTypeAllUnread) return networkHasMore_;
            return FolderCanLoadMore(folder_);
        }
        if (type == kTypeFlagged || filter_ == kFilterAttachment) return networkHasMore_;
        return type != kTypeAllUnread;
    }
    // Either sign is enough. `networkHasMore_` starts out true, so a new tag list offers more
    // before any server page was asked for.
    if (tag_) return tag_->hasMore() || networkHasMore_;
    return false;
}

}  // namespace wan
