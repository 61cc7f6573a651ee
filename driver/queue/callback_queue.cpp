#include "driver/queue/callback_queue.h"

namespace wan {

namespace {
constexpr const char* kTopic = "callback";
}

void CallbackQueue::CallbackWrapper::OnMessage(const std::shared_ptr<Message<ErrorPtr>>& message) {
    if (handler) handler(message->data);
    if (callback && message->data) {
        const ErrorPtr& error = message->data;
        callback->call(error->error_code(), error->error_msg(), error->domain());
    }
}

void CallbackQueue::add(std::shared_ptr<CallbackWrapper> wrapper) {
    // Once the result is out, nobody would ever post to this callback again.
    if (fired_) return;
    Subscribe(kTopic, wrapper);
    wrappers_.push_back(std::move(wrapper));
}

void CallbackQueue::AddCallback(std::function<void(const ErrorPtr&)> handler) {
    auto wrapper = std::make_shared<CallbackWrapper>();
    wrapper->handler = std::move(handler);
    add(std::move(wrapper));
}

void CallbackQueue::AddCallback(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto wrapper = std::make_shared<CallbackWrapper>();
    wrapper->callback = callback;
    add(std::move(wrapper));
}

void CallbackQueue::Post(const ErrorPtr& error) {
    // One result per queue: a second post (also one made by a callback while
    // the first is delivered) reaches nobody.
    if (fired_) return;
    auto message = std::make_shared<Message<ErrorPtr>>();
    message->topic = kTopic;
    message->data = error;
    // The waiters stay alive through the delivery; the queue forgets them.
    auto waiters = std::move(wrappers_);
    wrappers_.clear();
    fired_ = true;
    UnsafeMessageQueue<ErrorPtr>::Post(message);
    clearSubscribers(kTopic);
    while (!IsEmpty()) Pop();
    waiters.clear();
}

}  // namespace wan
