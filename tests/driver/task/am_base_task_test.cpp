#include "driver/task/am_base_task.h"

#include <gtest/gtest.h>

#include "driver/task/am_x_task.h"

namespace {

using wan::AMBaseTask;
using wan::AMTaskPtr;

TEST(AMBaseTaskTest, StartsWithItsDefaults) {
    AMBaseTask task;
    EXPECT_FALSE(task.taskID.empty());
    EXPECT_EQ(task.identifier(), task.taskID);
    EXPECT_EQ(task.timeout(), 120);
    EXPECT_TRUE(task.isTimeoutEnabled());
    EXPECT_EQ(task.retryCount, 0);
    EXPECT_FALSE(task.isCancel());
    EXPECT_EQ(task.queueType(), 0);
    EXPECT_STREQ(task.className(), "AMBaseTask");
    EXPECT_NE(AMBaseTask().taskID, task.taskID);
}

TEST(AMBaseTaskTest, AnEmptyIdentifierKeepsTheEarlierOne) {
    AMBaseTask task;
    task.setIdentifier("draft-7");
    task.setIdentifier("");
    EXPECT_EQ(task.identifier(), "draft-7");
}

TEST(AMBaseTaskTest, CancelStoresA213ThatALaterErrorReplaces) {
    AMBaseTask task;
    task.cancel();
    ASSERT_TRUE(task.isCancel());
    ASSERT_TRUE(task.getError());
    EXPECT_EQ(task.getError()->error_code(), 213);
    EXPECT_EQ(task.getError()->error_msg(), "");
    auto replacement = wan::MakeError(214);
    task.cancelWithError(replacement);
    EXPECT_EQ(task.getError(), replacement);
    // A cancel without an error still leaves one to report.
    task.cancelWithError(nullptr);
    EXPECT_EQ(task.getError()->error_code(), 213);
}

TEST(AMBaseTaskTest, PauseIgnoresItsReasonAndMarksThePause) {
    AMBaseTask task;
    task.pause(wan::MakeError(4));
    EXPECT_TRUE(task.isCancel());
    EXPECT_TRUE(task.isPaused());
    EXPECT_EQ(task.getError()->error_code(), 216);
}

TEST(AMBaseTaskTest, CompleteCallsExactlyTheMatchingCallback) {
    AMBaseTask task;
    int successes = 0;
    std::vector<wan::ErrorPtr> failures;
    task.successCallback = [&] { ++successes; };
    task.failureCallback = [&](const wan::ErrorPtr& e) { failures.push_back(e); };
    task.complete(nullptr);
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(failures.empty());
    auto error = wan::MakeError(7);
    task.complete(error);
    EXPECT_EQ(successes, 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], error);
    // A bare task succeeds at once; without a callback nothing happens.
    task.process();
    EXPECT_EQ(successes, 2);
    AMBaseTask bare;
    bare.process();
    bare.complete(error);
}

TEST(AMBaseTaskTest, SubTasksAreListedOnceInFirstSeenOrder) {
    auto a = std::make_shared<AMBaseTask>();
    auto b = std::make_shared<AMBaseTask>();
    auto c = std::make_shared<AMBaseTask>();
    auto d = std::make_shared<AMBaseTask>();
    a->addSubTask(b);
    a->addSubTask(c);
    b->addSubTask(c);
    b->addSubTask(d);
    c->addSubTask(a);  // a cycle must not hang the walk

    EXPECT_EQ(a->subTasks(false), (std::vector<AMTaskPtr>{b, c}));
    // a's list (b, c), then b's (c, d), then c's (a)...
    EXPECT_EQ(a->subTasks(true), (std::vector<AMTaskPtr>{b, c, d, a}));
    c->clearSubTasks();

    auto x = std::make_shared<AMBaseTask>();
    auto y = std::make_shared<AMBaseTask>();
    auto e = std::make_shared<AMBaseTask>();
    e->addSubTask(x);
    e->addSubTask(y);
    e->addSubTask(x);
    e->removeSubTasks({x});
    EXPECT_EQ(e->subTasks(false), (std::vector<AMTaskPtr>{y, x}));
    e->clearSubTasks();
    EXPECT_TRUE(e->subTasks(true).empty());
}

TEST(AMBaseTaskTest, ReadyMadeTasksRunTheirFunction) {
    wan::AMSimpleAsyncTask marker;
    EXPECT_STREQ(marker.className(), "AMXTask");
    int successes = 0;
    marker.successCallback = [&] { ++successes; };
    marker.process();
    EXPECT_EQ(successes, 1);

    wan::AMXTask task;
    int runs = 0;
    task.processFunction = [&] { ++runs; };
    task.successCallback = [&] { ++successes; };
    task.process();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(successes, 1);  // the function finishes the task itself
}

}  // namespace
