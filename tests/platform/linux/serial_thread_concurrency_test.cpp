#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <latch>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "platform/linux/main_loop.h"

namespace {

using zorvel_gen::ThreadType;

TEST(SerialThreadConcurrency, ManyProducersNeverOverlapAndKeepEachProducersOrder) {
    constexpr int kProducers = 8;
    constexpr int kTasks = 10000;
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
    auto queue = factory->CreateThread("contended", ThreadType::SERIAL);

    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    // Written only by tasks of the serial queue, so no lock: a race here is
    // exactly what ThreadSanitizer would report.
    std::vector<int> last(kProducers, -1);
    int out_of_order = 0;

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kTasks; ++i) {
                queue->DispatchAsync([&, p, i] {
                    if (inside.fetch_add(1) != 0) ++overlaps;
                    if (last[p] != i - 1) ++out_of_order;
                    last[p] = i;
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto& t : producers) t.join();
    queue->DispatchSync([] {});

    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(out_of_order, 0);
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(last[p], kTasks - 1);
}

// Every caller blocked in DispatchSync onto one queue returns after its own
// task, and sees what that task wrote.
TEST(SerialThreadConcurrency, ManyCallersWaitingOnOneQueueEachReturnAfterTheirOwnTask) {
    constexpr int kCallers = 8;
    constexpr int kCalls = 2000;
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
    auto queue = factory->CreateThread("waited-on", ThreadType::SERIAL);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            for (int i = 0; i < kCalls; ++i) {
                const int mine = c * kCalls + i;
                int seen = -1;  // written by the task only, read after the wait
                queue->DispatchSync([&seen, mine] { seen = mine; });
                if (seen != mine) ++wrong;
                // Some callers also post, so that waits meet tasks queued ahead.
                if (i % 3 == 0) queue->DispatchAsync([] {});
            }
        });
    }
    for (auto& t : callers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A caller whose task ends just as it gives up looking and goes to sleep must
// still be woken: the end is published before the wake-up looks for sleepers.
// The tasks take about as long as a caller looks before it sleeps, so that the
// two meet often. A caller left asleep is woken by a signal from the
// watchdog, so that a lost wake-up fails the test instead of hanging it.
TEST(SerialThreadConcurrency, ACallerThatFallsAsleepAsItsTaskEndsIsWoken) {
    constexpr int kCallers = 4;
    constexpr int kCalls = 6000;
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
    struct sigaction nudge {};
    nudge.sa_handler = [](int) {};
    nudge.sa_flags = SA_RESTART;
    struct sigaction previous {};
    sigaction(SIGURG, &nudge, &previous);

    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    std::vector<pthread_t> handles(kCallers);
    std::vector<std::thread> callers;
    std::latch started(kCallers);
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            handles[c] = pthread_self();
            started.count_down();
            auto queue = factory->CreateThread("wake-" + std::to_string(c), ThreadType::SERIAL);
            for (int i = 0; i < kCalls; ++i) {
                const auto busy = std::chrono::microseconds(20 + (i * 7 + c * 13) % 70);
                queue->DispatchSync([busy] {
                    const auto until = std::chrono::steady_clock::now() + busy;
                    while (std::chrono::steady_clock::now() < until) {
                    }
                });
                calls.fetch_add(1, std::memory_order_relaxed);
            }
            finished.fetch_add(1);
        });
    }
    started.wait();
    int stalls = 0;
    int seen = -1;
    auto quiet_since = std::chrono::steady_clock::now();
    while (finished.load() < kCallers) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int now = calls.load(std::memory_order_relaxed);
        if (now != seen) {
            seen = now;
            quiet_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quiet_since > std::chrono::seconds(2)) {
            ++stalls;
            for (int c = 0; c < kCallers; ++c) pthread_kill(handles[c], SIGURG);
            quiet_since = std::chrono::steady_clock::now();
        }
    }
    for (auto& t : callers) t.join();
    sigaction(SIGURG, &previous, nullptr);
    EXPECT_EQ(stalls, 0) << "a caller slept on after its task had ended";
}

TEST(SerialThreadConcurrency, ContextsMadeAndDroppedOnManyThreads) {
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
    constexpr int kThreads = 8;
    constexpr int kContexts = 50;
    // Contexts dropped with work still queued run it before they go.
    std::latch all_ran(kThreads * kContexts);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kContexts; ++i) {
                auto q = factory->CreateThread("short-lived", ThreadType::SERIAL);
                q->DispatchAsync([&all_ran] { all_ran.count_down(); });
                if (i % 2) q->DispatchSync([] {});
            }
        });
    }
    for (auto& t : threads) t.join();
    all_ran.wait();
}

TEST(MainLoopConcurrency, PostsFromManyThreadsAllRunOnMain) {
    auto loop = zorvel::platform::MainLoop::instance();
    auto main_thread = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    std::atomic<int> on_main{0};
    std::atomic<int> elsewhere{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                main_thread->DispatchAsync([&] { (loop->isCurrentThread() ? on_main : elsewhere)++; });
            }
        });
    }
    ASSERT_TRUE(loop->runUntil([&] { return on_main.load() + elsewhere.load() == 8000; }, std::chrono::seconds(30)));
    for (auto& t : posters) t.join();
    EXPECT_EQ(on_main, 8000);
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
