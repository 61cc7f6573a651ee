// The registry of sync-entity factories, and the records the sync engine and
// its entities share while server items are applied.
//
// Each kit registers one factory per item type name when its
// account-independent services load; the sync services find the factory by
// the type name of a server item and ask it for one fresh entity per item.
// The registry does not own the factories (each kit keeps its own alive for
// the life of the process). The entity interface itself belongs to the sync
// engine (src/mail_common/sync/sync_entity.h); it is only named here.
//
// Threads: registration, lookup and clearing may happen on any thread; the
// map is guarded by a lock. A factory's `Create` is called on the write
// queue of the database being synced.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace gem {
class Connection;
class Context;
class ReadWriteConnection;
}  // namespace gem

namespace wan {

class ISyncEntity;

class ISyncEntityFactory {
public:
    virtual ~ISyncEntityFactory() = default;

    // A new entity of the factory's kind, with empty state.
    virtual std::shared_ptr<ISyncEntity> Create() = 0;

    // Adds the pair unless the name is registered already (the first stays).
    static void Register(const std::string& itemType, ISyncEntityFactory* factory);
    // The registered factory, or null.
    static ISyncEntityFactory* Find(const std::string& itemType);
    // Removes every registration (when the SDK unloads).
    static void Clear();
};

// What one sync pass hands through its steps: the folder whose items are
// being applied, a name (v2: the space id) and free values keyed by text
// (the ordering wrapper keeps the response's number under "syncId"). Used by
// one pass at a time: filled on the write queue, read on "main" only after
// the job that filled it has ended.
class SyncContext {
public:
    SyncContext() = default;
    virtual ~SyncContext() = default;

    int64_t folderRID() const { return folderRID_; }
    void setFolderRID(int64_t rid) { folderRID_ = rid; }
    std::string& name() { return name_; }
    void setName(const std::string& name) { name_ = name; }
    std::set<std::string>& ids() { return ids_; }
    std::map<std::string, json11::Json>& values() { return values_; }
    // The value under `key`; null when there is none.
    json11::Json value(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? json11::Json() : it->second;
    }
    void setValue(const std::string& key, const json11::Json& value) { values_[key] = value; }
    // The items of the parent result being applied, while the space sync
    // applies them (none otherwise): an entity may read once what all of
    // them need instead of once per item. Valid only during that call.
    // Another list (or none) also drops what the entities kept for the
    // last one: a later list at the same address is not the same list.
    const std::vector<json11::Json>* items() const { return items_; }
    void setItems(const std::vector<json11::Json>* items) {
        if (items != items_) states_.clear();
        items_ = items;
    }
    // What an entity kind keeps for the item list being applied, under a
    // key of its own (the address of something it owns); empty until it
    // sets it.
    std::shared_ptr<void>& state(const void* owner) { return states_[owner]; }

private:
    int64_t folderRID_ = 0;
    std::string name_;
    std::set<std::string> ids_;
    std::map<std::string, json11::Json> values_;
    const std::vector<json11::Json>* items_ = nullptr;
    std::map<const void*, std::shared_ptr<void>> states_;
};

// The same, inside the write job that applies one response: its read-write
// connection, through which every entity call and sync-point update reaches
// the database, and the database it belongs to.
//
// An entity whose write failed calls `MarkFailed`: the job is then rolled
// back as a whole, so that no response is ever half applied, and every parent
// of the response is reported as failed.
class SyncBizStoreContext final : public SyncContext {
public:
    SyncBizStoreContext(std::shared_ptr<gem::ReadWriteConnection> connection, std::shared_ptr<gem::Context> database)
        : connection(std::move(connection)), database(std::move(database)) {}

    void MarkFailed(const std::string& why) {
        if (!failed_) failure_ = why;
        failed_ = true;
    }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

    // Work (notices, mostly) that must only happen once the job's rows are
    // committed: the sync service runs it on "main" after the commit, and
    // drops it when the job rolls back.
    void RunAfterCommit(std::function<void()> work) {
        if (work) afterCommit_.push_back(std::move(work));
    }
    std::vector<std::function<void()>> TakeAfterCommit() { return std::move(afterCommit_); }

    const std::shared_ptr<gem::ReadWriteConnection> connection;
    const std::shared_ptr<gem::Context> database;

private:
    bool failed_ = false;
    std::string failure_;
    std::vector<std::function<void()>> afterCommit_;
};

}  // namespace wan
