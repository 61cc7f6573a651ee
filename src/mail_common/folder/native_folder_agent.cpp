#include "src/mail_common/folder/native_folder_agent.h"

#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_tasks.h"
#include "src/mail_common/folder/sync_folder_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

QuenrakFolderSyncAgent::QuenrakFolderSyncAgent(std::shared_ptr<Account> account) : account_(std::move(account)) {}

std::shared_ptr<zorvel_gen::ICancel> QuenrakFolderSyncAgent::queue(const std::shared_ptr<AMBaseTask>& task,
                                                                   FolderAgentSuccess onSuccess,
                                                                   FolderAgentFailure onFailure) {
    task->successCallback = std::move(onSuccess);
    task->failureCallback = std::move(onFailure);
    auto center = SDKRoot::GetTaskCenter();
    if (!center) {
        // Signed out or shutting down: nothing will run the task, so it
        // fails now rather than leave its caller waiting.
        postToMain([task] { task->complete(std::make_shared<Error>(kFolderTaskFailed, "no task centre", false)); });
        return task;
    }
    center->addTask(task, kNormalQueueID);
    return task;
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakFolderSyncAgent::RefreshFolders(FolderAgentSuccess onSuccess,
                                                                            FolderAgentFailure onFailure) {
    // Logged whatever the caller does with the error: with no failure
    // callback this line is the only trace.
    FolderAgentFailure logged = [onFailure = std::move(onFailure)](const std::shared_ptr<zorvel_gen::Error>& error) {
        LogInfo(kModule, "RefreshFolders_onfailure", "", "refresh all folders failed with error %s",
                error ? LogSafeText(error->error_msg()).c_str() : "");
        if (onFailure) onFailure(error);
    };
    std::shared_ptr<RefreshRun> start;
    std::shared_ptr<zorvel_gen::ICancel> handle;
    decltype(RefreshRun::callers) unanswered;
    {
        std::lock_guard<std::mutex> lock(refresh_->mutex);
        auto& state = *refresh_;
        if (state.running && state.running->task.expired()) {
            // Its task went without a word: its callers fail rather than
            // wait for ever, and the run after it goes now.
            unanswered = std::exchange(state.running->callers, {});
            state.running = std::exchange(state.next, nullptr);
            start = state.running;
        }
        if (!state.running) {
            state.running = makeRun();
            start = state.running;
        }
        // A run not started yet has sent nothing: joining it misses nothing.
        auto run = start ? start : (state.next ? state.next : (state.next = makeRun()));
        run->callers.emplace_back(std::move(onSuccess), std::move(logged));
        handle = run->task.lock();
    }
    if (start) startRun(refresh_, start);
    if (!unanswered.empty()) {
        postToMain([unanswered = std::move(unanswered)] {
            const auto error =
                std::make_shared<Error>(kFolderTaskFailed, "the folder sync ended without an answer", false);
            for (const auto& caller : unanswered) {
                if (caller.second) caller.second(error);
            }
        });
    }
    return handle;
}

std::shared_ptr<QuenrakFolderSyncAgent::RefreshRun> QuenrakFolderSyncAgent::makeRun() const {
    auto run = std::make_shared<RefreshRun>();
    run->pending = std::make_shared<SyncFolderTask>(SDKContext::sharedInstance(), account_);
    run->task = run->pending;
    return run;
}

void QuenrakFolderSyncAgent::startRun(const std::shared_ptr<RefreshState>& state,
                                      const std::shared_ptr<RefreshRun>& run) {
    std::shared_ptr<SyncFolderTask> task;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        task = std::exchange(run->pending, nullptr);
    }
    if (!task) return;
    std::weak_ptr<RefreshState> weakState = state;
    std::weak_ptr<RefreshRun> weakRun = run;
    queue(
        task, [weakState, weakRun] { endRun(weakState, weakRun, true, nullptr); },
        [weakState, weakRun](const std::shared_ptr<zorvel_gen::Error>& error) {
            endRun(weakState, weakRun, false, error);
        });
}

void QuenrakFolderSyncAgent::endRun(const std::weak_ptr<RefreshState>& weakState,
                                    const std::weak_ptr<RefreshRun>& weakRun, bool succeeded,
                                    const std::shared_ptr<zorvel_gen::Error>& error) {
    auto state = weakState.lock();
    auto run = weakRun.lock();
    if (!state || !run) return;
    std::shared_ptr<RefreshRun> next;
    decltype(run->callers) callers;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        callers = std::exchange(run->callers, {});
        if (state->running == run) {
            state->running = std::exchange(state->next, nullptr);
            next = state->running;
        }
    }
    if (next) startRun(state, next);
    for (const auto& [success, failure] : callers) {
        if (succeeded) {
            if (success) success();
        } else if (failure) {
            failure(error);
        }
    }
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakFolderSyncAgent::CreateFolder(const std::string& name, int32_t kind,
                                                                          const std::shared_ptr<Folder>& parentFolder,
                                                                          FolderAgentSuccess onSuccess,
                                                                          FolderAgentFailure onFailure) {
    auto task = std::make_shared<CreateFolderTask>(SDKContext::sharedInstance(), account_, parentFolder, kind, name);
    return queue(task, std::move(onSuccess), std::move(onFailure));
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakFolderSyncAgent::RenameFolder(const std::shared_ptr<Folder>& folder,
                                                                          const std::string& newName,
                                                                          FolderAgentSuccess onSuccess,
                                                                          FolderAgentFailure onFailure) {
    auto task = std::make_shared<RenameFolderTask>(SDKContext::sharedInstance(), account_, folder,
                                                   FolderKindOfFolder(folder), newName);
    return queue(task, std::move(onSuccess), std::move(onFailure));
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakFolderSyncAgent::DeleteFolder(const std::shared_ptr<Folder>& folder,
                                                                          FolderAgentSuccess onSuccess,
                                                                          FolderAgentFailure onFailure) {
    auto task =
        std::make_shared<DeleteFolderTask>(SDKContext::sharedInstance(), account_, folder, FolderKindOfFolder(folder));
    return queue(task, std::move(onSuccess), std::move(onFailure));
}

std::shared_ptr<FolderSyncAgent> QuenrakFolderSyncAgentFactory::CreateAgent(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    const std::string email = account->email();
    std::lock_guard<std::mutex> lock(mutex_);
    auto& agent = agents_[email];
    if (!agent) agent = std::make_shared<QuenrakFolderSyncAgent>(account);
    return agent;
}

}  // namespace wan
