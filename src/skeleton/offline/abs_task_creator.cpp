#include "src/skeleton/offline/abs_task_creator.h"

#include <mutex>
#include <unordered_map>

namespace wan {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, AbsTaskCreator*> creators;
};

Registry& creatorRegistry() {
    static Registry* instance = [] {
        auto* r = new Registry();
        r->creators.max_load_factor(1.0f);
        return r;
    }();
    return *instance;
}

}  // namespace

void AbsTaskCreator::Register(const std::string& className, AbsTaskCreator* creator) {
    if (!creator) return;
    Registry& r = creatorRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.creators.emplace(className, creator);
}

AbsTaskCreator* AbsTaskCreator::GetCreator(const std::string& className) {
    Registry& r = creatorRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.creators.find(className);
    return it == r.creators.end() ? nullptr : it->second;
}

}  // namespace wan
