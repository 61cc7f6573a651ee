// The account profile kit ("profile"): the per-user worker that syncs the
// user's profile item (`AccountProfileService`, sync worker type 3, slot 6
// of the user's pool), its service factory and its table step, which only
// clears the AccountProfile table (the accounts kit creates it).
//
// After every profile sync the service posts "ProfileRefreshed" with
// {"account", "code", "msg"} — also when the sync failed or could not start;
// the code and text are what the caller's callback heard (0 and "" for every
// success) — and, after a successful one, "selfFolderRefreshedNotifiaction"
// with {}; the mail root's set-up waits for the first.
//
// Threads: `DoSync` is called by the sync dispatcher on "main"; its callback
// and the notices come on "main", where the sync engine reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class Account;
class User;

class AccountPersistentService final : public PersistentService {
public:
    void RegisterTables(const std::shared_ptr<gem::Context>&) override {}
    void SetupTables(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void PrepareLocalData(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&,
                          const std::shared_ptr<Account>&) override {}
    // Deletes every AccountProfile row. Answers nothing, as every kit's
    // table step does: a failed statement is logged by the database layer.
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
};

class AccountProfileService final : public ISyncWorker,
                                    public BaseObject,
                                    public std::enable_shared_from_this<AccountProfileService> {
public:
    static constexpr const char* kProfileRefreshed = "ProfileRefreshed";
    static constexpr const char* kSelfFolderRefreshed = "selfFolderRefreshedNotifiaction";
    static constexpr int32_t kWindowSize = 20;
    // The code of a profile sync that could not start (no user database).
    static constexpr int64_t kNoDatabaseErrorCode = -1;

    // The service in slot 6 of the user's pool, or null.
    static std::shared_ptr<AccountProfileService> GetInstance(const std::shared_ptr<User>& user);

    explicit AccountProfileService(std::shared_ptr<Account> account);

    std::string GetName() override;
    // Syncs the profile items of the folders (the profile folder); the
    // callback hears once: 0 on success, else the sync's code and message.
    void DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void LoadMore(const std::vector<std::shared_ptr<Folder>>&,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}

    int32_t GetObjectID() override { return kUserSlotAccountProfileService; }

private:
    const std::shared_ptr<Account> account_;
};

class AccountProfileServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "profile";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistentService_; }
    void LoadAccountIndependentService(SDKRoot*) override {}
    // Puts the user's profile service in its pool and registers it with the
    // sync dispatcher as the user's worker of type 3.
    void CreateService(const std::shared_ptr<User>& user) override;
    // The registry's name for the unloading of a user (every kit's factory).
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>&) override {}

private:
    AccountPersistentService persistentService_;
};

}  // namespace wan
