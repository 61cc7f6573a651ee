// `bridge::answerTo`: the core's one-method callback interface (`call`)
// over a block of the Qt side. Each call's arguments are converted to the
// block's parameter types where the core calls (`bridge::toQt`) and the
// block runs on the GUI thread, only while the receiver lives
// (`bridge::deliver`). `Shots::Once` forwards the first call only, for a
// completion the core might give twice; `Shots::Many` every call.
// `runAnswerOrEmpty` runs a query whose throw answers "nothing found".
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

template <class Interface, Shots shots, class Block, class Method = decltype(&Interface::call)>
class BlockAnswer;

template <class Interface, Shots shots, class... QtArgs, class Owner, class... CoreArgs>
class BlockAnswer<Interface, shots, std::function<void(QtArgs...)>, void (Owner::*)(CoreArgs...)> final
    : public Interface {
    static_assert(sizeof...(QtArgs) == sizeof...(CoreArgs), "the block and the callback take as many values");

public:
    using Block = std::function<void(QtArgs...)>;

    BlockAnswer(QObject* receiver, Block block) : receiver_(receiver), block_(std::move(block)) {}

    // The answer of nothing found: every value empty.
    void callEmpty() { call(std::decay_t<CoreArgs>()...); }

    void call(CoreArgs... args) override {
        if constexpr (shots == Shots::Once) {
            if (answered_.exchange(true)) return;
        }
        if (!block_) return;
        deliver(receiver_, [block = block_, values = std::make_tuple(toQt<std::decay_t<QtArgs>>(args)...)] {
            std::apply(block, values);
        });
    }

private:
    const Receiver receiver_;
    const Block block_;
    std::atomic<bool> answered_{false};
};

// An answer that does nothing for an empty block.
template <class Interface, Shots shots = Shots::Many, class Block>
std::shared_ptr<Interface> answerTo(QObject* receiver, Block block) {
    return std::make_shared<BlockAnswer<Interface, shots, Block>>(receiver, std::move(block));
}

// No answer at all (null) for an empty block: the core is told nobody
// listens.
template <class Interface, Shots shots = Shots::Many, class Block>
std::shared_ptr<Interface> answerOrNull(QObject* receiver, Block block) {
    if (!block) return nullptr;
    return answerTo<Interface, shots>(receiver, std::move(block));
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
    guardedAsync(operation, [&] { call(std::shared_ptr<Interface>(answer)); }, [&](const WANError&) { answer->callEmpty(); });
}

}  // namespace bridge
