/*
 * Runs pinyin conversions on many threads while the cache they share is being freed, and counts
 * each result that differs from the expected text. The threads only bump atomic counters; the main
 * thread checks those after joining, so a mismatch shows up as one number. The first test keeps
 * long-lived threads busy against a clearer in a loop, the second starts waves of threads that
 * convert once and end.
 */
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/pinyin/pinyin.h"

namespace {

struct Name {
    std::wstring text;
    std::string full;
    std::string initials;
};

TEST(PinyinConcurrencyTest, ConversionsOnEightThreadsWithConcurrentCacheClears) {
    const std::vector<Name> names = {
        {L"\u5F20\u4E09", "ZhangSan", "ZS"},
        {L"\u963F\u91CC\u5DF4\u5DF4", "ALiBaBa", "ALBB"},
        {L"\u6B27\u9633\u5A1C\u5A1C", "OuYangNaNa", "OYNN"},
        {L"Anna \u674E", "Anna Li", "Anna L"},
        {L"\u4F60\u597D\uFF0C\u4E16\u754C\u3002", "NiHaoShiJie#", "NHSJ#"},
    };

    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    // One place more than the converting threads, for the clearer, so that conversions and clears
    // begin together.
    std::latch start(kThreads + 1);
    std::atomic<int> mismatches{0};
    std::atomic<int> running{kThreads};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                // The thread number shifts the starting name, so neighbouring threads convert
                // different texts in the same round: in round 0 thread 4 takes names[4] and thread
                // 5 is back at names[0].
                const auto& name = names[(round + t) % names.size()];
                if (pinYinConvert(name.text) != name.full || jianPinConvert(name.text) != name.initials) {
                    mismatches.fetch_add(1);
                }
            }
            running.fetch_sub(1);
        });
    }
    // Frees the cache again and again while the conversions run.
    std::thread clearer([&] {
        start.arrive_and_wait();
        int clears = 0;
        // Clearing lasts while a converter is still running, and the minimum of 10 holds even if
        // they all finish first.
        while (running.load() > 0 || clears < 10) {
            clearCache();
            ++clears;
        }
    });
    for (auto& thread : threads) thread.join();
    clearer.join();

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(pinYinConvert(names[0].text), names[0].full);
}

// Threads that convert once and end leave their reader slots for the next
// threads; clearing afterwards never waits on a thread that is gone.
TEST(PinyinConcurrencyTest, ShortLivedThreadsAndClears) {
    for (int wave = 0; wave < 20; ++wave) {
        std::vector<std::thread> threads;
        std::atomic<int> mismatches{0};
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                if (jianPinConvert(L"\u5F20\u4E09") != "ZS") mismatches.fetch_add(1);
            });
        }
        // Threads of this wave may be converting, finished or not yet started here; the clear
        // after the joins meets only ended ones.
        clearCache();
        for (auto& thread : threads) thread.join();
        clearCache();
        EXPECT_EQ(mismatches.load(), 0);
    }
}

}  // namespace
