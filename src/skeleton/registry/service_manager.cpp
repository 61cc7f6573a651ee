/*
 * Keeps the process-wide list of service factories and passes account, user and database events on
 * to them in the order they were registered. Factories come in through RegistServiceFactory, and
 * later steps work on a copy of the list; table work reaches those that have a persistent service.
 * Each manager also keeps a set of loaded accounts, which OnAccountLoad adds to and UnloadServices
 * removes from. OnLoginSuccess prepares local rows only for an account not in that set, so it has
 * to come before the load to have an effect.
 */
#include "src/skeleton/registry/service_manager.h"

#include <unordered_set>
#include <utility>

#include "account.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

namespace {

constexpr const char* kServiceManagerModule = "ServiceManager";

struct ServiceManagerRegistry {
    std::mutex mutex;
    std::vector<ServiceFactory*> factories;
    std::unordered_set<std::string> names;
};

ServiceManagerRegistry& serviceManagerRegistry() {
    // Never destroyed: the factories live for the whole process.
    static ServiceManagerRegistry* instance = [] {
        auto* r = new ServiceManagerRegistry();
        r->names.max_load_factor(1.0f);
        return r;
    }();
    return *instance;
}

template <class Fn>
void forEachPersistent(const std::vector<ServiceFactory*>& factories, Fn&& fn) {
    for (ServiceFactory* factory : factories) {
        if (PersistentService* service = factory->GetPersistentService()) fn(*service);
    }
}

}  // namespace

// Takes ownership: a factory with a new name is kept for the whole process, and one whose name is
// already registered is deleted, so the caller must not rely on the pointer afterwards.
void ServiceManager::RegistServiceFactory(ServiceFactory* factory) {
    if (!factory) return;
    const std::string name = factory->GetName();
    ServiceManagerRegistry& r = serviceManagerRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.names.insert(name).second) {
            // Destroyed outside the lock, below.
        } else {
            r.factories.push_back(factory);
            // Null now means that the registry has the factory; a pointer left over marks the
            // duplicate to delete.
            factory = nullptr;
        }
    }
    if (factory) {
        delete factory;
        return;
    }
    LogInfo(kServiceManagerModule, "RegistServiceFactory", "", "%s Serice Install", name.c_str());
}

std::vector<ServiceFactory*> ServiceManager::Factories() {
    ServiceManagerRegistry& r = serviceManagerRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A copy, so callers run the factories' code without the lock and a factory may call back into
    // the registry. The pointers stay valid because registered factories are not deleted; one
    // registered meanwhile is missed until the next call.
    return r.factories;
}

void ServiceManager::RegisterServiceTables(const std::shared_ptr<gem::Context>& context) {
    forEachPersistent(Factories(), [&](PersistentService& s) { s.RegisterTables(context); });
}

void ServiceManager::SetupServiceTables(const std::shared_ptr<gem::Context>& context,
                                        const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    forEachPersistent(Factories(), [&](PersistentService& s) { s.SetupTables(context, connection); });
}

void ServiceManager::UpgradeServiceTables(int32_t version,
                                          const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    forEachPersistent(Factories(), [&](PersistentService& s) { s.Upgrade(version, connection); });
}

ServiceManager::ServiceManager(const std::shared_ptr<SDKRoot>& root) : root_(root) {
    loadedAccounts_.max_load_factor(1.0f);
}

void ServiceManager::LoadAccountIndependentService() {
    LogInfo(kServiceManagerModule, "LoadAccountIndependentService", "", "%s", "");
    auto root = root_.lock();
    for (ServiceFactory* factory : Factories()) factory->LoadAccountIndependentService(root.get());
}

bool ServiceManager::IsLoaded(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    // True from the start of a load, before the services exist, since OnAccountLoad inserts the
    // key first.
    return loadedAccounts_.count(email) != 0;
}

