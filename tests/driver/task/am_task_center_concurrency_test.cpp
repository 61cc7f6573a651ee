// Tasks handed to the centre from other threads are queued on the centre's
// thread, in the order each thread sent them, into one queue per id.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "tests/driver/driver_test_support.h"

namespace {

TEST(AMTaskCenterConcurrencyTest, AddsFromManyThreadsRunOnMainInPerThreadOrder) {
    auto centre = std::make_shared<wan::AMTaskCenter>(nullptr);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    int offMain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto task = std::make_shared<wan::AMXTask>();
                std::weak_ptr<wan::AMXTask> weak = task;
                task->processFunction = [&, t, i, weak] {
                    if (!zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->IsCurrentThread()) ++offMain;
                    seen[t].push_back(i);
                    if (auto self = weak.lock()) self->complete(nullptr);
                };
                centre->addTask(task, t % 2 ? "odd_queue" : "even_queue");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    quenrak::test::drainMain();

    EXPECT_EQ(centre->queues.size(), 2u);
    EXPECT_EQ(offMain, 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread)) << t;
        for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

}  // namespace
