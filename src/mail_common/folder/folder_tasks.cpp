#include "src/mail_common/folder/folder_tasks.h"

#include <utility>

#include "driver/error/error.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_tree.h"
#include "src/mail_common/requests/api_folder_requests.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// Reports the task's outcome on "main". The step holds the task, so the
// outcome reaches the callbacks installed now even if the owner lets go.
void reportOnMain(std::shared_ptr<BizBaseTask> task, ErrorPtr error) {
    postToMain([task = std::move(task), error = std::move(error)] { task->complete(error); });
}

ErrorPtr taskError(const std::string& message) { return std::make_shared<Error>(kFolderTaskFailed, message, false); }

// The error of a request's failure answer, with the built-in texts.
ErrorPtr answerError(const std::shared_ptr<ApiBaseResponse>& response) {
    const int32_t code = response ? response->resultCode : kFolderTaskFailed;
    const std::string message = response ? response->resultMsg : std::string("no answer");
    return std::make_shared<Error>(code, message, true);
}

ErrorPtr writeError(const gem::TransactionResult& result) {
    return std::make_shared<Error>(kFolderTaskFailed, "folder write failed: " + result.message, false);
}

// Runs `job` as one write job (one transaction) of the task's user
// database. A missing database or a job that did not commit is reported on
// "main" and answers false; the caller reports the success.
bool writeOrFail(const std::shared_ptr<BizBaseTask>& task, const gem::Context::TransactionFunction& job) {
    auto database = task->GetContext();
    if (!database) {
        reportOnMain(task, taskError("no user database"));
        return false;
    }
    const auto result = database->executeReadWriteAndWaitInTransaction(job);
    if (!result.committed()) {
        reportOnMain(task, writeError(result));
        return false;
    }
    return true;
}

// Wires a request's answers to the task: a success is handed to `apply`, a
// failure reported on "main"; a task that is gone hears neither.
template <class Task, class Response, class Request, class Apply>
void wireAnswers(const std::shared_ptr<Task>& task, const std::shared_ptr<Request>& request, Apply apply) {
    std::weak_ptr<Task> weak = task;
    request->onSuccess = [weak, apply](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<Response>(response);
        if (!answer) answer = std::make_shared<Response>(json11::Json());
        ((*self).*apply)(answer);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        reportOnMain(self, answerError(response));
    };
}

// The local type of a folder made here: a user mail, contact or calendar
// folder. A calendar folder is typed 200: as 104 it would be listed among the
// contact folders and never among the calendars.
int32_t createdTypeOfKind(int32_t kind) {
    switch (kind) {
        case kFolderKindMail:
            return kLocalFolderUserMail;
        case kFolderKindCalendar:
            return 200;
        default:
            return 104;
    }
}

// The row a folder's parentID names; none for a top-level folder.
std::shared_ptr<Folder> parentOf(const std::shared_ptr<gem::Connection>& connection, const std::string& parentId) {
    if (parentId.empty() || parentId == "0") return nullptr;
    return GetFolderWithFolderId(connection, parentId);
}

}  // namespace

// ---- create

CreateFolderTask::CreateFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   std::shared_ptr<Folder> parent_, int32_t kind_, std::string name_)
    : BizBaseTask(std::move(context), std::move(account)),
      parent(std::move(parent_)),
      kind(kind_),
      name(std::move(name_)) {}

std::shared_ptr<Folder> CreateFolderTask::createdFolder() {
    std::lock_guard<std::mutex> lock(mutex_);
    return created_;
}

void CreateFolderTask::process() {
    auto request = std::make_shared<ApiCreateFolderRequest>(parent, kind, name);
    wireAnswers<CreateFolderTask, ApiCreateFolderResponse>(shared_from_this(), request,
                                                           &CreateFolderTask::processCreateFolderResponse);
    sendRequest(request);
}

void CreateFolderTask::processCreateFolderResponse(const std::shared_ptr<ApiCreateFolderResponse>& response) {
    auto self = shared_from_this();
    // Without an id the row could never be matched to the service's folder:
    // the next sync would add the real one beside it.
    if (!response || response->folderId.empty()) {
        LogError(kClassName, "processCreateFolderResponse", identifier(), "the answer names no folder id");
        reportOnMain(self, taskError("the service answered without a folder id"));
        return;
    }
    std::shared_ptr<Folder> created;
    const int32_t type = createdTypeOfKind(kind);
    const bool written =
        writeOrFail(self, [&](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback) {
            auto row = std::make_shared<MutableFolder>(GetContext());
            row->setParentID(parent ? parent->folderID() : std::string());
            row->setName(name);
            row->setPath(parent ? parent->path() + name + "/" : name + "/");
            row->setFolderID(response->folderId);
            row->setLevel(parent ? parent->level() + 1 : 0);
            row->setOrder(kNoOrder);
            if (parent) {
                row->setAncestorType(parent->ancestorType());
                auto parentCopy = parent->mutableCopy();
                parentCopy->setHasChildFolder(true);
                if (!parentCopy->updateObject(connection)) {
                    rollback = true;
                    return;
                }
            } else {
                row->setAncestorType(type);
            }
            row->setType(type);
            if (!row->insertObject(connection)) {
                rollback = true;
                return;
            }
            FolderTree tree;
            tree.buildTree(GetMailFolders(connection));
            tree.calculateFolderOrder(connection);
            // As stored, with the order just calculated.
            created = Folder::objectWithRID(row->rid(), connection);
            if (!created) created = row;
        });
    if (!written) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        created_ = created;
    }
    reportOnMain(self, nullptr);
}

