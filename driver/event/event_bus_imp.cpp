#include "driver/event/event_bus_imp.h"

#include "ZorvelSDK-Depends/common/util/singleton.h"

namespace zorvel_gen {

std::shared_ptr<EventBus> EventBus::sharedInstance() { return zorvel::Singleton<wan::EventBusImp>::sharedInstance(); }

}  // namespace zorvel_gen

namespace wan {

void EventBusImp::addListener(const std::string& name, const std::shared_ptr<zorvel_gen::EventListener>& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_[name].push_back(listener);
}

void EventBusImp::postEvent(const std::string& name, const std::string& userInfo) {
    std::vector<std::shared_ptr<zorvel_gen::EventListener>> copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = listeners_.find(name);
        if (it == listeners_.end()) return;
        copy = it->second;
    }
    for (const auto& listener : copy) {
        if (listener) listener->onEvent(name, userInfo);
    }
}

}  // namespace wan
