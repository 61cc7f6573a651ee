// `bridge::Reply`: the one end of an asynchronous operation, shared by its
// closures. Its final answer (a completion or a failure), whichever comes
// first, is delivered once to the receiver on the GUI thread; partial
// answers (a first result, a local step, progress) are delivered until
// then. `replyFunction` and `replyAnswer` make the core's function
// parameters and callback objects over a target of the Qt side (a block or
// a callback object) that answer through a reply, their values converted
// where the core calls; `runReplied` and `runCompleting` run an operation
// over one reply.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "bridge/foundation/block_answer.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/wan_error.h"

namespace bridge {

class Reply {
public:
    explicit Reply(QObject* receiver) : receiver_(receiver) {}
    static std::shared_ptr<Reply> to(QObject* receiver) { return std::make_shared<Reply>(receiver); }

    // The final answer: the first one is delivered, later ones are dropped.
    template <class Work>
    void answer(Work&& work) {
        if (answered_.exchange(true)) return;
        deliver(receiver_, std::forward<Work>(work));
    }
    // A partial answer: delivered while no final answer has been given.
    template <class Work>
    void partial(Work&& work) {
        if (answered_.load()) return;
        deliver(receiver_, std::forward<Work>(work));
    }
    bool answered() const { return answered_.load(); }

private:
    const Receiver receiver_;
    std::atomic<bool> answered_{false};
};
using ReplyPtr = std::shared_ptr<Reply>;

enum class Answer { Final, Partial };

namespace detail {
template <class Work>
void give(const ReplyPtr& reply, Answer kind, Work&& work) {
    if (kind == Answer::Final) {
        reply->answer(std::forward<Work>(work));
    } else {
        reply->partial(std::forward<Work>(work));
    }
}
}  // namespace detail

// The core's function parameter (`std::function<void(CoreArgs...)>`) over
// a target, answered through `reply`; without a target it still ends the
// operation when final.
template <class CoreFunction, class Target>
CoreFunction replyFunction(const ReplyPtr& reply, Target target, Answer kind = Answer::Final) {
    return [reply, target = std::move(target), kind](const auto&... args) {
        if (!target) {
            detail::give(reply, kind, [] {});
            return;
        }
        detail::give(reply, kind, detail::forward(target, args...));
    };
}

template <class Interface, class Target, class Method = decltype(&Interface::call)>
class ReplyAnswer;

template <class Interface, class Target, class Owner, class... CoreArgs>
class ReplyAnswer<Interface, Target, void (Owner::*)(CoreArgs...)> final : public Interface {
public:
    ReplyAnswer(ReplyPtr reply, Target target, Answer kind)
        : reply_(std::move(reply)), target_(std::move(target)), kind_(kind) {}
    void call(CoreArgs... args) override {
        if (!target_) {
            detail::give(reply_, kind_, [] {});
            return;
        }
        detail::give(reply_, kind_, detail::forward(target_, args...));
    }

private:
    const ReplyPtr reply_;
    const Target target_;
    const Answer kind_;
};

// The core's callback object over a target, answered through `reply`.
template <class Interface, class Target>
std::shared_ptr<Interface> replyAnswer(const ReplyPtr& reply, Target target, Answer kind = Answer::Final) {
    return std::make_shared<ReplyAnswer<Interface, Target>>(reply, std::move(target), kind);
}

// No callback object at all (null) without a target.
template <class Interface, class Target>
std::shared_ptr<Interface> replyAnswerOrNull(const ReplyPtr& reply, Target target, Answer kind = Answer::Final) {
    if (!target) return nullptr;
    return replyAnswer<Interface>(reply, std::move(target), kind);
}

// Answers `fail` (a block of one `WANError`, or any function of one)
// through `reply`, as final.
template <class Fail>
void failThrough(const ReplyPtr& reply, const Fail& fail, const WANError& error) {
    reply->answer([fail, error] {
        if constexpr (std::is_constructible_v<bool, Fail>) {
            if (!fail) return;
        }
        fail(error);
    });
}

// Runs `call(reply)` over a new reply to `receiver`: refused (`valid`
// false) it answers (300, "invalid argument") through `fail` without
// calling the core, and a throw of the core answers its error; the reply
// keeps it to one final answer.
template <class Fail, class Call>
void runReplied(const char* operation, QObject* receiver, const Fail& fail, bool valid, Call&& call) {
    auto reply = Reply::to(receiver);
    if (!valid) {
        failThrough(reply, fail, WANError(300, QStringLiteral("invalid argument"), QString()));
        return;
    }
    guardedAsync(operation, [&] { call(reply); }, [&](const WANError& error) { failThrough(reply, fail, error); });
}

// Runs `call(reply)` for an operation with a completion and no failure
// block: refused, or thrown, it completes once all the same.
template <class Call>
void runCompleting(const char* operation, QObject* receiver, const std::function<void()>& done, bool valid,
                   Call&& call) {
    auto reply = Reply::to(receiver);
    auto complete = [&] {
        reply->answer([done] {
            if (done) done();
        });
    };
    if (!valid) {
        complete();
        return;
    }
    guardedAsync(operation, [&] { call(reply); }, [&](const WANError&) { complete(); });
}

}  // namespace bridge
