// The drive's queues: delivery by topic in subscription order, subscribers
// that are gone skipped, queues shared through the registry and kept alive
// by whoever holds them.
#include "netdisk/queue/cfile_message_queue.h"

#include <gtest/gtest.h>

namespace {

struct Listener : wan::IMessageSubscriber<std::string> {
    Listener(std::vector<std::string>& heard, std::string name) : heard(heard), name(std::move(name)) {}
    void OnMessage(const std::shared_ptr<wan::Message<std::string>>& message) override {
        heard.push_back(name + ":" + message->data);
        if (onMessage) onMessage();
    }
    std::vector<std::string>& heard;
    std::string name;
    std::function<void()> onMessage;
};

TEST(CFileMessageQueue, DeliversByTopicInSubscriptionOrderSkippingTheGone) {
    std::vector<std::string> heard;
    wan::CFileMessageQueue<std::string> queue("q");
    auto a = std::make_shared<Listener>(heard, "a");
    auto b = std::make_shared<Listener>(heard, "b");
    auto late = std::make_shared<Listener>(heard, "late");
    queue.Subscribe("t", a);
    queue.Subscribe("t", b);
    queue.Subscribe("t", a);
    {
        auto gone = std::make_shared<Listener>(heard, "gone");
        queue.Subscribe("t", gone);
    }
    queue.Subscribe("other", b);
    // One subscribing during a delivery hears only later posts.
    a->onMessage = [&] {
        queue.Subscribe("t", late);
        a->onMessage = nullptr;
    };
    auto message = std::make_shared<wan::Message<std::string>>();
    message->topic = "t";
    message->data = "1";
    queue.Post(message);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:1", "b:1", "a:1"}));
    heard.clear();
    message->topic = "none";
    queue.Post(message);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(queue.IsEmpty());
    message->topic = "t";
    queue.Post(message);
    EXPECT_EQ(heard.back(), "late:1");
}

TEST(CFileMessageQueue, SubscribersLeaveTheListWithTheirOwners) {
    std::vector<std::string> heard;
    wan::CFileMessageQueue<std::string> queue("q");
    auto kept = std::make_shared<Listener>(heard, "kept");
    queue.Subscribe("t", kept);
    for (int i = 0; i < 1000; ++i) {
        auto passing = std::make_shared<Listener>(heard, "passing");
        queue.Subscribe("t", passing);
    }
    EXPECT_LE(queue.EntryCount("t"), 2u);
    auto message = std::make_shared<wan::Message<std::string>>();
    message->topic = "t";
    message->data = "1";
    queue.Post(message);
    EXPECT_EQ(heard, (std::vector<std::string>{"kept:1"}));
    EXPECT_EQ(queue.EntryCount("t"), 1u);
    EXPECT_EQ(queue.SubscriberCount("t"), 1u);
    kept.reset();
    queue.Post(message);
    EXPECT_EQ(queue.EntryCount("t"), 0u);
}

TEST(CFileMessageQueue, TheRegistrySharesQueuesThatOutliveTheirFirstUser) {
    wan::InstallDriveQueueRegistries();
    EXPECT_FALSE(wan::PostDriveMessage<std::string>(wan::kQueueOpenFileReorder, "t", "", "x"));
    std::vector<std::string> heard;
    auto listener = std::make_shared<Listener>(heard, "b");
    auto first = wan::FindOrCreateDriveQueue<std::string>(wan::kQueueOpenFileReorder);
    auto second = wan::FindOrCreateDriveQueue<std::string>(wan::kQueueOpenFileReorder);
    EXPECT_EQ(first, second);
    // The runtime's registry of the payload type is where it is found.
    EXPECT_EQ(wan::MessageQueueFactory<std::string>::instance()->Find(wan::kQueueOpenFileReorder), first.get());
    second->Subscribe("t", listener);
    first.reset();  // the first user is gone; the queue is not
    EXPECT_TRUE(wan::PostDriveMessage<std::string>(wan::kQueueOpenFileReorder, "t", "b@example.com", "x"));
    EXPECT_EQ(heard, (std::vector<std::string>{"b:x"}));
    EXPECT_TRUE(second->IsEmpty()) << "a drive queue keeps no messages";
    // A new registry starts empty; holders keep their queue, and a new queue
    // of the name is not taken off the new registry when the old one ends.
    wan::InstallDriveQueueRegistries();
    EXPECT_FALSE(wan::FindDriveQueue<std::string>(wan::kQueueOpenFileReorder));
    auto third = wan::FindOrCreateDriveQueue<std::string>(wan::kQueueOpenFileReorder);
    EXPECT_NE(third, second);
    second.reset();
    EXPECT_EQ(wan::FindDriveQueue<std::string>(wan::kQueueOpenFileReorder), third);
    // The last user gone, the queue leaves the registry.
    third.reset();
    EXPECT_FALSE(wan::FindDriveQueue<std::string>(wan::kQueueOpenFileReorder));
    EXPECT_FALSE(wan::PostDriveMessage<std::string>(wan::kQueueOpenFileReorder, "t", "", "x"));
    EXPECT_TRUE(wan::MessageIsFor("", "a@example.com"));
    EXPECT_FALSE(wan::MessageIsFor("b@example.com", "a@example.com"));
}

}  // namespace
