// The notification centre and the event bus under many posting threads:
// every observer gets each post exactly once while others register, remove
// and post at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "driver/event/event_bus_imp.h"
#include "driver/event/notification_center.h"

namespace {

// Each observer or listener of a single name that gets every post must end at 8 * 300 = 2400
// calls.
constexpr int kThreads = 8;
constexpr int kPosts = 300;

TEST(EventFanoutConcurrencyTest, NotificationsReachEveryObserverOncePerPost) {
    wan::NotificationCenter centre;
    const char* names[] = {"alpha", "beta", "gamma"};
    // Atomic because handlers for the same name can run on several posting threads at once.
    std::atomic<int> counts[3][2] = {};
    for (int n = 0; n < 3; ++n) {
        for (int o = 0; o < 2; ++o) {
            // The indexes are captured by value, since the loop variables are gone by the time a
            // post arrives; only the counters are shared by reference.
            centre.addObserver(names[n], [&counts, n, o](const std::shared_ptr<wan::Notification>& note) {
                EXPECT_EQ(note->userInfo.at("n").int_value(), n);
                counts[n][o].fetch_add(1);
            });
        }
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                // Adding the thread number shifts the starting name, so different threads post to
                // different names in the same round.
                const int n = (t + i) % 3;
                centre.postNotification(names[n], {{"n", n}});
                // Churn: registrations come and go on the same names.
                auto temporary = centre.addObserver(names[i % 3], [](const std::shared_ptr<wan::Notification>&) {});
                // Removal takes only the registration just made, so the two lasting observers of
                // the name must be unaffected.
                centre.removeObserver(temporary);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    int total = 0;
    for (int n = 0; n < 3; ++n) {
        // Both observers of a name must have the same count; adding up one of them per name then
        // gives the number of posts.
        EXPECT_EQ(counts[n][0].load(), counts[n][1].load());
        total += counts[n][0].load();
    }
    // Read after the joins, so each delivery must be finished by the time its posting thread ends.
    EXPECT_EQ(total, kThreads * kPosts);
}

TEST(EventFanoutConcurrencyTest, BusEventsReachEveryListenerOncePerPost) {
    struct Counting : zorvel_gen::EventListener {
        void onEvent(const std::string&, const std::string& info) override {
            EXPECT_EQ(info, "payload");
            count.fetch_add(1);
        }
        std::atomic<int> count{0};
    };
    wan::EventBusImp bus;
    auto first = std::make_shared<Counting>();
    auto second = std::make_shared<Counting>();
    bus.addListener("mail.changed", first);
    bus.addListener("mail.changed", second);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                bus.postEvent("mail.changed", "payload");
                // Runs at i = 0, 50, up to 250, six times a thread. These names are never posted,
                // so the registrations disturb the bus without raising first's count.
                if (i % 50 == 0) bus.addListener("other" + std::to_string(t), first);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(first->count.load(), kThreads * kPosts);
    EXPECT_EQ(second->count.load(), kThreads * kPosts);
}

}  // namespace
