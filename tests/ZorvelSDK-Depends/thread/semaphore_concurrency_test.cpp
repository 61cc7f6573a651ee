#include "ZorvelSDK-Depends/common/thread/semaphore.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Semaphore, NotifiesMadeBeforeWaitsAreKept) {
    zorvel::Semaphore semaphore;
    semaphore.notify();
    semaphore.notify();
    semaphore.wait();  // each returns at once
    semaphore.wait();
}

TEST(Semaphore, HandsAResultFromOneThreadToAnother) {
    zorvel::Semaphore semaphore;
    std::string result;  // written before notify, read after wait
    std::thread producer([&] {
        result = "answer";
        semaphore.notify();
    });
    semaphore.wait();
    EXPECT_EQ(result, "answer");
    producer.join();
}

// Every notify releases exactly one wait: with as many notifies as waits
// all waiters finish, and each sees the work done before its release.
TEST(Semaphore, EachNotifyReleasesOneWaiter) {
    constexpr int kWaiters = 8;
    constexpr int kRounds = 200;
    zorvel::Semaphore go;
    zorvel::Semaphore done;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                go.wait();
                released.fetch_add(1, std::memory_order_relaxed);
                done.notify();
            }
        });
    }
    for (int r = 0; r < kWaiters * kRounds; ++r) {
        go.notify();
        done.wait();
        // One notify, one release: the count moves in lock step.
        EXPECT_EQ(released.load(std::memory_order_relaxed), r + 1);
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released.load(), kWaiters * kRounds);
}

// A timed wait gives up without a notify, and a notify that comes after
// the give-up is kept for the next wait rather than lost or counted twice.
TEST(Semaphore, TimedWaitGivesUpAndKeepsALateNotify) {
    zorvel::Semaphore semaphore;
    EXPECT_FALSE(semaphore.waitFor(std::chrono::milliseconds(20)));
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        semaphore.notify();
    });
    late.join();
    EXPECT_TRUE(semaphore.waitFor(std::chrono::milliseconds(0)));
    EXPECT_FALSE(semaphore.waitFor(std::chrono::milliseconds(0)));
    std::thread soon([&] { semaphore.notify(); });
    EXPECT_TRUE(semaphore.waitFor(std::chrono::seconds(30)));
    soon.join();
}

}  // namespace
