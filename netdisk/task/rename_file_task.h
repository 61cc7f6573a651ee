// Renames one drive item: refused (1004 for a file, 1003 for a folder)
// without a request when a sibling of its type has the name already; else
// "rename_file", then the row takes the name (the service's, when it chose
// another), the local copy and thumbnail move along, and a folder's rows
// below are re-pathed. Ends once: `onRenamed` then success, or failure.
//
// Threads: "main"; the sibling check on a read queue, the write on the
// write queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "driver/zorvel_gen/local_cache.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class OpenFile;
class MutableOpenFile;

class RenameFileTask final : public BizBaseTask, public std::enable_shared_from_this<RenameFileTask> {
public:
    RenameFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                   std::shared_ptr<MutableOpenFile> row, std::string newName,
                   std::shared_ptr<zorvel_gen::LocalCache> fileCache, bool preserveDir);
    const char* className() override { return "RenameFileTask"; }
    void process() override;

    // Set by the service, so it stands with the public members.
    std::function<void(const std::shared_ptr<OpenFile>&)> onRenamed;

private:
    // The same-name check is the first step of `process`, and the rename's
    // local writes are part of `HandleResponse`, each used once; the step
    // takes the answer's two values it reads, checked by the continuation.
    void SendRename();
    void HandleResponse(const std::string& itemId, const std::string& fileName);

    const std::shared_ptr<MutableOpenFile> row_;
    const std::shared_ptr<zorvel_gen::LocalCache> fileCache_;
    const std::string newName_;
    const bool preserveDir_;
};

}  // namespace wan
