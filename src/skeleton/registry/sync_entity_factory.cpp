#include "src/skeleton/registry/sync_entity_factory.h"

#include <map>
#include <mutex>

namespace wan {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ISyncEntityFactory*> factories;
};

Registry& registry() {
    static Registry* instance = new Registry();  // outlives every static user
    return *instance;
}

}  // namespace

void ISyncEntityFactory::Register(const std::string& itemType, ISyncEntityFactory* factory) {
    if (!factory) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.factories.emplace(itemType, factory);
}

ISyncEntityFactory* ISyncEntityFactory::Find(const std::string& itemType) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.factories.find(itemType);
    return it == r.factories.end() ? nullptr : it->second;
}

void ISyncEntityFactory::Clear() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.factories.clear();
}

}  // namespace wan
