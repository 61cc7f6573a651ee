// `wan::SessionListHolder`: pages one list of the mail list screen (the
// conversations or mails of one folder or one tag). Asking for more first
// widens the live list's window by a page of rows already stored; only once
// the database has no further rows does it ask the mail module for the next
// page of older mails from the server, and then widens the window again so
// that they appear.
//
// A holder lives until the presenter builds the next list; destroying it
// cancels the server request in flight. Closures hold it weakly, except the
// last database step of a server load, which keeps it until it reported.
//
// Threads: called on "main"; the list models and the mail module answer on
// "main" too (a list without a window limit answers on its read queue). No
// lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail/module/mail_module.h"

namespace wan {

class Account;
class Folder;
class FolderModule;
class Tag;

class SessionListHolder final : public zorvel_gen::ICancel, public std::enable_shared_from_this<SessionListHolder> {
public:
    using Completion = std::function<void(bool hasMore)>;
    using SessionModel = MailModule::SessionList;
    using MailModel = MailModule::MailList;

    // One page, both of the window and of the server's answer; a page with
    // more than `kPageSize - 1` items counts as full.
    static constexpr int32_t kPageSize = 50;
    // Folder types paged apart: the local flagged folder, loaded as the
    // mails of the red-flag tag, and the local folder of all unread mails.
    static constexpr int32_t kTypeFlagged = 2;
    static constexpr int32_t kTypeAllUnread = 11;
    static constexpr const char* kRedFlagTag = "1";

    SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Folder> folder,
                      std::shared_ptr<SessionModel> model, int32_t filter);
    SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Tag> tag, std::shared_ptr<SessionModel> model,
                      int32_t filter);
    SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Folder> folder,
                      std::shared_ptr<MailModel> model, int32_t filter);
    SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Tag> tag, std::shared_ptr<MailModel> model,
                      int32_t filter);
    ~SessionListHolder() override;

    void cancel() override;
    bool isCancel() override { return cancelled_; }

    // The next page, from the database or (once it has no more) the server.
    // Returns at once; `completion` (may be empty) hears once whether more
    // may be loaded, also when there is nothing to ask (no list, no folder
    // or tag, no mail module: "no more"). Only a holder cancelled or
    // destroyed while its page is on the way answers nothing: its list is
    // no longer shown.
    void LoadMore(Completion completion);
    void loadMoreFromDB(Completion completion);
    void loadMoreFromNetwork(Completion completion);
    bool hasMore();
    bool hasMoreFromNetwork();

    bool dbHasMore() const { return dbHasMore_; }
    bool networkHasMore() const { return networkHasMore_; }
    const std::shared_ptr<Folder>& folder() const { return folder_; }
    // The folder's row as stored now: whether the server holds older mail
    // is judged by it, and a sync moves it after the list was made.
    void folderRowChanged(const std::shared_ptr<Folder>& row);
    const std::shared_ptr<Tag>& tag() const { return tag_; }

private:
    SessionListHolder(std::shared_ptr<Account> account, std::shared_ptr<Folder> folder, std::shared_ptr<Tag> tag,
                      std::shared_ptr<MailModel> mailModel, std::shared_ptr<SessionModel> sessionModel,
                      int32_t filter);
    void onNetworkMails(size_t received, const Completion& completion);

    std::shared_ptr<Tag> tag_;
    std::shared_ptr<Folder> folder_;
    std::shared_ptr<zorvel_gen::ICancel> cancelHandle_;
    bool dbHasMore_ = true;
    bool networkHasMore_ = true;
    bool cancelled_ = false;
    std::shared_ptr<MailModel> mailModel_;
    std::shared_ptr<SessionModel> sessionModel_;
    int32_t filter_ = 0;
    std::shared_ptr<MailModule> mailModule_;
    std::shared_ptr<FolderModule> folderModule_;
    std::shared_ptr<Account> account_;
};

}  // namespace wan
