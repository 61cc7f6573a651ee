/*
 * Guards and wires the folder tasks: each starter checks that it has a user with an account,
 * builds its task around that account, attaches closures where the outcome is reported, and puts
 * it on the normal queue. Delete and create turn a missing precondition and a missing task centre
 * into the same failure, so their caller hears back even when nothing was queued; rename ends
 * silently.
 */
#include "src/mail_common/folder/folder_item_tasks.h"

#include <utility>

#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "src/mail_common/folder/folder_tasks.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

std::shared_ptr<zorvel_gen::Error> unavailable() {
    return std::make_shared<Error>(kFolderTaskFailed, "the user's session is gone", false);
}

// Queues the task; false (nothing queued) without a task centre.
bool queue(const std::shared_ptr<AMBaseTask>& task) {
    auto center = SDKRoot::GetTaskCenter();
    if (!center) return false;
    center->addTask(task, kNormalQueueID);
    return true;
}

}  // namespace

// Code 0 with empty texts is how success reaches the callback, so an error carrying code 0 would
// look the same to it.
void AnswerCallback(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, const ErrorPtr& error) {
    if (!callback) return;
    if (error) {
        callback->call(error->error_code(), error->error_msg(), error->domain());
    } else {
        callback->call(0, "", "");
    }
}

void QueueRenameTask(const std::shared_ptr<User>& user, const std::shared_ptr<Folder>& row, int32_t kind,
                     const std::string& name) {
    if (!user || !user->account() || !row) return;
    queue(std::make_shared<RenameFolderTask>(SDKContext::sharedInstance(), user->account(), row, kind, name));
}

void QueueDeleteTask(const std::shared_ptr<User>& user, const std::shared_ptr<Folder>& row, int32_t kind,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (!user || !user->account() || !row) return AnswerCallback(callback, unavailable());
    auto task = std::make_shared<DeleteFolderTask>(SDKContext::sharedInstance(), user->account(), row, kind);
    task->successCallback = [callback] { AnswerCallback(callback, nullptr); };
    task->failureCallback = [callback](const ErrorPtr& error) { AnswerCallback(callback, error ? error : unavailable()); };
    // A task that was not queued never runs its own callbacks, so answering here cannot answer
    // twice.
    if (!queue(task)) AnswerCallback(callback, unavailable());
}

void QueueCreateTask(const std::shared_ptr<User>& user, const std::shared_ptr<Folder>& parent, int32_t kind,
                     const std::string& name, std::function<void(const std::shared_ptr<Folder>&)> success,
                     FolderFailure failure) {
    if (!user || !user->account()) {
        if (failure) failure(unavailable());
        return;
    }
    auto task = std::make_shared<CreateFolderTask>(SDKContext::sharedInstance(), user->account(), parent, kind, name);
    // The task owns this closure, so a strong pointer to the task inside it would form a cycle
    // that keeps both alive; a lock that fails hands `success` a null row.
    std::weak_ptr<CreateFolderTask> weak = task;
    task->successCallback = [weak, success] {
        auto self = weak.lock();
        if (success) success(self ? self->createdFolder() : nullptr);
    };
    task->failureCallback = [failure](const ErrorPtr& error) {
        if (failure) failure(error ? error : unavailable());
    };
    if (!queue(task) && failure) failure(unavailable());
}

}  // namespace wan
