// One lazily made instance of T per process.
//
// sharedInstance() makes the instance on first use (once, also under
// concurrent first calls) and returns it; sharedInstance(true) hands the
// instance over and clears the process slot, so that the next plain call
// makes a new one.
#pragma once

#include <memory>
#include <mutex>

namespace zorvel {

template <class T>
class Singleton {
public:
    static std::shared_ptr<T> sharedInstance(bool release = false) {
        std::lock_guard<std::mutex> lock(mutex());
        auto& slot = instance();
        if (release) {
            auto out = std::move(slot);
            slot.reset();
            return out;
        }
        if (!slot) slot = std::make_shared<T>();
        return slot;
    }

private:
    // Never freed: work still running on other threads while the process
    // exits may reach the singleton.
    static std::mutex& mutex() {
        static auto* m = new std::mutex();
        return *m;
    }
    static std::shared_ptr<T>& instance() {
        static auto* slot = new std::shared_ptr<T>();
        return *slot;
    }
};

}  // namespace zorvel
