// Creates the server entry of a row that exists locally: a folder
// ("create_dir") or a file whose content an upload placed on the server
// ("create_file" with the row's fileInfo, autoRename on). The row is first
// linked to its parent folder's row so that the parent's item id is known
// ("/#user/" without one). Success stores the item id and status 0 (a
// folder also uploadFlag 0). A failure records its code; a file becomes
// status 2, a folder refused by the server (a drive code) loses its row.
// -1 and -5 are retried by the engine while the task has been retried fewer
// than 4 times.
//
// Every path that ends the task for good calls the stop or the finish
// handler exactly once (a file already synchronised finishes, one without
// content stops with 1013), so that whoever waits on the entry is released.
//
// Threads: "main"; the row writes on the write queue.
#pragma once

#include <functional>
#include <memory>

#include "driver/zorvel_gen/local_cache.h"
#include "netdisk/task/transfer_handlers.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableOpenFile;

class CreateFileTask final : public BizBaseTask, public std::enable_shared_from_this<CreateFileTask> {
public:
    static constexpr int32_t kNoContent = 1013;

    CreateFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                   std::shared_ptr<MutableOpenFile> row, std::shared_ptr<zorvel_gen::LocalCache> fileCache,
                   bool preserveDir);

    const char* className() override { return "CreateFileTask"; }
    void process() override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;

    const std::shared_ptr<MutableOpenFile>& row() const { return row_; }
    TransferHandlers handlers;

private:
    // The steps work on the task's own row, so none takes it; one `Create`
    // with its two answers serves a folder and a file, whose requests alone
    // differ, and `Save` stores or removes the row. The constructor takes
    // the file cache and `preserveDir` as the other drive tasks do but keeps
    // neither: making an entry touches no local file.
    void LinkParentIfNeed(std::function<void()> next);
    void Create(bool folder);
    void OnCreated(bool folder, const std::string& itemId);
    void OnFailed(bool folder, int32_t code, const std::string& message);
    void Save(bool remove, std::function<void()> next);
    void end(bool finished, const ErrorPtr& error);

    const std::shared_ptr<MutableOpenFile> row_;
    bool ended_ = false;
};

}  // namespace wan
