// One bridge proxy per live core object: asking twice for the proxy of the
// same core object gives the same proxy while someone holds it. Locked, as
// proxies are asked for from any thread; the cache holds proxies weakly.
#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace bridge {

template <class Proxy, class Core>
class ProxyCache {
public:
    template <class Make>
    std::shared_ptr<Proxy> get(const std::shared_ptr<Core>& core, Make make) {
        if (!core) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = proxies_[core.get()];
        if (auto live = slot.lock()) return live;
        // Entries of proxies that are gone are dropped as the cache is used.
        for (auto it = proxies_.begin(); it != proxies_.end();) {
            if (it->first != core.get() && it->second.expired()) {
                it = proxies_.erase(it);
            } else {
                ++it;
            }
        }
        std::shared_ptr<Proxy> made = make(core);
        proxies_[core.get()] = made;
        return made;
    }

private:
    std::mutex mutex_;
    std::map<const Core*, std::weak_ptr<Proxy>> proxies_;
};

// The one adapter of the core over a shared object of the Qt side while the
// core holds it (a screen added twice is told once).
template <class Adapter, class Target>
std::shared_ptr<Adapter> adapterOf(const std::shared_ptr<Target>& target) {
    static auto* const adapters = new ProxyCache<Adapter, Target>;
    return adapters->get(target, [](const std::shared_ptr<Target>& made) { return std::make_shared<Adapter>(made); });
}

}  // namespace bridge
