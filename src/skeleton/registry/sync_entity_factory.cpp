#include "src/skeleton/registry/sync_entity_factory.h"

#include <map>
#include <mutex>

namespace wan {

namespace {

struct SyncEntityFactoryRegistry {
    std::mutex mutex;
    std::map<std::string, ISyncEntityFactory*> factories;
};

SyncEntityFactoryRegistry& syncEntityFactoryRegistry() {
    static SyncEntityFactoryRegistry* instance = new SyncEntityFactoryRegistry();  // outlives every static user
    return *instance;
}

}  // namespace

void ISyncEntityFactory::Register(const std::string& itemType, ISyncEntityFactory* factory) {
    if (!factory) return;
    SyncEntityFactoryRegistry& r = syncEntityFactoryRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.factories.emplace(itemType, factory);
}

ISyncEntityFactory* ISyncEntityFactory::Find(const std::string& itemType) {
    SyncEntityFactoryRegistry& r = syncEntityFactoryRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.factories.find(itemType);
    return it == r.factories.end() ? nullptr : it->second;
}

void ISyncEntityFactory::Clear() {
    SyncEntityFactoryRegistry& r = syncEntityFactoryRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.factories.clear();
}

}  // namespace wan
