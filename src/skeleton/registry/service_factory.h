// What each kit contributes to the core: one service factory, installed once
// at start-up (ServiceManager::RegistServiceFactory), and the owner of its
// tables in the user database. A factory with nothing to do for an
// operation implements it as doing nothing (GetPersistentService as null).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gem {
class Context;
class ReadWriteConnection;
}  // namespace gem

namespace wan {

class Account;
class SDKRoot;
class User;

class PersistentService {
public:
    virtual ~PersistentService() = default;

    // Registers the kit's managed tables and class ids with the context.
    virtual void RegisterTables(const std::shared_ptr<gem::Context>& context) = 0;
    // Brings the kit's tables to their schema and creates its triggers.
    virtual void SetupTables(const std::shared_ptr<gem::Context>& context,
                             const std::shared_ptr<gem::ReadWriteConnection>& connection) = 0;
    // The kit's changes for one schema version of the user database.
    virtual void Upgrade(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>& connection) = 0;
    // Writes the kit's local rows for the account.
    virtual void PrepareLocalData(const std::shared_ptr<gem::Context>& context,
                                  const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                  const std::shared_ptr<Account>& account) = 0;
    // Deletes the kit's rows.
    virtual void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) = 0;
};

class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;

    // The kit's name, unique among factories.
    virtual std::string GetName() = 0;
    virtual PersistentService* GetPersistentService() = 0;
    // Makes the kit's process-wide objects into the root's pool (null when
    // the root is gone).
    virtual void LoadAccountIndependentService(SDKRoot* root) = 0;
    // Makes the kit's per-user objects into the user's pool.
    virtual void CreateService(const std::shared_ptr<User>& user) = 0;
    // The user is being unloaded, possibly from its destructor: the
    // reference is valid during the call only and must not be kept (a kit
    // that needs the user later looks it up in the user cache).
    virtual void ReleaseService(User& user) = 0;
    // The user's tables are about to be reset.
    virtual void ResetService(const std::shared_ptr<User>& user) = 0;
};

}  // namespace wan
