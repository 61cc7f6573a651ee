// Moves or copies drive items into a folder ("mc_file"). The answer comes in
// an older form (failed item ids; folders into themselves are refused here
// with 1021, 1037 for a copy) or a newer one (per-item codes, changed ids).
// Moved rows take the destination as parent, folders re-path their rows
// below and local copies move along; a copy changes no row, and in the
// newer form asks for the destination to be listed again ("folder_refresh").
//
// Ends once: `onSucceeded`/`onFailed` (never with an empty list) then
// success; or failure (1014 for a destination without a row, else the
// request's error). A move whose rows cannot be written tells the items the
// service moved through a second `onFailed`, with 300: they are still in
// their old folder here.
//
// Threads: "main"; the lookup on a read queue, the write on the write queue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/local_cache.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class OpenFile;
class MutableOpenFile;
class ApiCopyMoveFilesResponse;

class MoveFilesTask final : public BizBaseTask, public std::enable_shared_from_this<MoveFilesTask> {
public:
    using Rows = std::vector<std::shared_ptr<OpenFile>>;

    MoveFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                  std::vector<std::shared_ptr<MutableOpenFile>> files,
                  std::shared_ptr<zorvel_gen::LocalCache> fileCache, std::string destPath, std::string destPartition,
                  bool preserveDir, bool autoRename, bool isCopy);
    const char* className() override { return "MoveFilesTask"; }
    void process() override;

    std::function<void(const Rows&)> onSucceeded;
    std::function<void(const Rows&, const ErrorPtr&)> onFailed;

private:
    void MoveToFolder(const std::shared_ptr<MutableOpenFile>& dest);
    // Both answer forms, the older list of refused ids and the newer codes
    // by id, in one step: they share the walk over the files and the local
    // move that follows.
    void HandleAnswer(const ApiCopyMoveFilesResponse& answer, const std::shared_ptr<MutableOpenFile>& dest);

    const std::vector<std::shared_ptr<MutableOpenFile>> files_;
    const std::shared_ptr<zorvel_gen::LocalCache> fileCache_;
    const std::string destPath_;
    const std::string destPartition_;
    const bool preserveDir_;
    const bool isCopy_;
    const bool autoRename_;
};

}  // namespace wan
