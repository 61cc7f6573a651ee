// Named events with a text payload, exchanged between the user interface and
// the core. The bus keeps its listeners for the life of the process.
#pragma once

#include <memory>
#include <string>

namespace zorvel_gen {

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void onEvent(const std::string& name, const std::string& userInfo) = 0;
};

class EventBus {
public:
    virtual ~EventBus() = default;

    // The same listener added twice is called twice per event.
    virtual void addListener(const std::string& name, const std::shared_ptr<EventListener>& listener) = 0;
    // Calls every listener of the name, in the order added, on the caller's
    // thread.
    virtual void postEvent(const std::string& name, const std::string& userInfo) = 0;

    // The process-wide bus.
    static std::shared_ptr<EventBus> sharedInstance();
};

}  // namespace zorvel_gen
