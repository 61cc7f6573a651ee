// Loads the next page of older mails of some folders through the account's
// folder sync in its load-more mode (filter type 9, a window of the SDK
// configuration's second count), lets the mail sync entities store them and
// posts "LoadMoreMailsFinished" ({"items": the server ids of the mails each
// answer created, "email"}) after every answer.
//
// Outcome, reported exactly once on "main" once every folder has been
// answered: success when every answer was applied; otherwise the first
// failure (the request's code and message, or 300 with the reason when an
// answer could not be applied, which the service reports with code 0: a
// page that was not stored is not reported as loaded). An empty folder
// list, or folders that are all gone, fail with 401 and post nothing. One
// answer for the whole task, not one per folder answer: every asynchronous
// operation here ends exactly once.
//
// Threads: `process` on the queue's thread, the folder read on a read
// queue, `LoadMoreInFolders` and the reports on "main". Continuations hold
// the task weakly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "folder.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class LoadMoreMailsTask final : public BizBaseTask, public std::enable_shared_from_this<LoadMoreMailsTask> {
public:
    static constexpr const char* kFinishedNotice = "LoadMoreMailsFinished";
    static constexpr int32_t kNoFolderCode = 401;
    static constexpr int32_t kNotAppliedCode = 300;
    // The filter type of a load-more pass.
    static constexpr int32_t kLoadMoreFilter = 9;

    LoadMoreMailsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                      std::vector<std::shared_ptr<Folder>> folders);

    const char* className() override { return "LoadMoreMailsTask"; }
    const char* taskName() const { return "LoadMoreMailsTask"; }
    void process() override;
    void LoadMoreInFolders(const std::vector<std::shared_ptr<Folder>>& folders);

private:
    const std::vector<std::shared_ptr<Folder>> folders_;
    // Used on "main" only.
    size_t pendingReports_ = 0;
    ErrorPtr firstError_;
    bool done_ = false;
};

}  // namespace wan