// ---- delete

DeleteFolderTask::DeleteFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   std::shared_ptr<Folder> folder_, int32_t kind_)
    : BizBaseTask(std::move(context), std::move(account)), folder(std::move(folder_)), kind(kind_) {}

void DeleteFolderTask::process() {
    auto self = shared_from_this();
    auto database = GetContext();
    if (!database || !folder) {
        reportOnMain(self, taskError(database ? "no folder to delete" : "no user database"));
        return;
    }
    int32_t items = -1;
    int32_t children = -1;
    const bool read = database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        items = CountItemsInFolder(connection, kind, folder);
        children = CountChildFolders(connection, folder->folderID());
    });
    // A count that could not be read is no proof that the folder is empty:
    // the service would delete what it holds.
    if (!read || items < 0 || children < 0) {
        reportOnMain(self, taskError("the folder's contents could not be counted"));
        return;
    }
    if (items > 0 || children > 0) {
        reportOnMain(self, std::make_shared<Error>(kFolderNotEmpty, "", false));
        return;
    }
    auto request = std::make_shared<ApiDeleteFolderRequest>(folder, kind);
    wireAnswers<DeleteFolderTask, ApiDeleteFolderResponse>(self, request,
                                                           &DeleteFolderTask::processDeleteFolderResponse);
    sendRequest(request);
}

void DeleteFolderTask::processDeleteFolderResponse(const std::shared_ptr<ApiDeleteFolderResponse>&) {
    auto self = shared_from_this();
    const bool written =
        writeOrFail(self, [&](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback) {
            if (!folder->deleteObject(connection)) {
                rollback = true;
                return;
            }
            auto parentRow = parentOf(connection, folder->parentID());
            if (!parentRow) return;
            auto copy = parentRow->mutableCopy();
            copy->setHasChildFolder(HasChildFolder(connection, parentRow->folderID()));
            if (!copy->updateObject(connection)) rollback = true;
        });
    if (written) reportOnMain(self, nullptr);
}

// ---- rename

RenameFolderTask::RenameFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   std::shared_ptr<Folder> folder_, int32_t kind_, std::string name_)
    : BizBaseTask(std::move(context), std::move(account)),
      folder(std::move(folder_)),
      kind(kind_),
      name(std::move(name_)) {}

void RenameFolderTask::process() {
    auto self = shared_from_this();
    if (!folder) {
        reportOnMain(self, taskError("no folder to rename"));
        return;
    }
    auto request = std::make_shared<ApiRenameFolderRequest>(folder, name, kind);
    wireAnswers<RenameFolderTask, ApiRenameFolderResponse>(self, request,
                                                           &RenameFolderTask::processRenameFolderResponse);
    sendRequest(request);
}

void RenameFolderTask::processRenameFolderResponse(const std::shared_ptr<ApiRenameFolderResponse>&) {
    auto self = shared_from_this();
    const bool written =
        writeOrFail(self, [&](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback) {
            auto copy = folder->mutableCopy();
            copy->setName(name);
            auto parentRow = parentOf(connection, copy->parentID());
            copy->setPath(parentRow ? parentRow->path() + name + "/" : name + "/");
            if (!copy->updateObject(connection)) rollback = true;
        });
    if (written) reportOnMain(self, nullptr);
}

// ---- reorder

ChangeFolderOrderTask::ChangeFolderOrderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                             std::shared_ptr<Folder> folder_, std::string nextFolderId_,
                                             std::string newParentId_)
    : BizBaseTask(std::move(context), std::move(account)),
      nextFolderId(std::move(nextFolderId_)),
      newParentId(std::move(newParentId_)),
      folder(std::move(folder_)) {}

void ChangeFolderOrderTask::cancel() {
    // The web request is not the task's current request, so the base's
    // cancel would not reach it.
    std::shared_ptr<RPCWebProxyRequest> request;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request = webRequest_;
    }
    if (request) request->cancel();
    BizBaseTask::cancel();
}

void ChangeFolderOrderTask::process() {
    if (!folder) {
        complete(taskError("no folder to move"));
        return;
    }
    auto request = std::make_shared<RPCWebProxyRequest>("", kPath, "{}");
    std::weak_ptr<ChangeFolderOrderTask> weak = shared_from_this();
    request->onSuccess = [weak](const std::string&) {
        if (auto self = weak.lock()) self->complete(nullptr);
    };
    request->onFailure = [weak](int32_t code, const std::string& message) {
        if (auto self = weak.lock()) self->complete(std::make_shared<Error>(code, message, true));
    };
    request->setParam("folderId", folder->folderID());
    if (!nextFolderId.empty()) request->setParam("nextFolderId", nextFolderId);
    if (!newParentId.empty()) request->setParam("newParentId", newParentId);
    if (!client) {
        complete(taskError("no rpc client found"));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        webRequest_ = request;
    }
    client->sendWebmail(request);
}

}  // namespace wan
