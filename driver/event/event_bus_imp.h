// The process-wide event bus (zorvel::Singleton<EventBusImp>).
//
// Listeners are kept, in the order added, for the life of the bus. Any thread
// may add and post: the map is guarded by a lock, and a post calls a copy of
// the name's list with no lock held, so a listener may add listeners (they
// hear only later events) or post.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/zorvel_gen/event_bus.h"

namespace wan {

class EventBusImp : public zorvel_gen::EventBus {
public:
    void addListener(const std::string& name, const std::shared_ptr<zorvel_gen::EventListener>& listener) override;
    // A name nobody listens to does nothing and adds no entry.
    void postEvent(const std::string& name, const std::string& userInfo) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<zorvel_gen::EventListener>>> listeners_;
};

}  // namespace wan
