// The per-account contact service: one per signed-in user, in slot 7 of the
// user's pool. It is the user's sync worker of type 1 (contact folders),
// handing each batch of contact folders to the contact module's refresh,
// and it starts the sync of every contact folder of the user's folder list.
//
// Threads: called on "main" (the dispatcher and the user interface call it
// there); `folderHasData` is touched only on "main". The count of
// `CheckFolderHasDataIfNeed` runs on a read connection; its result comes
// back to "main" through a step that holds the service weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class Account;
class Folder;
class SDKContext;
class User;

class ContactService final : public ISyncWorker, public BaseObject, public std::enable_shared_from_this<ContactService> {
public:
    // The contact folders the service syncs: types 100 to 106 but the
    // account's profile folder (103), which has a worker of its own.
    static bool IsSyncedContactFolderType(int32_t type) { return type >= 100 && type <= 106 && type != 103; }

    ContactService(std::shared_ptr<SDKContext> context, const std::shared_ptr<User>& user);

    // The service in slot 7 of the user's pool, or null.
    static std::shared_ptr<ContactService> GetInstance(const std::shared_ptr<User>& user);
    // Registers the common, profile and contact service factories (the
    // first registration of a name stays, so calling again adds nothing).
    static void Install();

    // ISyncWorker: the user's e-mail address; the refresh of the folders
    // through the contact module, answered once (0, "", "" on success).
    std::string GetName() override { return email_; }
    void DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    // Contact folders have no older items to page.
    void LoadMore(const std::vector<std::shared_ptr<Folder>>&,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    int32_t GetObjectID() override { return kUserSlotContactService; }

    // Syncs every contact folder of the user's folder list; the first one
    // carries the callback. With no contact folder the callback hears
    // (0, "", "") at once.
    void SyncAllContactFolders(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    // Records once per folder whether it has contacts, then runs the
    // continuation (at once when recorded already, else on "main").
    void CheckFolderHasDataIfNeed(const std::shared_ptr<Folder>& folder, std::function<void()> continuation);
    // Whether the folder was recorded, and as having data.
    bool FolderRecorded(uint64_t rid) const { return folderHasData_.count(rid) != 0; }
    bool FolderHasData(uint64_t rid) const;
    void MarkFolderHasData(uint64_t rid) { folderHasData_[rid] = true; }

    const std::shared_ptr<Account>& account() const { return account_; }
    std::shared_ptr<User> user() const { return user_.lock(); }

private:
    const std::shared_ptr<SDKContext> sdkContext_;
    const std::weak_ptr<User> user_;
    const std::shared_ptr<Account> account_;
    const std::string email_;
    std::unordered_map<uint64_t, bool> folderHasData_;
};

}  // namespace wan