void ServiceManager::OnAccountLoad(const std::shared_ptr<Account>& account) {
    if (!account) return;
    const std::string key = account->email();
    {
        // The key is taken before the services are made, so that two loads
        // of one account racing each other create them once.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loadedAccounts_.insert(key).second) return;
    }
    auto root = root_.lock();
    std::shared_ptr<UserCache> cache = root ? root->userCache() : nullptr;
    if (!root || !cache) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The key is given back; otherwise later loads of this account would return early although
        // no services were made.
        loadedAccounts_.erase(key);
        return;
    }
    LogInfo(kServiceManagerModule, "OnAccountLoad", "", "Load Service for user(%s)", key.c_str());
    std::shared_ptr<User> user = cache->AddUserIfNotExist(account, root);
    for (ServiceFactory* factory : Factories()) factory->CreateService(user);
    // Comes last because the stored tasks are rebuilt and queued from here on, and may need the
    // user and the services just made.
    OfflineTaskManager::ReloadOfflineTasks(account);
}

void ServiceManager::OnLoginSuccess(const std::shared_ptr<Account>& account) {
    if (!account) return;
    const std::string key = account->email();
    if (IsLoaded(key)) return;
    auto context = SDKContext::sharedInstance()->GetContext(key);
    if (!context) {
        LogError(kServiceManagerModule, "OnLoginSuccess", "", "no database for %s; local data not prepared", key.c_str());
        return;
    }
    std::weak_ptr<gem::Context> weakContext = context;
    // The context is captured weakly so that the queued block does not keep the database alive; if
    // it has gone, nothing is prepared.
    context->executeReadWrite2([weakContext, account](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                      gem::TransactionCompletion&) {
        auto ctx = weakContext.lock();
        if (!ctx) return;
        forEachPersistent(Factories(), [&](PersistentService& s) { s.PrepareLocalData(ctx, connection, account); });
    });
}

void ServiceManager::OnLogout(const std::shared_ptr<Account>&) {}

void ServiceManager::OnAccountDBReady(const std::shared_ptr<Account>&) {}

void ServiceManager::UnloadServices(User& user) {
    // The services are released first and the key is erased after them. A load of the same account
    // arriving in between returns early instead of making services that this loop could then
    // release.
    for (ServiceFactory* factory : Factories()) factory->ReleaseService(user);
    const auto account = user.account();
    if (!account) return;
    std::lock_guard<std::mutex> lock(mutex_);
    loadedAccounts_.erase(account->email());
}

void ServiceManager::ResetServiceDatabase(const std::shared_ptr<User>& user, std::function<void(bool)> completion) {
    const auto account = user ? user->account() : nullptr;
    auto context = account ? SDKContext::sharedInstance()->GetContext(account->email()) : nullptr;
    if (!context) {
        LogError(kServiceManagerModule, "ResetServiceDatabase", "", "no database for the user; nothing reset");
        postToMain([completion = std::move(completion)] {
            if (completion) completion(false);
        });
        return;
    }
    // The factories hear of the reset on the caller's thread before the write is submitted, so
    // they can react while their rows are still there.
    for (ServiceFactory* factory : Factories()) factory->ResetService(user);
    std::weak_ptr<gem::Context> weakContext = context;
    context->executeWrite(
        [weakContext, account](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                               gem::TransactionCompletion&) {
            // One copy serves both loops, so a factory registered in between cannot write local
            // rows without its tables having been cleared.
            const auto factories = Factories();
            // Every kit's rows go before any kit writes its local rows again.
            forEachPersistent(factories, [&](PersistentService& s) { s.ClearTables(connection); });
            if (auto ctx = weakContext.lock()) {
                forEachPersistent(factories,
                                  [&](PersistentService& s) { s.PrepareLocalData(ctx, connection, account); });
            }
        },
        [completion = std::move(completion)](const gem::TransactionResult& result) {
            if (!result.committed()) {
                LogError(kServiceManagerModule, "ResetServiceDatabase", "", "the reset was not stored: %s",
                         result.message.c_str());
            }
            // The outcome is copied because completion runs later on main, when the referenced
            // result may be gone. Completion gets true only when the transaction was committed.
            postToMain([completion, reset = result.committed()] {
                if (completion) completion(reset);
            });
        });
}

}  // namespace wan
