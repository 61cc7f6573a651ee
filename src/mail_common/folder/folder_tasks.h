// The folder operations that need the service: create, delete and rename a
// folder, and move one in the service's folder order.
//
// Each is a business task. Its owner sets `successCallback` and
// `failureCallback` and adds it to the task centre (queue
// "normal_queue_id"); the task reports exactly once. Local rows change only
// after the service confirmed the operation, each answer's rows in one
// write job (one transaction); a failed request changes nothing here. A
// task released before its answer arrives applies nothing and reports
// nothing.
//
// Folder kinds are those of folder_queries.h (`FolderKindOfType`).
//
// Threads: `process` runs on the task queue's thread; the answers arrive on
// the RPC client's completion thread and wait there for their write job;
// create, delete and rename report on "main", the reorder where its web
// request completes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "folder.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class Account;
class ApiCreateFolderResponse;
class ApiDeleteFolderResponse;
class ApiRenameFolderResponse;
class RPCWebProxyRequest;
class SDKContext;

// The code a delete of a folder that still holds items or sub-folders fails
// with; the service is not asked.
inline constexpr int32_t kFolderNotEmpty = 251;
// The code of the tasks' own failures, each with its message: a create
// answer that names no folder id, a delete whose folder's contents cannot be
// counted, a missing folder row or database, a write that did not commit.
inline constexpr int32_t kFolderTaskFailed = -999;

class CreateFolderTask final : public BizBaseTask, public std::enable_shared_from_this<CreateFolderTask> {
public:
    static constexpr const char* kClassName = "CreateFolderTask";
    // The `order` of a folder that has not been given one.
    static constexpr int64_t kNoOrder = 9999999;

    // `parent` null creates a top-level folder.
    CreateFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                     std::shared_ptr<Folder> parent, int32_t kind, std::string name);

    const char* className() override { return kClassName; }
    void process() override;
    // Inserts the new row (and marks the parent as having children) in one
    // write job, recalculates the folder order there, then reports on
    // "main". An answer without a folder id fails and inserts nothing.
    void processCreateFolderResponse(const std::shared_ptr<ApiCreateFolderResponse>& response);

    // Null until the answer has been applied; read by the success callback.
    std::shared_ptr<Folder> createdFolder();

    const std::shared_ptr<Folder> parent;
    const int32_t kind;
    const std::string name;

private:
    std::mutex mutex_;
    std::shared_ptr<Folder> created_;
};

class DeleteFolderTask final : public BizBaseTask, public std::enable_shared_from_this<DeleteFolderTask> {
public:
    static constexpr const char* kClassName = "DeleteFolderTask";

    DeleteFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                     std::shared_ptr<Folder> folder, int32_t kind);

    const char* className() override { return kClassName; }
    // Fails with 251 without asking the service when the folder holds items
    // or sub-folders, and with the reason when they cannot be counted.
    void process() override;
    // Deletes the row and refreshes its parent's child flag in one write
    // job, then reports on "main".
    void processDeleteFolderResponse(const std::shared_ptr<ApiDeleteFolderResponse>& response);

    const std::shared_ptr<Folder> folder;
    const int32_t kind;
};

class RenameFolderTask final : public BizBaseTask, public std::enable_shared_from_this<RenameFolderTask> {
public:
    static constexpr const char* kClassName = "RenameFolderTask";

    RenameFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                     std::shared_ptr<Folder> folder, int32_t kind, std::string name);

    const char* className() override { return kClassName; }
    void process() override;
    // Writes the new name and path (below the parent's path) of the row,
    // then reports on "main". Sub-folders' paths are not rewritten.
    void processRenameFolderResponse(const std::shared_ptr<ApiRenameFolderResponse>& response);

    const std::shared_ptr<Folder> folder;
    const int32_t kind;
    const std::string name;
};

class ChangeFolderOrderTask final : public BizBaseTask, public std::enable_shared_from_this<ChangeFolderOrderTask> {
public:
    static constexpr const char* kClassName = "ChangeFolderOrderTask";
    static constexpr const char* kPath = "quenrak/openapi/navigate/changeFolderOrder.txt";

    // Empty ids are not sent.
    ChangeFolderOrderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                          std::shared_ptr<Folder> folder, std::string nextFolderId, std::string newParentId);

    const char* className() override { return kClassName; }
    // Sends "folderId" and the given ids through the web-mail open API;
    // changes nothing here (the new order comes with the next folder sync).
    void process() override;
    // Stops the web request in flight, then cancels the task.
    void cancel() override;

    const std::string nextFolderId;
    const std::string newParentId;
    const std::shared_ptr<Folder> folder;

private:
    std::mutex mutex_;
    std::shared_ptr<RPCWebProxyRequest> webRequest_;
};

}  // namespace wan
