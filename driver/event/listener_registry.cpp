#include "driver/event/listener_registry.h"

namespace wan {

void ListenerRegistry::AddListener(const std::string& name,
                                   const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, bool once) {
    listeners_[name].push_back(Entry{once, callback});
}

void ListenerRegistry::Notify(const std::string& name, int64_t code, const std::string& msg,
                              const std::string& domain) {
    if (listeners_.find(name) == listeners_.end()) return;
    size_t count = listeners_[name].size();
    size_t position = 0;
    while (position < count) {
        // The list is looked up afresh at every step: a callback may add to
        // it (or drop it) while the walk runs.
        auto found = listeners_.find(name);
        if (found == listeners_.end() || position >= found->second.size()) return;
        Entry entry = found->second[position];
        if (entry.callback) entry.callback->call(code, msg, domain);
        found = listeners_.find(name);
        if (found == listeners_.end()) return;
        if (entry.once) {
            auto& list = found->second;
            if (position < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
            --count;
        } else {
            ++position;
        }
    }
}

void ListenerRegistry::RemoveListeners(const std::string& name) { listeners_.erase(name); }

std::vector<ListenerRegistry::Entry> ListenerRegistry::Listeners(const std::string& name) const {
    auto it = listeners_.find(name);
    return it == listeners_.end() ? std::vector<Entry>{} : it->second;
}

}  // namespace wan
