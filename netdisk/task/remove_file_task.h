// Removes one drive item on the server ("remove_file"), then deletes its
// row. An item the server never had (no item id) or no longer has (its
// "not found" codes) loses its row as if removed. Ends once: `onRemoved`
// with the row then success, or failure (the row kept).
//
// Threads: "main"; the deletion on the write queue.
#pragma once

#include <functional>
#include <memory>

#include "driver/zorvel_gen/local_cache.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class OpenFile;
class MutableOpenFile;

class RemoveFileTask final : public BizBaseTask, public std::enable_shared_from_this<RemoveFileTask> {
public:
    RemoveFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                   std::shared_ptr<MutableOpenFile> row, std::shared_ptr<zorvel_gen::LocalCache> fileCache,
                   bool preserveDir);
    const char* className() override { return "RemoveFileTask"; }
    void process() override;

    std::function<void(const std::shared_ptr<OpenFile>&)> onRemoved;

private:
    // The steps read what they need at the point they run: the answer is
    // judged in the request's continuation, so `HandleResponse` takes none,
    // and the local deletion ends the task itself, so it takes a flag for
    // its log line in place of a completion function.
    // The row removed here once the service has removed the item (or never
    // had it): "delete file %s" is logged for it.
    void HandleResponse();
    // The row removed for an item the service no longer had; no log line.
    void DeleteFileFromDB(bool logged = false);

    // The file cache and `preserveDir` the constructor takes are not kept:
    // the removal reads neither.
    const std::shared_ptr<MutableOpenFile> row_;
};

}  // namespace wan
