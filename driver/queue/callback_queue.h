// Collects the callbacks of everybody waiting for one result (every caller
// of an initialisation while it runs) and calls each exactly once when the
// result is posted; success is posted as an error of code 0. After the post
// the queue is spent: later posts and callbacks added later are not called.
// Used on its owner's thread.
#pragma once

#include <functional>
#include <list>
#include <memory>

#include "driver/error/error.h"
#include "driver/queue/message_queue.h"
#include "driver/zorvel_gen/callbacks.h"

namespace wan {

class CallbackQueue : public UnsafeMessageQueue<ErrorPtr> {
public:
    class CallbackWrapper : public IMessageSubscriber<ErrorPtr> {
    public:
        void OnMessage(const std::shared_ptr<Message<ErrorPtr>>& message) override;

        std::function<void(const ErrorPtr&)> handler;
        std::shared_ptr<zorvel_gen::BaseErrorCallback> callback;
    };

    CallbackQueue() : UnsafeMessageQueue<ErrorPtr>(std::string()) {}

    void AddCallback(std::function<void(const ErrorPtr&)> handler);
    void AddCallback(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    using UnsafeMessageQueue<ErrorPtr>::Post;
    void Post(const ErrorPtr& error);

    bool fired() const { return fired_; }

private:
    void add(std::shared_ptr<CallbackWrapper> wrapper);

    std::list<std::shared_ptr<CallbackWrapper>> wrappers_;
    bool fired_ = false;
};

}  // namespace wan
