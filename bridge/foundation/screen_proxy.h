// The core's side of an object a screen implements (a callback, delegate,
// listener or handler class of the bridge): one adapter per screen object
// while the core holds it. Handing the same object twice gives the core the
// same callback object, so a listener added is the one removed. The adapter
// holds the screen object strongly for as long as the core keeps the
// adapter, and calls it on whatever thread the core calls: the screen moves
// to its own thread itself. Any thread.
#pragma once

#include <memory>

#include "bridge/foundation/proxy_cache.h"

namespace bridge {

// The base of an adapter: the screen object it forwards to.
template <class Screen>
class ScreenAdapter {
public:
    explicit ScreenAdapter(std::shared_ptr<Screen> screen) : screen_(std::move(screen)) {}

protected:
    const std::shared_ptr<Screen> screen_;
};

// `Adapter` implements the core interface over a `std::shared_ptr<Screen>`;
// null for a null screen object.
template <class Adapter, class Screen>
std::shared_ptr<Adapter> screenProxy(const std::shared_ptr<Screen>& screen) {
    return proxyOf<Adapter>(screen);
}

}  // namespace bridge
