// One sending-state cache driven from four threads at once, as the send
// task on "main" and mail items on other threads drive it: every state read
// is whole, and the listener hears every change.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/tables/mail_sending_state_cache.h"

namespace {

using Step = zorvel_gen::SendingStep;

TEST(MailSendingStateCacheConcurrency, FourThreadsShareOneCache) {
    auto cache = std::make_shared<wan::MailSendingStateCache>();
    std::atomic<int> heardUpdates{0};
    std::atomic<int> torn{0};
    cache->setStateListener([&](int64_t rid, Step step, int32_t code) {
        // Only UpdateState tells of step 2 with no error.
        if (step == Step::SendMail && code == 0) heardUpdates.fetch_add(1, std::memory_order_relaxed);
        // The listener reads the cache it was called from.
        if (auto state = cache->GetState(rid); state && state->errCode() != 0 && state->errMsg().empty()) {
            torn.fetch_add(1, std::memory_order_relaxed);
        }
    });

    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> changes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Shared rids make the threads meet on the same entries.
                const int64_t rid = 1 + (i % 16);
                switch ((i + t) % 5) {
                    case 0:
                        cache->AddSendingMail(rid, false);
                        break;
                    case 1:
                        cache->UpdateState(rid, Step::SendMail, 0, "");
                        changes.fetch_add(1, std::memory_order_relaxed);
                        break;
                    case 2:
                        // A code always comes with its text: a state with
                        // one and not the other was read half-made.
                        if (cache->GetState(rid)) {
                            cache->UpdateError(rid, 500 + t, "failed on thread " + std::to_string(t));
                        }
                        break;
                    case 3:
                        if (auto state = cache->GetState(rid); state && state->errCode() != 0 && state->errMsg().empty()) {
                            torn.fetch_add(1, std::memory_order_relaxed);
                        }
                        break;
                    case 4:
                        if (t == 0) cache->RemoveSendingMail(rid);
                        break;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(heardUpdates.load(), changes.load());
    EXPECT_EQ(changes.load(), kThreads * kRounds / 5);
}

// Threads storing states of one mail at once: the last state the listener
// hears is the state the cache holds, round after round.
TEST(MailSendingStateCacheConcurrency, TheListenerHearsTheStatesInTheOrderTheyWereStored) {
    auto cache = std::make_shared<wan::MailSendingStateCache>();
    std::mutex heardMutex;
    int32_t lastHeard = -1;
    cache->setStateListener([&](int64_t, Step, int32_t code) {
        std::lock_guard<std::mutex> lock(heardMutex);
        lastHeard = code;
    });
    constexpr int kThreads = 4;
    int misses = 0;
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) {
                }
                for (int i = 0; i < 20; ++i) cache->UpdateState(7, Step::SendMail, t * 100 + i, "x");
            });
        }
        for (auto& thread : threads) thread.join();
        std::lock_guard<std::mutex> lock(heardMutex);
        if (lastHeard != cache->GetState(7)->errCode()) ++misses;
    }
    EXPECT_EQ(misses, 0);
}

}  // namespace
