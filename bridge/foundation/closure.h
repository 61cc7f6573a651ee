// `bridge::Closure`: the core's callback object over a function of the Qt
// side.
//
// The bridge's form of a callback interface the screens hand the core (a
// result, final, failure, item or list callback, a delegate of one call):
// the operation takes a closure, and the core's callback object is made
// over it here. A Qt-side interface per core callback, with an adapter
// class that only holds and calls one closure (`create:`, `block`), adds
// nothing a `std::function` does not give in C++; the closure is given at
// construction and lives as long as the core's object. Bridges that take
// closures say "closure form" where they declare them. The core calls it on whatever thread finishes its work; the
// arguments are copied there and the function runs on the GUI thread
// through `bridge::deliver`, only while the receiver lives. The receiver is
// held weakly: a callback the core keeps does not keep a screen alive.
//
// A one-shot closure (`Shots::Once`, every completion) forwards its first
// call only, so that an operation whose core answers and then throws, or
// answers twice, still reaches the screen exactly once; progress and other
// repeated notices use `Shots::Many`.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bridge/foundation/deliver.h"

namespace bridge {

enum class Shots { Once, Many };

template <class Interface, Shots shots, class... Args>
class Closure final : public Interface {
public:
    using Work = std::function<void(std::decay_t<Args>...)>;

    Closure(Receiver receiver, Work work) : receiver_(std::move(receiver)), work_(std::move(work)) {}

    void call(Args... args) override {
        if constexpr (shots == Shots::Once) {
            if (answered_.exchange(true)) return;
        }
        if (!work_) return;
        deliver(receiver_, [work = work_, values = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
            std::apply(work, std::move(values));
        });
    }

    // Whether a one-shot closure has been answered (always false for
    // `Shots::Many`).
    bool answered() const { return answered_.load(); }

    static std::shared_ptr<Closure> make(Receiver receiver, Work work) {
        return std::make_shared<Closure>(std::move(receiver), std::move(work));
    }

private:
    const Receiver receiver_;
    const Work work_;
    std::atomic<bool> answered_{false};
};

}  // namespace bridge
