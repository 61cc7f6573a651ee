// The event callbacks of one kit object (mail body, mail item, draft,
// attachment list, calendar view): the user interface adds a callback for an
// event name, and the object notifies it with an error's three values (code
// 0 and empty texts for success). One-shot entries are dropped after their
// first call.
//
// A registry belongs to its object and is used on that object's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"

namespace wan {

class ListenerRegistry {
public:
    struct Entry {
        bool once;
        std::shared_ptr<zorvel_gen::BaseErrorCallback> callback;
    };

    void AddListener(const std::string& name, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback,
                     bool once);
    // Calls the entries present when the call starts, in order; entries added
    // meanwhile wait for the next notification.
    void Notify(const std::string& name, int64_t code, const std::string& msg, const std::string& domain);
    void RemoveListeners(const std::string& name);

    // The entries of a name (empty when none), for inspection.
    std::vector<Entry> Listeners(const std::string& name) const;

private:
    std::unordered_map<std::string, std::vector<Entry>> listeners_;
};

// The name the mail kit's view objects give the registry they share with
// their bodies and attachment lists.
using EventHandler = ListenerRegistry;

}  // namespace wan
