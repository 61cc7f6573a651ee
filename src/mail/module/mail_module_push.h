// The mail module's side of the push channel (`IAutoSyncBiz`) and of the
// folder list's sync (`IFolderListener`), one object the module hands out
// for both roles. It holds the module weakly.
//
// Subscription: with push policy 1 every folder of local types 0, 3, 4, 5, 6
// and 8 (with its server type); otherwise the folders marked for push (types
// up to 8) and the inbox. A push of changed folders (800) syncs each named
// folder of server type 2, 3, 4, 5, 6 or 12, found by its id, or as the first
// of its type when the id is "0"; one without folders syncs the marked ones
// and the inbox. A push of type 700 refreshes Sent.
//
// Threads: the list answers wait for the account database (the folder
// changes behind its queued writes), so never call them on its write queue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail_common/folder/folder_listener.h"
#include "src/mail_common/push/auto_syncer.h"

namespace gem {
class Context;
}

namespace wan {

class MailModule;
class SDKContext;

// The module's push and folder-sync roles in an object of their own, which
// holds the module weakly (see MailModule).
class MailPushRouter final : public IAutoSyncBiz, public IFolderListener {
public:
    static constexpr const char* kNormalQueueId = "normal_queue_id";

    MailPushRouter(std::weak_ptr<MailModule> module, std::shared_ptr<SDKContext> context);

    // IAutoSyncBiz
    const std::string& BizName() override;
    std::vector<std::shared_ptr<ISerializable>> GetShouldPushFolders(const std::string& email) override;
    SyncParentList GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& changes,
                                                   const std::string& email) override;
    SyncParentList GetPushableParents(const std::string& email) override;
    void OnPushSyncComplete(const SyncEntityList& entities, const std::string& email,
                            bool hasFirstSyncParent) override;
    // The mail global service of the process pool (slot 17), or null.
    std::shared_ptr<PushPayloadHandler> GetPushPayloadHandler() override;
    // [800, 700].
    std::vector<int32_t> GetPushTypes() override;
    void HandleOtherPushType(int32_t type, const std::shared_ptr<User>& user) override;

    // IFolderListener: tags refreshed before, shortcuts after a folder sync
    // of a protocol-0 account; the crawler started once folders are loaded
    // when the configuration asks for it.
    void OnFoldersSyncBegin(const std::shared_ptr<Account>& account) override;
    void OnFoldersSyncComplete(const std::shared_ptr<Account>& account) override;
    void OnFoldersLoaded(const std::shared_ptr<Account>& account,
                         const std::vector<std::shared_ptr<Folder>>& folders) override;

private:
    std::shared_ptr<gem::Context> database(const std::string& email) const;
    void queueSeamTask(const MailModuleTaskSeams::AccountTaskMaker& make, const std::shared_ptr<Account>& account,
                       const char* queue);

    const std::weak_ptr<MailModule> module_;
    const std::shared_ptr<SDKContext> context_;
};

}  // namespace wan
