// Single-threaded publish and subscribe of messages with a topic and a
// payload of type T. Subscribers are held weakly: one that is gone is skipped.
// Delivery happens synchronously inside Post; a subscriber added during a
// delivery hears only later posts. A queue, its registry and its subscribers
// are used on one thread ("main" in the system): nothing here is locked.
//
// A queue made with a name registers itself in the process-wide registry of
// its payload type (MessageQueueFactory<T>), when that registry exists and
// the name is free, so that publishers find it without a reference; it
// leaves that registry when it ends (never a registry installed since, nor
// an entry another queue of the name holds). Subscribers that are gone leave
// the lists as others subscribe and as messages are posted, so that a
// long-lived queue heard by short-lived subscribers stays small.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace wan {

template <class T>
struct Message {
    std::string topic;
    std::string argument;  // carried unchanged
    std::string email;     // the user the message is meant for; empty: any
    T data{};
};

template <class T>
class IMessageSubscriber {
public:
    virtual ~IMessageSubscriber() = default;
    virtual void OnMessage(const std::shared_ptr<Message<T>>& message) = 0;
};

template <class T>
class IMessageQueue {
public:
    virtual ~IMessageQueue() = default;
    virtual bool IsEmpty() = 0;
    virtual void Subscribe(const std::string& topic, const std::weak_ptr<IMessageSubscriber<T>>& subscriber) = 0;
    virtual void Post(const std::shared_ptr<Message<T>>& message) = 0;
    virtual std::shared_ptr<Message<T>> Pop() = 0;
};

// The registry of named queues of one payload type. It does not own them.
template <class T>
class MessageQueueFactory {
public:
    // The process-wide registry of T: null until one is installed.
    static std::shared_ptr<MessageQueueFactory<T>> instance() { return slot(); }
    static void setInstance(const std::shared_ptr<MessageQueueFactory<T>>& factory) { slot() = factory; }

    IMessageQueue<T>* Find(const std::string& name) const {
        auto it = queues_.find(name);
        return it == queues_.end() ? nullptr : it->second;
    }
    // False (and nothing changes) when the name is taken.
    bool Insert(const std::string& name, IMessageQueue<T>* queue) { return queues_.emplace(name, queue).second; }
    // Removes the entry of `name` when it is `queue`.
    void Remove(const std::string& name, const IMessageQueue<T>* queue) {
        auto it = queues_.find(name);
        if (it != queues_.end() && it->second == queue) queues_.erase(it);
    }

private:
    static std::shared_ptr<MessageQueueFactory<T>>& slot() {
        static std::shared_ptr<MessageQueueFactory<T>> registry;
        return registry;
    }

    std::unordered_map<std::string, IMessageQueue<T>*> queues_;
};

template <class T>
class UnsafeMessageQueue : public IMessageQueue<T> {
public:
    explicit UnsafeMessageQueue(std::string name = std::string()) : name_(std::move(name)) {
        if (name_.empty()) return;
        auto registry = MessageQueueFactory<T>::instance();
        if (registry && registry->Insert(name_, this)) registry_ = registry;
    }

    ~UnsafeMessageQueue() override {
        while (!pending_.empty()) pending_.pop_front();
        subscribers_.clear();
        if (auto registry = registry_.lock()) registry->Remove(name_, this);
    }

    UnsafeMessageQueue(const UnsafeMessageQueue&) = delete;
    UnsafeMessageQueue& operator=(const UnsafeMessageQueue&) = delete;

    bool IsEmpty() override { return pending_.empty(); }

    void Subscribe(const std::string& topic, const std::weak_ptr<IMessageSubscriber<T>>& subscriber) override {
        auto& list = subscribers_[topic];
        dropGone(list);
        list.push_back(subscriber);
    }

    // The message stays pending (until popped) whether or not anybody heard it.
    void Post(const std::shared_ptr<Message<T>>& message) override {
        if (!message) return;
        pending_.push_back(message);
        auto it = subscribers_.find(message->topic);
        if (it == subscribers_.end()) return;
        const auto copy = it->second;
        for (const auto& weak : copy) {
            if (auto subscriber = weak.lock()) subscriber->OnMessage(message);
        }
        // A delivery may have subscribed or dropped subscribers: look again.
        it = subscribers_.find(message->topic);
        if (it != subscribers_.end()) dropGone(it->second);
    }

    // The oldest pending message (null when none).
    std::shared_ptr<Message<T>> Pop() override {
        if (pending_.empty()) return nullptr;
        auto message = pending_.front();
        pending_.pop_front();
        return message;
    }

    const std::string& name() const { return name_; }
    // Whether the queue holds its name's entry in the registry.
    bool registered() const { return !registry_.expired(); }

    // The live subscribers of a topic, repeats counted.
    size_t SubscriberCount(const std::string& topic) const {
        auto it = subscribers_.find(topic);
        if (it == subscribers_.end()) return 0;
        size_t live = 0;
        for (const auto& weak : it->second) live += weak.expired() ? 0 : 1;
        return live;
    }
    // Entries held in the list of a topic, gone ones included until dropped.
    size_t EntryCount(const std::string& topic) const {
        auto it = subscribers_.find(topic);
        return it == subscribers_.end() ? 0 : it->second.size();
    }

protected:
    void clearSubscribers(const std::string& topic) { subscribers_.erase(topic); }

private:
    static void dropGone(std::vector<std::weak_ptr<IMessageSubscriber<T>>>& list) {
        std::erase_if(list, [](const auto& weak) { return weak.expired(); });
    }

    std::deque<std::shared_ptr<Message<T>>> pending_;
    std::unordered_map<std::string, std::vector<std::weak_ptr<IMessageSubscriber<T>>>> subscribers_;
    const std::string name_;
    std::weak_ptr<MessageQueueFactory<T>> registry_;
};

}  // namespace wan
