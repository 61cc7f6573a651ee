#include "driver/task/am_task_center.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/task/am_task_queue.h"
#include "tests/driver/driver_test_support.h"

namespace {

using quenrak::test::drainMain;
using quenrak::test::OwnerLog;
using quenrak::test::ScriptedTask;

// Records the queues it makes.
class RecordingFactory : public wan::ITaskQueueFactory {
public:
    std::shared_ptr<wan::AMTaskQueue> createTaskQueue(int queueType, const std::string& queueId) override {
        made.emplace_back(queueId, queueType);
        return std::make_shared<wan::AMTaskQueue>(queueId, nullptr);
    }
    std::vector<std::pair<std::string, int>> made;
};

class TypedTask : public ScriptedTask {
public:
    explicit TypedTask(int type) : type_(type) {}
    int queueType() override { return type_; }

private:
    int type_;
};

std::shared_ptr<ScriptedTask> ownedTask(const std::shared_ptr<OwnerLog>& log) {
    auto task = std::make_shared<ScriptedTask>();
    task->ownedBy(log);
    return task;
}

class AMTaskCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        centre = std::make_shared<wan::AMTaskCenter>(nullptr);
        factory = std::make_shared<RecordingFactory>();
        centre->setTaskQueueFactory(factory);
    }
    void TearDown() override { drainMain(); }

    std::shared_ptr<wan::AMTaskCenter> centre;
    std::shared_ptr<RecordingFactory> factory;
};

TEST_F(AMTaskCenterTest, TheFirstTaskOfAnIdMakesItsQueueWithTheTaskType) {
    centre->addTask(std::make_shared<TypedTask>(3), "mail_task_queue");
    centre->addTask(std::make_shared<TypedTask>(1), "mail_task_queue");
    centre->addTasks({std::make_shared<TypedTask>(1), std::make_shared<TypedTask>(0)}, wan::kNormalQueueID);
    EXPECT_EQ(factory->made, (std::vector<std::pair<std::string, int>>{{"mail_task_queue", 3},
                                                                        {"normal_queue_id", 1}}));
    EXPECT_EQ(centre->queueWithID("mail_task_queue", 0, false)->taskList.size(), 2u);
    EXPECT_EQ(centre->queueWithID("normal_queue_id", 0, false)->taskList.size(), 2u);
}

TEST_F(AMTaskCenterTest, LookingUpWithoutCreateMakesNothing) {
    EXPECT_EQ(centre->queueWithID("calendar_task_queue", 0, false), nullptr);
    EXPECT_TRUE(centre->queues.empty());
    int stops = 0;
    centre->stop([&] { ++stops; });
    EXPECT_EQ(stops, 1);  // no queue to drain
}

TEST_F(AMTaskCenterTest, TheDefaultFactoryMakesPlainQueuesForEveryType) {
    wan::DefaultTaskQueueFactory plain;
    auto queue = plain.createTaskQueue(1, "rpc");
    ASSERT_TRUE(queue);
    const wan::AMTaskQueue& made = *queue;
    EXPECT_EQ(typeid(made), typeid(wan::AMTaskQueue));
    EXPECT_EQ(queue->queueID, "rpc");
}

TEST_F(AMTaskCenterTest, StopWithFreeSlotsCompletesBeforeReturning) {
    auto log = std::make_shared<OwnerLog>();
    centre->addTask(ownedTask(log), "a");
    centre->queueWithID("b", 0, true);
    int stops = 0;
    centre->stop([&] { ++stops; });
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(log->failureCodes, (std::vector<int64_t>{}));  // a running task only hears when it reports
    EXPECT_TRUE(centre->queues.empty());
}

TEST_F(AMTaskCenterTest, StopWaitsForRunningTasksOfAQueueNobodyElseHolds) {
    std::vector<std::shared_ptr<ScriptedTask>> running;
    std::vector<std::shared_ptr<OwnerLog>> logs;
    for (int i = 0; i < 6; ++i) {
        logs.push_back(std::make_shared<OwnerLog>());
        running.push_back(ownedTask(logs.back()));
        centre->addTask(running.back(), "busy");
    }
    int stops = 0;
    centre->stop([&] { ++stops; });
    drainMain();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(logs[5]->failureCodes, (std::vector<int64_t>{213}));  // the waiting one

    for (int i = 0; i < 5; ++i) running[i]->succeed();
    drainMain();
    EXPECT_EQ(stops, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(logs[i]->failureCodes, (std::vector<int64_t>{213}));
}

TEST_F(AMTaskCenterTest, TasksAddedWhileStoppedFailAsCancelledUntilReset) {
    centre->stop(nullptr);
    auto log = std::make_shared<OwnerLog>();
    auto refused = ownedTask(log);
    auto refusedA = ownedTask(log);
    auto refusedB = ownedTask(log);
    centre->addTask(refused, "a");
    centre->addTasks({refusedA, nullptr, refusedB}, "b");
    drainMain();
    EXPECT_EQ(refused->starts, 0);
    EXPECT_EQ(refusedA->starts + refusedB->starts, 0);
    // Each owner hears one cancel, nothing is queued.
    EXPECT_EQ(log->failureCodes, (std::vector<int64_t>{213, 213, 213}));
    EXPECT_EQ(log->total(), 3);
    EXPECT_TRUE(factory->made.empty());

    centre->reset();
    auto queued = ownedTask(log);
    centre->addTask(queued, "a");
    EXPECT_EQ(queued->starts, 1);
    EXPECT_EQ(factory->made.size(), 1u);
}

TEST_F(AMTaskCenterTest, StopsWhileDrainingRunInOrderAndAfterTheDrainAtOnce) {
    auto log = std::make_shared<OwnerLog>();
    auto task = ownedTask(log);
    centre->addTask(task, "a");
    centre->queueWithID("a", 0, false)->maxConcurrentCount = 1;
    auto blocked = ownedTask(log);
    centre->addTask(blocked, "a");  // waiting; the marker needs the running slot
    std::vector<int> order;
    centre->stop([&] { order.push_back(1); });
    centre->stop([&] { order.push_back(2); });
    centre->stop(nullptr);
    EXPECT_TRUE(order.empty());
    task->succeed();
    drainMain();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    centre->stop([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(AMTaskCenterTest, ProgressReachesTheObserverWithTheQueueId) {
    std::vector<std::string> seen;
    centre->setTaskProgressObserver([&](const std::string& id, const wan::AMTaskPtr&, uint64_t current, uint64_t,
                                        const std::string&) { seen.push_back(id + ":" + std::to_string(current)); });
    auto task = ownedTask(std::make_shared<OwnerLog>());
    centre->addTask(task, "download_queue");
    task->progressCallback(42, 100, "");
    EXPECT_EQ(seen, (std::vector<std::string>{"download_queue:42"}));
}

TEST_F(AMTaskCenterTest, PauseResumeAndCancelReachTheQueue) {
    auto log = std::make_shared<OwnerLog>();
    auto first = ownedTask(log);
    auto second = ownedTask(log);
    centre->addTask(first, "q");
    centre->queueWithID("q", 0, false)->maxConcurrentCount = 1;
    centre->addTask(second, "q");
    centre->pauseTask(second->taskID, 0, "q");
    first->succeed();
    drainMain();
    EXPECT_EQ(second->starts, 0);
    centre->resumeTask(second->taskID, 0, "q");
    EXPECT_EQ(second->starts, 1);
    centre->cancelTask(second->taskID, 0, "q");
    second->succeed();
    EXPECT_EQ(log->failureCodes, (std::vector<int64_t>{213}));
}

}  // namespace
