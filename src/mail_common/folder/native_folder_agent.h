// The folder sync agent of accounts that talk the service's own protocol.
// Each operation builds the matching task (folder-list sync, create, rename,
// delete), hands it the caller's callbacks, queues it on "normal_queue_id"
// of the task centre and returns it; the task does the work and reports
// once. Rename and delete send the folder's kind by the one kind rule
// (`FolderKindOfType`: 0 mail, 1 contacts, 2 calendar), not "0 for type 8,
// else 1", which would send a calendar folder's rename as a contact folder's.
//
// The factory keeps one agent per e-mail address for the life of the
// process, bound to the account row of the first call.
//
// Threads: the operations may be called on any thread; the factory's map is
// locked.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/mail_common/folder/folder_agent_provider.h"

namespace wan {

class AMBaseTask;
class SyncFolderTask;

class QuenrakFolderSyncAgent final : public FolderSyncAgent {
public:
    static constexpr const char* kModule = "QuenrakFolderSyncAgent";

    explicit QuenrakFolderSyncAgent(std::shared_ptr<Account> account);

    // A failure is also logged ("refresh all folders failed with error %s").
    // A refresh asked while one runs waits for it and joins the one run after
    // it: two folder-list syncs at once would each write every folder row anew
    // under new row ids and empty the conversations twice over.
    std::shared_ptr<zorvel_gen::ICancel> RefreshFolders(FolderAgentSuccess onSuccess,
                                                        FolderAgentFailure onFailure) override;
    std::shared_ptr<zorvel_gen::ICancel> CreateFolder(const std::string& name, int32_t kind,
                                                      const std::shared_ptr<Folder>& parentFolder,
                                                      FolderAgentSuccess onSuccess,
                                                      FolderAgentFailure onFailure) override;
    std::shared_ptr<zorvel_gen::ICancel> RenameFolder(const std::shared_ptr<Folder>& folder, const std::string& newName,
                                                      FolderAgentSuccess onSuccess,
                                                      FolderAgentFailure onFailure) override;
    std::shared_ptr<zorvel_gen::ICancel> DeleteFolder(const std::shared_ptr<Folder>& folder,
                                                      FolderAgentSuccess onSuccess,
                                                      FolderAgentFailure onFailure) override;

    const std::shared_ptr<Account>& account() const { return account_; }

private:
    // The callers of one folder-list sync. The task centre holds a started
    // task; the run only watches it, so that a task dropped unheard does not
    // keep every later refresh waiting.
    struct RefreshRun {
        std::shared_ptr<SyncFolderTask> pending;  // until it is started
        std::weak_ptr<SyncFolderTask> task;
        std::vector<std::pair<FolderAgentSuccess, FolderAgentFailure>> callers;
    };
    struct RefreshState {
        std::mutex mutex;
        std::shared_ptr<RefreshRun> running;
        std::shared_ptr<RefreshRun> next;  // not started: a caller now joins it
    };

    // Installs the callbacks and queues the task; without a task centre the
    // task fails at once, so the caller still hears back.
    static std::shared_ptr<zorvel_gen::ICancel> queue(const std::shared_ptr<AMBaseTask>& task,
                                                      FolderAgentSuccess onSuccess, FolderAgentFailure onFailure);
    std::shared_ptr<RefreshRun> makeRun() const;
    static void startRun(const std::shared_ptr<RefreshState>& state, const std::shared_ptr<RefreshRun>& run);
    // The run's task reported (a task may report twice: the callers hear it
    // once); the next run starts before they hear it.
    static void endRun(const std::weak_ptr<RefreshState>& weakState, const std::weak_ptr<RefreshRun>& weakRun,
                       bool succeeded, const std::shared_ptr<zorvel_gen::Error>& error);

    const std::shared_ptr<Account> account_;
    const std::shared_ptr<RefreshState> refresh_ = std::make_shared<RefreshState>();
};

class QuenrakFolderSyncAgentFactory final : public FolderSyncAgentFactory {
public:
    std::shared_ptr<FolderSyncAgent> CreateAgent(const std::shared_ptr<Account>& account) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<QuenrakFolderSyncAgent>> agents_;
};

}  // namespace wan
