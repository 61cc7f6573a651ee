// `bridge::answerTo`: the core's one-method callback interface (`call`)
// over a target of the Qt side: a block (`std::function`) or a callback
// object of the Qt side (a shared pointer to a class with `call`). Each
// call's arguments are converted to the target's parameter types where the
// core calls (`bridge::toQt`) and the target runs on the GUI thread, only
// while the receiver lives (`bridge::deliver`). `Shots::Once` forwards the
// first call only, for a completion the core might give twice;
// `Shots::Many` every call. `functionTo` is the same for a core parameter
// that is a function; `runAnswerOrEmpty` runs a query whose throw answers
// "nothing found"; `askedValue` is a callback object that asks the Qt side
// for a value at once.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bridge/foundation/closure.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_support.h"

namespace bridge {

namespace detail {

template <class Method>
struct ArgsOf;
template <class Owner, class... Args>
struct ArgsOf<void (Owner::*)(Args...)> {
    using Type = std::tuple<Args...>;
};

// The Qt side's target: its parameters, whether it is there, how it runs.
template <class Target>
struct TargetOf;
template <class... Args>
struct TargetOf<std::function<void(Args...)>> {
    using Params = std::tuple<Args...>;
    template <class... Values>
    static void run(const std::function<void(Args...)>& target, const Values&... values) {
        target(values...);
    }
};
template <class Callback>
struct TargetOf<std::shared_ptr<Callback>> {
    using Params = typename ArgsOf<decltype(&Callback::call)>::Type;
    template <class... Values>
    static void run(const std::shared_ptr<Callback>& target, const Values&... values) {
        target->call(values...);
    }
};

// The work that runs the target with the core's values, converted here,
// where the core calls.
template <class Target, class QtParams>
struct Forward;
template <class Target, class... QtArgs>
struct Forward<Target, std::tuple<QtArgs...>> {
    template <class... CoreArgs>
    static auto work(const Target& target, const CoreArgs&... args) {
        static_assert(sizeof...(QtArgs) == sizeof...(CoreArgs), "the target and the callback take as many values");
        return [target, values = std::make_tuple(toQt<std::decay_t<QtArgs>>(args)...)] {
            std::apply([&](const auto&... converted) { TargetOf<Target>::run(target, converted...); }, values);
        };
    }
};

template <class Target, class... CoreArgs>
auto forward(const Target& target, const CoreArgs&... args) {
    return Forward<Target, typename TargetOf<Target>::Params>::work(target, args...);
}

}  // namespace detail

template <class Interface, Shots shots, class Target, class Method = decltype(&Interface::call)>
class BlockAnswer;

template <class Interface, Shots shots, class Target, class Owner, class... CoreArgs>
class BlockAnswer<Interface, shots, Target, void (Owner::*)(CoreArgs...)> final : public Interface {
public:
    BlockAnswer(QObject* receiver, Target target) : receiver_(receiver), target_(std::move(target)) {}

    // The answer of nothing found: every value empty.
    void callEmpty() { call(std::decay_t<CoreArgs>()...); }

    void call(CoreArgs... args) override {
        if constexpr (shots == Shots::Once) {
            if (answered_.exchange(true)) return;
        }
        if (!target_) return;
        deliver(receiver_, detail::forward(target_, args...));
    }

private:
    const Receiver receiver_;
    const Target target_;
    std::atomic<bool> answered_{false};
};

// An answer that does nothing without a target.
template <class Interface, Shots shots = Shots::Many, class Target>
std::shared_ptr<Interface> answerTo(QObject* receiver, Target target) {
    return std::make_shared<BlockAnswer<Interface, shots, Target>>(receiver, std::move(target));
}

// No answer at all (null) without a target: the core is told nobody
// listens.
template <class Interface, Shots shots = Shots::Many, class Target>
std::shared_ptr<Interface> answerOrNull(QObject* receiver, Target target) {
    if (!target) return nullptr;
    return answerTo<Interface, shots>(receiver, std::move(target));
}

// The core's function parameter (`std::function<void(CoreArgs...)>`) over
// a target of the Qt side, every call forwarded; it does nothing without a
// target.
template <class CoreFunction, class Target>
CoreFunction functionTo(QObject* receiver, Target target) {
    return [receiver = Receiver(receiver), target = std::move(target)](const auto&... args) {
        if (!target) return;
        deliver(receiver, detail::forward(target, args...));
    };
}

template <class Interface, class Function, class Method = decltype(&Interface::call)>
class AskedValue;

template <class Interface, class Function, class Owner, class Result, class... CoreArgs>
class AskedValue<Interface, Function, Result (Owner::*)(CoreArgs...)> final : public Interface {
public:
    AskedValue(const char* operation, Function function) : operation_(operation), function_(std::move(function)) {}
    Result call(CoreArgs... args) override {
        return guarded(operation_, [&] { return toCore<Result>(function_(args...)); });
    }

private:
    const char* const operation_;
    const Function function_;
};

// The core's callback object that asks a function of the Qt side for a
// value, at once and on the core's thread, its answer converted to the
// core's (`toCore`); a throw answers the empty value. None over no
// function.
template <class Interface, class Function>
std::shared_ptr<Interface> askedValue(const char* operation, Function function) {
    if (!function) return nullptr;
    return std::make_shared<AskedValue<Interface, Function>>(operation, std::move(function));
}

// Runs `call(answer)` with the answer over `block`; a refused call, or a
// throw of the core, answers the block with empty values instead (nothing
// found), unless a one-shot answer was given already.
template <class Interface, Shots shots = Shots::Once, class Block, class Call>
void runAnswerOrEmpty(const char* operation, QObject* receiver, Block block, bool valid, Call&& call) {
    auto answer = std::make_shared<BlockAnswer<Interface, shots, Block>>(receiver, std::move(block));
    if (!valid) {
        answer->callEmpty();
        return;
    }
    guardedAsync(
        operation, [&] { call(std::shared_ptr<Interface>(answer)); }, [&](const WANError&) { answer->callEmpty(); });
}

}  // namespace bridge
