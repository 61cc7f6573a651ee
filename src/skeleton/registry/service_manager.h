// Drives the kits' service factories through the life of the process: their
// process-wide objects when the SDK is set up, their tables when a user
// database is created or upgraded, local data when an account first logs in,
// per-user services when an account's database loads, their release when a
// user is unloaded, and the reset of a user's tables. Factories are always
// visited in registration order.
//
// The registry of factories is process-wide and never shrinks; the first
// factory of a name wins. The manager is the account module's login and
// account-database observer.
//
// Threads: registration, the table operations and the observer calls may
// come from any thread. The registry and the set of loaded accounts are kept
// under locks that are never held while a factory is called; each walk works
// on a copy of the factory list taken when it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/skeleton/account/account_observers.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class ServiceManager final : public ILoginObserver,
                             public IAccountDBObserver,
                             public std::enable_shared_from_this<ServiceManager> {
public:
    // Ownership of `factory` passes to the registry; a second factory of a
    // registered name is destroyed.
    static void RegistServiceFactory(ServiceFactory* factory);
    // The registered factories, in registration order.
    static std::vector<ServiceFactory*> Factories();

    static void RegisterServiceTables(const std::shared_ptr<gem::Context>& context);
    static void SetupServiceTables(const std::shared_ptr<gem::Context>& context,
                                   const std::shared_ptr<gem::ReadWriteConnection>& connection);
    static void UpgradeServiceTables(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>& connection);

    explicit ServiceManager(const std::shared_ptr<SDKRoot>& root);

    void LoadAccountIndependentService();
    void OnLoginSuccess(const std::shared_ptr<Account>& account) override;
    void OnLogout(const std::shared_ptr<Account>& account) override;
    void OnAccountDBReady(const std::shared_ptr<Account>& account) override;
    void OnAccountLoad(const std::shared_ptr<Account>& account) override;
    // Hands the user to every factory's release; see ReleaseService.
    void UnloadServices(User& user);
    // Resets every kit's state and tables of the user, then posts
    // `completion` to "main" with whether the tables were reset (false when
    // the write rolled back). Without a database for the user nothing is
    // reset and the completion is still posted, with false.
    void ResetServiceDatabase(const std::shared_ptr<User>& user, std::function<void(bool)> completion);

    bool IsLoaded(const std::string& email);

private:
    std::weak_ptr<SDKRoot> root_;
    std::mutex mutex_;
    std::unordered_set<std::string> loadedAccounts_;
};

}  // namespace wan
