// One server page of a tag's mails, and the tag's stored window.
//
// The window lives on the tag's row: `startTime` the send date (seconds) of
// the newest mail fetched, `endTime` the bound below which older mails are
// still to be fetched, `hasMore` whether the service holds older ones. A
// refresh searches from `startTime` (or without a bound the first time); a
// load more searches below `endTime`; an unread load searches unread mails
// below the tag's oldest local mail and leaves the row alone.
//
// Ends as every list search does (mail_list_search_task.h); without a tag
// row (or, unread, without a local mail of the tag) it completes unsearched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/mail/task/mail_list_search_task.h"
#include "tag.h"

namespace wan {

class RefreshMailsInTagTask final : public MailListSearchTask {
public:
    RefreshMailsInTagTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                          std::string tagValue, bool loadMore, bool unreadOnly);

    const char* className() override { return "RefreshMailsInTagTask"; }
    void process() override;
    void DoLoadForTag(const std::shared_ptr<Tag>& tag, int64_t earliestLocalSendDate);
    void UpdateTagWithResults(const std::vector<std::shared_ptr<Mail>>& results);

    const std::string tagValue;
    int64_t searchStartTime = 0;
    int64_t searchEndTime = 0;
    const bool loadMore;
    const bool unreadOnly;
    bool firstSearch = false;
    bool hasMore = false;

protected:
    void UpdateWithResults(const std::vector<std::shared_ptr<Mail>>& results) override {
        UpdateTagWithResults(results);
    }
};

// Makes the kit's tag searches (module, mail service, tag items) with this
// task; again is harmless.
void InstallRefreshMailsInTagTask();

}  // namespace wan
