// Every owner of a queued task hears exactly one outcome, whatever the
// schedule: reports on "main" and from other threads, synchronous and later,
// retries, pauses, cancels from any thread, tasks that never report (failed by
// the health check) and reports that come twice.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/am_task_queue.h"
#include "tests/driver/driver_test_support.h"

namespace {

using quenrak::test::drainMain;
using quenrak::test::ManualTime;
using quenrak::test::OwnerLog;
using quenrak::test::ScriptedTask;

enum Action { kSucceedNow, kFailNow, kSucceedLater, kWorkerSucceeds, kWorkerFails, kNeverReport, kTwice, kActions };

std::shared_ptr<zorvel_gen::PlatformThread> makeWorker(int i) {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory->CreateThread(
        "queue_test_worker_" + std::to_string(i), zorvel_gen::ThreadType::SERIAL);
}

TEST(AMTaskQueueConcurrencyTest, EveryOwnerHearsExactlyOnceOverRandomSchedules) {
    ManualTime time;
    std::vector<std::shared_ptr<zorvel_gen::PlatformThread>> workers;
    for (int i = 0; i < 3; ++i) workers.push_back(makeWorker(i));
    auto flushWorkers = [&] {
        for (auto& worker : workers) worker->DispatchSync([] {});
    };
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;

    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto queue = std::make_shared<wan::AMTaskQueue>("random_queue", nullptr);
        queue->maxConcurrentCount = 1 + pick(5);

        constexpr int kTasks = 30;
        std::vector<std::shared_ptr<ScriptedTask>> tasks;
        std::vector<std::shared_ptr<OwnerLog>> logs;
        for (int i = 0; i < kTasks; ++i) {
            auto task = std::make_shared<ScriptedTask>();
            auto log = std::make_shared<OwnerLog>();
            task->ownedBy(log);
            // Network failures are retried a few times, as network-bound
            // tasks do; everything else is final.
            task->retryDecision = [raw = task.get()](const wan::ErrorPtr& error) {
                return wan::Error::IsNetworkError(error) && raw->retryCount < 3 ? wan::KVTaskRetryTypeRetry
                                                                                : wan::KVTaskRetryTypeNone;
            };
            std::weak_ptr<ScriptedTask> weak = task;
            task->onStart = [&, weak](ScriptedTask&) {
                auto self = weak.lock();
                const int worker = pick(static_cast<int>(workers.size()));
                const int32_t code = pick(2) ? 4 : 300;
                switch (pick(kActions)) {
                    case kSucceedNow: self->succeed(); break;
                    case kFailNow: self->fail(code); break;
                    case kSucceedLater: main->DispatchAsync([weak] {
                        if (auto t = weak.lock()) t->succeed();
                    }); break;
                    case kWorkerSucceeds: workers[worker]->DispatchAsync([weak] {
                        if (auto t = weak.lock()) t->succeed();
                    }); break;
                    case kWorkerFails: workers[worker]->DispatchAsync([weak, code] {
                        if (auto t = weak.lock()) t->fail(code);
                    }); break;
                    case kNeverReport: break;
                    case kTwice:
                        self->fail(code);
                        self->succeed();
                        break;
                }
            };
            tasks.push_back(task);
            logs.push_back(log);
        }

        // Tasks arrive in bursts, mixed with cancels and pauses from "main"
        // and from other threads.
        for (int i = 0; i < kTasks; ++i) {
            queue->addTask(tasks[i]);
            const auto& target = tasks[pick(i + 1)];
            switch (pick(8)) {
                case 0: queue->cancelTask(target->taskID); break;
                case 1: workers[pick(3)]->DispatchAsync([target] { target->cancel(); }); break;
                case 2: workers[pick(3)]->DispatchAsync([queue, id = target->taskID] { queue->cancelTask(id); }); break;
                case 3: queue->pauseTask(target->taskID); break;
                case 4: queue->resumeTask(target->taskID); break;
                default: break;
            }
            if (pick(3) == 0) {
                flushWorkers();
                drainMain();
            }
        }

        // Let everything that will report do so; the health check ends the
        // rest (one overdue task per check).
        for (int round = 0; round < 400; ++round) {
            flushWorkers();
            drainMain();
            bool allHeard = true;
            for (const auto& log : logs) allHeard = allHeard && log->total() > 0;
            if (allHeard) break;
            time.runFor(std::chrono::seconds(60));
        }
        flushWorkers();
        drainMain();

        for (int i = 0; i < kTasks; ++i) {
            EXPECT_EQ(logs[i]->total(), 1) << "seed " << seed << " task " << i;
        }
        EXPECT_TRUE(queue->taskList.empty()) << "seed " << seed;
        EXPECT_EQ(queue->runningCount, 0) << "seed " << seed;

        // Late reports of tasks that ended inside the queue reach nobody. (A
        // task cancelled while waiting has its owner's callbacks back, so a
        // report of it would go straight to the owner.)
        for (int i = 0; i < kTasks; ++i) {
            if (logs[i]->failureCodes == std::vector<int64_t>{213}) continue;
            workers[0]->DispatchAsync([task = tasks[i]] { task->succeed(); });
        }
        flushWorkers();
        drainMain();
        for (int i = 0; i < kTasks; ++i) EXPECT_EQ(logs[i]->total(), 1) << "seed " << seed << " late " << i;
    }
}

}  // namespace
