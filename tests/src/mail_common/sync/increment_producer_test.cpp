// The increment producer: who receives a group, on which thread, in which
// order, and that consumers may call back into the producer.
#include <atomic>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/skeleton/pool/object_pool.h"

namespace {

using Group = std::shared_ptr<const wan::IncrementDataGroup>;

// Records each delivery for the tests to inspect. The vectors are plain and written on whatever
// thread delivers, so a test may read them only once that delivery has finished; `count` alone is
// atomic. `react` runs last, so a callback that goes back into the producer finds this delivery
// already recorded.
class Consumer final : public wan::IncrementConsumer {
public:
    explicit Consumer(std::string name, std::vector<std::string>* log = nullptr) : name_(std::move(name)), log_(log) {}
    void OnIncrement(const Group& group) override {
        received.push_back(group);
        // Sampled inside the call, because the thread of interest is the one delivering and not
        // the one that later checks.
        onMain.push_back(zorvel::platform::MainLoop::instance()->isCurrentThread());
        count++;
        if (log_) log_->push_back(name_);
        if (react) react(group);
    }
    std::vector<Group> received;
    std::vector<bool> onMain;
    std::atomic<int> count{0};
    // May be left empty; then a delivery is only recorded.
    std::function<void(const Group&)> react;

private:
    std::string name_;
    // Borrowed and may be null. Sharing one log between consumers turns their separate calls into
    // a single order that can be compared.
    std::vector<std::string>* log_;
};

// Builds a group with `created` null rows. The tests look at the group's pointer and at who
// received it, never into its rows, so null is enough.
std::shared_ptr<wan::IncrementDataGroup> group(const std::string& type, int created = 1) {
    auto g = std::make_shared<wan::IncrementDataGroup>("ada@example.com", type, 0);
    for (int i = 0; i < created; ++i) g->AddCreated(nullptr);
    return g;
}

void drain() { zorvel::platform::MainLoop::instance()->runUntilIdle(); }

TEST(IncrementProducer, ConsumersOfAKindGetTheSameGroupInRegistrationOrder) {
    wan::IncrementProducer producer;
    std::vector<std::string> order;
    auto first = std::make_shared<Consumer>("first", &order);
    auto second = std::make_shared<Consumer>("second", &order);
    auto other = std::make_shared<Consumer>("other", &order);
    producer.AddConsumer(first, "mail", nullptr);
    producer.AddConsumer(second, "mail", nullptr);
    producer.AddConsumer(other, "contact", nullptr);

    auto g = group("mail");
    producer.PublishIncrement(g);  // on "main": delivered before it returns
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(first->received.size(), 1u);
    // Pointers are compared, so a copy with equal contents would fail here.
    EXPECT_EQ(first->received[0].get(), g.get());
    EXPECT_EQ(second->received[0].get(), g.get());
    EXPECT_EQ(other->count.load(), 0);
    producer.PublishIncrement(group("calendar"));  // nobody: dropped
    // Still the two entries from "mail": the "calendar" group reached neither the mail consumers
    // nor the contact one.
    EXPECT_EQ(order.size(), 2u);
}

TEST(IncrementProducer, AGroupForAnotherThreadArrivesThereLater) {
    wan::IncrementProducer producer;
    auto thread = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory->CreateThread(
        "increments", zorvel_gen::ThreadType::SERIAL);
    auto consumer = std::make_shared<Consumer>("c");
    std::atomic<bool> onThread{false};
    consumer->react = [&](const Group&) { onThread = thread->IsCurrentThread(); };
    producer.AddConsumer(consumer, "mail", thread);
    producer.PublishIncrement(group("mail"));
    // The thread is serial, so this empty block runs only after the delivery queued before it.
    // Once it returns, the count and the flag are settled.
    thread->DispatchSync([] {});
    EXPECT_EQ(consumer->count.load(), 1);
    EXPECT_TRUE(onThread.load());

    // From another thread, a consumer without a thread hears it on "main".
    auto onMainConsumer = std::make_shared<Consumer>("m");
    producer.AddConsumer(onMainConsumer, "note", nullptr);
    thread->DispatchSync([&] { producer.PublishIncrement(group("note")); });
    // The publish ran on the other thread while this one was blocked in DispatchSync, so the
    // delivery can only be waiting in the main loop until drain() runs it.
    EXPECT_EQ(onMainConsumer->count.load(), 0);
    drain();
    ASSERT_EQ(onMainConsumer->count.load(), 1);
    EXPECT_TRUE(onMainConsumer->onMain[0]);
}

TEST(IncrementProducer, RemovingConsumersStopsLaterDeliveries) {
    wan::IncrementProducer producer;
    auto a = std::make_shared<Consumer>("a");
    auto b = std::make_shared<Consumer>("b");
    producer.AddConsumer(a, "mail", nullptr);
    producer.AddConsumer(b, "mail", nullptr);
    // The entries are now a, b, a. Removing one a leaves b, a, so both counts become 1; removing
    // every a would give 0 for it, removing none would give 2.
    producer.AddConsumer(a, "mail", nullptr);
    producer.RemoveConsumer(a, "mail");  // the first entry only
    producer.PublishIncrement(group("mail"));
    EXPECT_EQ(a->count.load(), 1);
    EXPECT_EQ(b->count.load(), 1);
    producer.RemoveConsumers("mail");
    producer.PublishIncrement(group("mail"));
    EXPECT_EQ(a->count.load(), 1);
    EXPECT_EQ(b->count.load(), 1);
    producer.RemoveConsumer(a, "nothing");  // no such type: nothing happens
}

TEST(IncrementProducer, AConsumerMayCallBackIntoTheProducer) {
    wan::IncrementProducer producer;
    auto late = std::make_shared<Consumer>("late");
    auto first = std::make_shared<Consumer>("first");
    // Captures `first` by reference: a copy of the shared pointer stored in its own `react` would
    // keep the consumer alive forever.
    first->react = [&](const Group& g) {
        producer.AddConsumer(late, "mail", nullptr);
        producer.RemoveConsumer(first.get(), "mail");
        // The nested group has a type nobody registered for, so it re-enters PublishIncrement
        // without reaching `react` a second time.
        if (g->kind == 0) producer.PublishIncrement(std::make_shared<wan::IncrementDataGroup>("x", "other", 2));
    };
    producer.AddConsumer(first, "mail", nullptr);
    producer.PublishIncrement(group("mail"));  // would deadlock if delivered under the lock
    EXPECT_EQ(first->count.load(), 1);
    EXPECT_EQ(late->count.load(), 0);  // subscribed during the walk: not part of it
    // The first walk removed `first` and added `late`, so this group goes to `late` alone: the
    // counts end at 1 and 1.
    producer.PublishIncrement(group("mail"));
    EXPECT_EQ(first->count.load(), 1);
    EXPECT_EQ(late->count.load(), 1);
}

TEST(IncrementProducer, TheInstanceIsTheOneInSlot23AndIsNeverMade) {
    wan::ObjectPool pool(wan::kRootPoolSize);
    // An empty pool gives null instead of a new producer; one must be put in with Set before
    // anybody can find it.
    EXPECT_EQ(wan::IncrementProducer::GetInstance(&pool), nullptr);
    auto producer = std::make_shared<wan::IncrementProducer>();
    pool.Set(producer);
    EXPECT_EQ(wan::IncrementProducer::GetInstance(&pool), producer);
    EXPECT_EQ(pool.Get(23), producer);
}

TEST(IncrementProducer, AGroupIsEmptyUntilARowIsAppended) {
    auto g = std::make_shared<wan::IncrementDataGroup>("ada@example.com", "mail", 1);
    EXPECT_TRUE(g->IsEmpty());
    // A null row counts too: emptiness depends on whether rows were appended, not on what they
    // hold.
    g->AddDeleted(nullptr);
    EXPECT_FALSE(g->IsEmpty());
}

}  // namespace
