// The server pages of the global unread list, of the mails with
// attachments (of a folder or a tag) and of the mails exchanged with one
// address; each on the road of mail_list_search_task.h.
//
// The unread and attachment lists keep a window per account in the SDK
// preferences, in seconds: a load more searches below the oldest edge (read
// from the local mails when none is stored) and moves it to the page's last
// mail; a refresh searches from the newest edge and moves it to the page's
// first. The chat list keeps none: its caller pages by offset and limit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "folder.h"
#include "src/mail/task/mail_list_search_task.h"
#include "tag.h"

namespace wan {

// The unread and attachment tasks' shared window.
class WindowedListSearchTask : public MailListSearchTask {
public:
    int64_t storedStartTime = 0;
    int64_t storedEndTime = 0;
    const int32_t pageSize;
    const bool loadMore;

protected:
    WindowedListSearchTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, int32_t pageSize,
                           bool loadMore, const char* startKey, const char* endKey, bool readEdges);

    // `process`: with an oldest edge to find, `earliestQuery` reads it first.
    void LoadFromEdges(const char* earliestQuery, int32_t boundValue);
    virtual void DoLoad() = 0;
    // The time bound and "returnStructure", then the search.
    void SearchWithin(const std::shared_ptr<MailSearchExtend>& extend);
    void UpdateWithResults(const std::vector<std::shared_ptr<Mail>>& results) override;

    const char* const startKey_;
    const char* const endKey_;
};

class RefreshGlobalUnreadMailTask final : public WindowedListSearchTask {
public:
    static constexpr const char* kStartKey = "GLOBAL_UNREAD_SEARCH_START_TIME_KEY";
    static constexpr const char* kEndKey = "GLOBAL_UNREAD_SEARCH_END_TIME_KEY";

    RefreshGlobalUnreadMailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                int32_t pageSize, bool loadMore);
    const char* className() override { return "RefreshGlobalUnreadMailTask"; }
    void process() override;

protected:
    void DoLoad() override;
};

class RefreshMailWithAttachmentTask final : public WindowedListSearchTask {
public:
    static constexpr const char* kStartKey = "Attachment_SEARCH_START_TIME_KEY";
    static constexpr const char* kEndKey = "Attachment_SEARCH_END_TIME_KEY";

    // The folder form reads the stored edges now; the tag form starts with
    // both at 0, so its first load more finds its edge among local mails.
    RefreshMailWithAttachmentTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                  std::shared_ptr<Folder> folder, int32_t pageSize, bool loadMore);
    RefreshMailWithAttachmentTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                  std::shared_ptr<Tag> tag, int32_t pageSize, bool loadMore);
    const char* className() override { return "RefreshMailWithAttachmentTask"; }
    void process() override;

    const std::shared_ptr<Folder> folder;
    const std::shared_ptr<Tag> tag;

protected:
    void DoLoad() override;
};

class RefreshChatMailListTask final : public MailListSearchTask {
public:
    RefreshChatMailListTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                            std::string address, int32_t offset, int32_t limit);
    const char* className() override { return "RefreshChatMailListTask"; }
    void process() override;
    // Stops a search still waiting for its answer; before `process`, no
    // request is sent and the task fails with 213.
    void cancel() override;

    const std::string address;
    const int32_t offset;
    const int32_t limit;

private:
    std::shared_ptr<zorvel_gen::ICancel> searchHandle_;
    bool cancelled_ = false;
};

// Makes the module's unread, attachment and chat pages with these tasks.
void InstallListSearchTasks();

}  // namespace wan
