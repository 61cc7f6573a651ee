#include "src/mail_common/sync/sync_registry.h"

#include <mutex>
#include <unordered_map>

namespace wan {

namespace {

template <class T>
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<SyncServiceProxy<T>>> services;
};

template <class T>
Registry<T>& registry() {
    static auto* instance = new Registry<T>();  // outlives every static user
    return *instance;
}

template <class T>
std::shared_ptr<T> getService(const std::string& name, const std::shared_ptr<gem::Context>& database) {
    // Without a database nothing can be applied: such a service answers
    // every pass with a failure and is not kept, so that the next call,
    // once the database is open, gets a service over it.
    if (!database) return std::make_shared<SyncServiceProxy<T>>(name, nullptr);
    std::shared_ptr<SyncServiceProxy<T>> replaced;  // destroyed outside the lock
    auto& r = registry<T>();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto& entry = r.services[name];
    // Another database of the address is a later login's: its service
    // never writes through the first login's database.
    if (entry && entry->database != database) replaced = std::move(entry);
    if (!entry) entry = std::make_shared<SyncServiceProxy<T>>(name, database);
    return entry;
}

template <class T>
void removeService(const std::string& name) {
    std::shared_ptr<SyncServiceProxy<T>> released;  // destroyed outside the lock
    auto& r = registry<T>();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.services.find(name);
    if (it == r.services.end()) return;
    released = std::move(it->second);
    r.services.erase(it);
}

}  // namespace

template <>
std::shared_ptr<SyncServiceV1> GetSyncService<SyncServiceV1>(const std::string& name,
                                                             const std::shared_ptr<gem::Context>& database) {
    return getService<SyncServiceV1>(name, database);
}

template <>
std::shared_ptr<SyncServiceV2> GetSyncService<SyncServiceV2>(const std::string& name,
                                                             const std::shared_ptr<gem::Context>& database) {
    return getService<SyncServiceV2>(name, database);
}

template <>
void RemoveSyncService<SyncServiceV1>(const std::string& name) {
    removeService<SyncServiceV1>(name);
}

template <>
void RemoveSyncService<SyncServiceV2>(const std::string& name) {
    removeService<SyncServiceV2>(name);
}

}  // namespace wan
