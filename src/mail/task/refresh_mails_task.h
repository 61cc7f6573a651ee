// Brings the mails of some folders up to date: every folder that still
// exists and is not local becomes one mail folder sync parent (a folder
// whose row a full folder sync replaced is found by its service id), and the
// account's folder sync fetches "v1/items/sync" (five parents a request,
// a window of 20) and stores the items.
//
// After every result the sync reports, "RefreshMailsFinished" ({"items":
// the server ids of the mails that result created, "email": the account's
// address}) and then "FolderUnreadCountChanged" ({}) are posted. The task
// itself ends exactly once, after the last result of its pass: each request
// is sent with a callback of its own, which knows the parents it carries,
// so the task knows when every parent had its final report (or its request
// failed). It fails with the first failed result: a failed request with
// its code, a folder that failed without one (the service's error text for
// it, an answer dropped or rolled back) with `kFolderFailedCode`; else it
// succeeds. No folder left to sync: it succeeds at once and posts nothing.
// No open database for the account: it fails with `kNoServiceCode`.
//
// Threads: `process` on the queue's thread ("main"), the folder check on a
// read queue of the account database, `DoSyncInFolders` and the results on
// "main". Continuations hold the task weakly and stop once it is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "folder.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class RefreshMailsTask final : public BizBaseTask, public std::enable_shared_from_this<RefreshMailsTask> {
public:
    static constexpr const char* kFinishedNotice = "RefreshMailsFinished";
    static constexpr const char* kUnreadCountNotice = "FolderUnreadCountChanged";
    static constexpr int32_t kWindowSize = 20;
    // A normal sync pass (a load of older mails uses 9).
    static constexpr int32_t kFilterType = 0;
    static constexpr int32_t kNoServiceCode = 300;
    // A folder's pass failed without a code of its own; the message is the
    // service's error text for the folder when it gave one.
    static constexpr int32_t kFolderFailedCode = 300;
    static constexpr const char* kFolderFailedMessage = "a folder's sync was not applied";

    RefreshMailsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                     std::vector<std::shared_ptr<Folder>> folders, bool sentStatus);

    const char* className() override { return "RefreshMailsTask"; }
    void process() override;
    // On "main": the sync of the folders that passed the check.
    void DoSyncInFolders(const std::vector<std::shared_ptr<Folder>>& folders);

private:
    // The parents of one request still waiting for their final report.
    struct Request {
        size_t pending = 0;
    };
    void onResult(const std::shared_ptr<Request>& request, bool success, int32_t code, const std::string& message,
                  const std::vector<std::string>& items, bool more);
    void end();

    const std::vector<std::shared_ptr<Folder>> folders_;
    const bool sentStatus_;
    // Used on "main" only.
    size_t pendingRequests_ = 0;
    ErrorPtr firstError_;
    bool ended_ = false;
};

// Fills the agents' refresh seam with this task; once per process.
void InstallRefreshMailsTask();

}  // namespace wan
