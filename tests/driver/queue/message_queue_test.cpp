#include "driver/queue/message_queue.h"

#include <gtest/gtest.h>

#include "driver/queue/callback_queue.h"
#include "driver/queue/cancel_items.h"

namespace {

struct Subscriber : wan::IMessageSubscriber<std::string> {
    void OnMessage(const std::shared_ptr<wan::Message<std::string>>& m) override { got.push_back(m->data); }
    std::vector<std::string> got;
};

std::shared_ptr<wan::Message<std::string>> message(const std::string& topic, const std::string& data) {
    auto m = std::make_shared<wan::Message<std::string>>();
    m->topic = topic;
    m->data = data;
    return m;
}

TEST(MessageQueueTest, DeliversToLiveSubscribersAndKeepsMessagesPending) {
    wan::UnsafeMessageQueue<std::string> queue;
    auto alive = std::make_shared<Subscriber>();
    auto gone = std::make_shared<Subscriber>();
    queue.Subscribe("t", gone);
    queue.Subscribe("t", alive);
    queue.Subscribe("t", alive);
    gone.reset();
    queue.Post(message("t", "one"));
    queue.Post(message("other", "two"));
    EXPECT_EQ(alive->got, (std::vector<std::string>{"one", "one"}));
    ASSERT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.Pop()->data, "one");  // oldest first
    EXPECT_EQ(queue.Pop()->data, "two");
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(MessageQueueTest, NamedQueuesRegisterAndLeaveTheRegistry) {
    using Factory = wan::MessageQueueFactory<std::string>;
    Factory::setInstance(std::make_shared<Factory>());
    {
        wan::UnsafeMessageQueue<std::string> first("openfile.reorder");
        {
            wan::UnsafeMessageQueue<std::string> second("openfile.reorder");  // the name is taken
            EXPECT_EQ(Factory::instance()->Find("openfile.reorder"), &first);
            EXPECT_FALSE(second.registered());
        }
        EXPECT_EQ(Factory::instance()->Find("openfile.reorder"), &first) << "the unregistered one took it off";
    }
    EXPECT_EQ(Factory::instance()->Find("openfile.reorder"), nullptr);
    // A queue of a replaced registry leaves the new one as it is, and a queue
    // made with no registry leaves a registry installed after it alone.
    Factory::setInstance(nullptr);
    auto unregistered = std::make_unique<wan::UnsafeMessageQueue<std::string>>("q");
    Factory::setInstance(std::make_shared<Factory>());
    auto old = std::make_unique<wan::UnsafeMessageQueue<std::string>>("r");
    Factory::setInstance(std::make_shared<Factory>());
    wan::UnsafeMessageQueue<std::string> q("q");
    wan::UnsafeMessageQueue<std::string> r("r");
    unregistered.reset();
    old.reset();
    EXPECT_EQ(Factory::instance()->Find("q"), &q);
    EXPECT_EQ(Factory::instance()->Find("r"), &r);
    Factory::setInstance(nullptr);
}

// Subscribers that are gone leave the lists: a queue heard by many
// short-lived subscribers stays as small as the live ones.
TEST(MessageQueueTest, SubscribersThatAreGoneLeaveTheLists) {
    wan::UnsafeMessageQueue<std::string> queue;
    auto kept = std::make_shared<Subscriber>();
    queue.Subscribe("t", kept);
    for (int i = 0; i < 1000; ++i) queue.Subscribe("t", std::make_shared<Subscriber>());
    EXPECT_LE(queue.EntryCount("t"), 2u);
    queue.Post(message("t", "one"));
    EXPECT_EQ(queue.EntryCount("t"), 1u);
    EXPECT_EQ(queue.SubscriberCount("t"), 1u);
    EXPECT_EQ(kept->got, (std::vector<std::string>{"one"}));
    kept.reset();
    queue.Post(message("t", "two"));
    EXPECT_EQ(queue.EntryCount("t"), 0u);
}

struct ErrorRecorder : zorvel_gen::BaseErrorCallback {
    void call(int64_t code, const std::string& msg, const std::string& domain) override {
        calls.push_back(std::to_string(code) + msg + domain);
    }
    std::vector<std::string> calls;
};

TEST(CallbackQueueTest, EveryWaiterIsCalledOnceByTheFirstPost) {
    wan::CallbackQueue queue;
    int first = 0;
    auto second = std::make_shared<ErrorRecorder>();
    queue.AddCallback([&](const wan::ErrorPtr& e) {
        ++first;
        EXPECT_EQ(e->error_code(), 0);
        queue.Post(wan::MakeError(5));  // a post from inside reaches nobody
    });
    queue.AddCallback(second);
    queue.Post(wan::MakeError(0));
    queue.Post(wan::MakeError(1));
    int late = 0;
    queue.AddCallback([&](const wan::ErrorPtr&) { ++late; });
    queue.Post(wan::MakeError(2));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second->calls, (std::vector<std::string>{"0ZorvelSDKCommon"}));
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(queue.fired());
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(CancelItemsTest, CancelsTheItemsStillAlive) {
    wan::CancelItems items;
    EXPECT_FALSE(items.isCancel());
    auto kept = std::make_shared<wan::Cancelable>();
    auto dropped = std::make_shared<wan::Cancelable>();
    items.Add(kept);
    items.Add(dropped);
    dropped.reset();
    EXPECT_FALSE(items.isCancel());
    items.cancel();
    EXPECT_TRUE(kept->isCancel());
    EXPECT_TRUE(items.isCancel());

    wan::CancelItems allGone;
    allGone.Add(std::make_shared<wan::Cancelable>());
    allGone.cancel();
    EXPECT_FALSE(allGone.isCancel());
}

// A long-lived handle (a display-name handler's, one entry per lookup) keeps
// only about as many entries as work is under way, and the work still under
// way is still cancelled.
TEST(CancelItemsTest, EntriesOfEndedWorkAreDroppedAsMoreIsAdded) {
    wan::CancelItems items;
    std::vector<std::shared_ptr<wan::Cancelable>> running;
    for (int i = 0; i < 100000; ++i) {
        auto work = std::make_shared<wan::Cancelable>();
        items.Add(work);
        if (i % 1000 == 0) running.push_back(work);  // the rest end at once
    }
    EXPECT_LE(items.heldCount(), 4 * running.size() + 32);
    items.cancel();
    for (const auto& work : running) EXPECT_TRUE(work->isCancel());
    EXPECT_TRUE(items.isCancel());
}

}  // namespace
