// The registry of sync-entity factories, and the records the sync engine and
// its entities share while server items are applied.
//
// Each kit registers one factory per item type name when its
// account-independent services load; the sync services find the factory by
// the type name of a server item. The registry does not own the factories
// (each kit keeps its own alive for the life of the process).
//
// Threads: registration, lookup and clearing may happen on any thread; the
// map is guarded by a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace gem {
class Connection;
}

namespace wan {

class ISyncEntityFactory {
public:
    virtual ~ISyncEntityFactory() = default;

    // Adds the pair unless the name is registered already (the first stays).
    static void Register(const std::string& itemType, ISyncEntityFactory* factory);
    // The registered factory, or null.
    static ISyncEntityFactory* Find(const std::string& itemType);
    // Removes every registration (when the SDK unloads).
    static void Clear();
};

// The folder whose items are being applied. Used by one sync run.
class SyncContext {
public:
    SyncContext() = default;
    virtual ~SyncContext() = default;

    int64_t folderRID() const { return folderRID_; }
    void setFolderRID(int64_t rid) { folderRID_ = rid; }
    std::string& name() { return name_; }
    void setName(const std::string& name) { name_ = name; }
    std::set<std::string>& ids() { return ids_; }

private:
    int64_t folderRID_ = 0;
    std::string name_;
    std::set<std::string> ids_;
};

// The same, with the connection of the write job that applies the items.
class SyncBizStoreContext final : public SyncContext {
public:
    SyncBizStoreContext(std::shared_ptr<gem::Connection> connection, std::shared_ptr<void> extra)
        : connection(std::move(connection)), extra(std::move(extra)) {}

    const std::shared_ptr<gem::Connection> connection;
    // Kept with the record for the caller; the entities read the connection.
    const std::shared_ptr<void> extra;
};

}  // namespace wan
