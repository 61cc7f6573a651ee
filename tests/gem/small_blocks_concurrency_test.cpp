#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "gem/small_blocks.h"

namespace {

const sqlite3_mem_methods& methods() { return *gem::smallBlockMemoryMethods(); }

// Blocks made on some threads are freed on others, and every thread ends
// with free blocks in its lists: nothing may be lost (the leak checker of the
// address-sanitizer build would report it) or handed out twice.
TEST(SmallBlocksConcurrencyTest, BlocksFreedOnOtherThreadsAndThreadsThatEndLoseNothing) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::mutex handOverLock;
    std::vector<void*> handOver;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<void*> mine;
            for (int round = 0; round < kRounds; ++round) {
                const int size = 1 + (round * 37 + t * 11) % 1500;
                auto* block = static_cast<unsigned char*>(methods().xMalloc(size));
                std::memset(block, t + 1, static_cast<size_t>(size));
                mine.push_back(block);
                if (round % 3 == 0) {
                    std::lock_guard<std::mutex> lock(handOverLock);
                    handOver.push_back(block);
                    mine.pop_back();
                }
                if (round % 5 == 0 && !mine.empty()) {
                    auto* own = static_cast<unsigned char*>(mine.back());
                    // Untouched since this thread wrote it.
                    if (own[0] != t + 1) ++wrong;
                    methods().xFree(own);
                    mine.pop_back();
                }
                if (round % 7 == 0) {
                    void* other = nullptr;
                    {
                        std::lock_guard<std::mutex> lock(handOverLock);
                        if (!handOver.empty()) {
                            other = handOver.back();
                            handOver.pop_back();
                        }
                    }
                    methods().xFree(other);
                }
            }
            for (void* block : mine) methods().xFree(block);
        });
    }
    for (auto& thread : threads) thread.join();
    for (void* block : handOver) methods().xFree(block);
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
