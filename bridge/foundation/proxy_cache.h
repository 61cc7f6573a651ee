// One bridge proxy per live core object: asking twice for the proxy of the
// same core object gives the same proxy while someone holds it. Locked, as
// proxies are asked for from any thread; the cache holds proxies weakly.
//
// Every proxy of a core interface the bridge hands out comes from
// `proxyOf`: the generated `fromCore`/`fromCoreOpt`/`of` makers, and the
// conversion of an interface result (`bridge::toQt`). An object is known by
// its own address (the most derived one), whichever of its interfaces it is
// handed over as, so one cache per proxy class gives the one proxy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

namespace bridge {

// The address that names an object whatever base it is seen through.
template <class T>
const void* identityOf(const T* object) {
    if constexpr (std::is_polymorphic_v<T>) {
        return dynamic_cast<const void*>(object);
    } else {
        return static_cast<const void*>(object);
    }
}

template <class Proxy>
class ProxyCache {
public:
    template <class Core, class Make>
    std::shared_ptr<Proxy> get(const std::shared_ptr<Core>& core, Make make) {
        if (!core) return nullptr;
        const void* const key = identityOf(core.get());
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = proxies_[key];
        if (auto live = slot.lock()) return live;
        // Entries of proxies that are gone are dropped once the cache has
        // doubled since the last sweep, so that a miss costs amortised
        // constant time however many proxies live. A proxy holds its core
        // object, so an address in the cache is never that of another object
        // while its proxy lives.
        if (proxies_.size() >= sweepAt_) {
            for (auto it = proxies_.begin(); it != proxies_.end();) {
                if (it->first != key && it->second.expired()) {
                    it = proxies_.erase(it);
                } else {
                    ++it;
                }
            }
            sweepAt_ = std::max<std::size_t>(kFirstSweep, 2 * proxies_.size());
        }
        std::shared_ptr<Proxy> made = make(core);
        proxies_[key] = made;
        return made;
    }

private:
    static constexpr std::size_t kFirstSweep = 16;
    std::mutex mutex_;
    std::map<const void*, std::weak_ptr<Proxy>> proxies_;
    std::size_t sweepAt_ = kFirstSweep;
};

// The one cache of a proxy class.
template <class Proxy>
ProxyCache<Proxy>& proxiesOf() {
    static auto* const proxies = new ProxyCache<Proxy>;
    return *proxies;
}

// The one live `Proxy` of a core object, made over it when there is none
// (`Made`, a subclass, when the proxy class is abstract); null for null.
template <class Proxy, class Made = Proxy, class Core>
std::shared_ptr<Proxy> proxyOf(const std::shared_ptr<Core>& core) {
    return proxiesOf<Proxy>().get(core, [](const std::shared_ptr<Core>& made) -> std::shared_ptr<Proxy> {
        return std::make_shared<Made>(made);
    });
}

// The one adapter of the core over a shared object of the Qt side while the
// core holds it (a screen added twice is told once).
template <class Adapter, class Target>
std::shared_ptr<Adapter> adapterOf(const std::shared_ptr<Target>& target) {
    return proxyOf<Adapter>(target);
}

}  // namespace bridge
