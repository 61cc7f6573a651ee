/*
 * Drives a wan::AMTaskQueue through scripted tasks and checks which tasks start, in what order,
 * and what their owners hear. A test queues a task, then plays the part of its work by calling
 * succeed or fail on it; a report made on the main thread is handled within that call, so many
 * checks need no drain. A report from another thread or work posted to main shows up only after
 * drainMain. Outcomes are read from an OwnerLog, and the queue's state from taskList and
 * runningCount. The health-check tests move a ManualTime forward so that the periodic checks fall
 * at known ages.
 */
#include "driver/task/am_task_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

#include "tests/driver/driver_test_support.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::drainMain;
using quenrak::test::ManualTime;
using quenrak::test::OwnerLog;
using quenrak::test::ScriptedTask;
using wan::AMTaskQueue;

// Keeps a task together with the log its owner's callbacks write to, so a test can drive the one
// and read the other even after the queue has dropped the task.
struct Owned {
    std::shared_ptr<ScriptedTask> task;
    std::shared_ptr<OwnerLog> log;
};

// Without startOrder the task gets no onStart here, so once started it stays running until the
// test reports for it. With startOrder each start, restarts included, appends the name. The vector
// is captured as a plain pointer and must outlive the task; the name is captured by copy.
Owned makeTask(const std::string& name, std::vector<std::string>* startOrder = nullptr) {
    Owned owned{std::make_shared<ScriptedTask>(name), std::make_shared<OwnerLog>()};
    owned.task->ownedBy(owned.log);
    if (startOrder) {
        owned.task->onStart = [startOrder, name](ScriptedTask&) { startOrder->push_back(name); };
    }
    return owned;
}

// The limit is left at its default, which the first test shows to be five running tasks. Tests
// that need another limit set maxConcurrentCount before adding the tasks it should hold back.
std::shared_ptr<AMTaskQueue> makeQueue() { return std::make_shared<AMTaskQueue>("test_queue", nullptr); }

class AMTaskQueueTest : public ::testing::Test {
protected:
    // Locals of the test body, such as the queue, are destroyed before this runs, while fixture
    // members are still alive. Draining here keeps work posted to main from running in the middle
    // of the next test.
    void TearDown() override { drainMain(); }
};

TEST_F(AMTaskQueueTest, SixTasksStartFirstInFirstOutWithARetriedTaskBeforeTheSixth) {
    auto queue = makeQueue();
    std::vector<std::string> starts;
    std::vector<Owned> tasks;
    for (int i = 1; i <= 6; ++i) tasks.push_back(makeTask("t" + std::to_string(i), &starts));
    int retriesLeft = 1;
    tasks[1].task->retryDecision = [&](const wan::ErrorPtr&) {
        // The decrement happens after the comparison: the first failure sees 1 and is retried, the
        // second sees 0 and is final.
        return retriesLeft-- > 0 ? wan::KVTaskRetryTypeRetry : wan::KVTaskRetryTypeNone;
    };
    for (auto& t : tasks) queue->addTask(t.task);

    EXPECT_EQ(starts, (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5"}));
    EXPECT_EQ(queue->runningCount, 5);

    tasks[1].task->fail(4);  // retried: it stands before t6 and restarts first
    EXPECT_EQ(starts, (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5", "t2"}));
    EXPECT_EQ(tasks[1].task->retryCount, 1);
    EXPECT_EQ(tasks[1].log->total(), 0);

    // At this point t1, t3, t4, t5 and the restarted t2 hold the five slots, so t6 can start only
    // when one of them ends.
    tasks[0].task->succeed();
    EXPECT_EQ(starts.back(), "t6");
    tasks[1].task->fail(4);  // no retry left: gone for good
    // The indices count from zero, so these are t3 to t6; t1 and t2 have already ended.
    for (int i : {2, 3, 4, 5}) tasks[i].task->succeed();

    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(queue->runningCount, 0);
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].log->total(), 1) << "task " << i;
        EXPECT_EQ(tasks[i].task->terminations, 1) << "task " << i;
    }
    // t2 failed twice with code 4, but the retried failure was kept from the owner, so one code is
    // logged.
    EXPECT_EQ(tasks[1].log->failureCodes, (std::vector<int64_t>{4}));
}

// A task may report from inside its own start, which frees its slot while the queue is still busy
// starting it. The queue must then go on with the next task in line, not one further back.
TEST_F(AMTaskQueueTest, AReportBeforeProcessReturnsDoesNotLetALaterTaskOvertake) {
    auto queue = makeQueue();
    std::vector<std::string> starts;
    std::vector<Owned> blockers;
    for (int i = 0; i < 5; ++i) {
        blockers.push_back(makeTask("b" + std::to_string(i)));
        queue->addTask(blockers.back().task);
    }
    std::vector<Owned> quick;
    for (int i = 0; i < 6; ++i) {
        quick.push_back(makeTask("q" + std::to_string(i), &starts));
        // Replaces the recorder installed by makeTask instead of adding to it, so each name is
        // recorded once per start.
        quick.back().task->onStart = [&starts, name = "q" + std::to_string(i)](ScriptedTask& self) {
            starts.push_back(name);
            self.succeed();
        };
        queue->addTask(quick.back().task);
    }
    // Only this one slot is freed; b1 to b4 keep theirs to the end. The six quick tasks therefore
    // pass through a single slot one after another, each start following from the success of the
    // task before it.
    blockers[0].task->succeed();
    drainMain();
    EXPECT_EQ(starts, (std::vector<std::string>{"q0", "q1", "q2", "q3", "q4", "q5"}));
    for (auto& q : quick) EXPECT_EQ(q.log->successes, 1);
}

// Tasks with the same slot name are twins. One that still waits can take over a newcomer, because
// its work has not begun; a running one cannot, so the newcomer must queue behind it.
TEST_F(AMTaskQueueTest, AWaitingTwinAbsorbsANewTaskButARunningOneDoesNot) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 1;
    auto running = makeTask("running");
    running.task->slot = "draft-1";
    queue->addTask(running.task);
    ASSERT_EQ(running.task->starts, 1);

    auto waiting = makeTask("waiting");
    waiting.task->slot = "draft-1";
    queue->addTask(waiting.task);  // the running twin does not take it
    EXPECT_EQ(queue->taskList.size(), 2u);
    EXPECT_TRUE(running.task->merged.empty());

    std::vector<wan::AMTaskPtr> toldMerged;
    // Set while the task is already queued, and still the callback that gets called at the merge.
    waiting.task->mergedCallback = [&](const wan::AMTaskPtr& t) { toldMerged.push_back(t); };
    auto newer = makeTask("newer");
    newer.task->slot = "draft-1";
    queue->addTask(newer.task);  // the waiting twin takes it over
    EXPECT_EQ(queue->taskList.size(), 2u);
    EXPECT_EQ(waiting.task->merged, (std::vector<wan::AMTaskPtr>{newer.task}));
    EXPECT_EQ(toldMerged, (std::vector<wan::AMTaskPtr>{newer.task}));
    EXPECT_EQ(newer.task->terminations, 1);
    EXPECT_EQ(newer.task->starts, 0);
    // Being merged ends the newer task without an outcome for its owner: it is terminated once,
    // but neither success nor failure is reported. Its owner can't count on those callbacks after
    // a merge.
    EXPECT_EQ(newer.log->total(), 0);

    running.task->succeed();
    EXPECT_EQ(waiting.task->starts, 1);
    waiting.task->succeed();
    EXPECT_EQ(running.log->successes, 1);
    EXPECT_EQ(waiting.log->successes, 1);
}

// A task that follows a slot name is first offered to the waiting task of that slot. If the leader
// absorbs it, it is terminated and not queued; if not, it is queued and also listed among the
// leader's sub-tasks.
TEST_F(AMTaskQueueTest, AFollowerIsAbsorbedOrAttachedAsSubTask) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 0;  // nothing starts: every task stays waiting
    auto leader = makeTask("leader");
    leader.task->slot = "folder-1";
    bool absorbFollowers = true;
    // Reads the flag by reference at each call, so flipping it below changes the answer for the
    // second follower without touching the leader.
    leader.task->absorbs = [&](const wan::AMTaskPtr&) { return absorbFollowers; };
    queue->addTask(leader.task);

    auto absorbed = makeTask("absorbed");
    absorbed.task->slot = "item-1";
    absorbed.task->follows = {"folder-1"};
    queue->addTask(absorbed.task);
    EXPECT_EQ(absorbed.task->terminations, 1);
    EXPECT_EQ(queue->taskList.size(), 1u);

    absorbFollowers = false;
    auto attached = makeTask("attached");
    attached.task->slot = "item-2";
    attached.task->follows = {"folder-1"};
    queue->addTask(attached.task);
    EXPECT_EQ(queue->taskList.size(), 2u);
    EXPECT_EQ(leader.task->subTasks(false), (std::vector<wan::AMTaskPtr>{attached.task}));
}

// Both retry decisions act alike here: the failed task stays in the list, restarts within the fail
// call, which makes two starts, and its owner hears nothing. The other decision removes it, passes
// code 6 on and leaves retryCount at 0.
TEST_F(AMTaskQueueTest, RetryDecisionKeepsOrRemovesAFailedTask) {
    for (auto decision : {wan::KVTaskRetryTypeRetry, wan::KVTaskRetryTypeRetryAgain, wan::KVTaskRetryTypeNone}) {
        auto queue = makeQueue();
        auto t = makeTask("t");
        t.task->retryDecision = [decision](const wan::ErrorPtr&) { return decision; };
        queue->addTask(t.task);
        t.task->fail(6);
        if (decision == wan::KVTaskRetryTypeNone) {
            EXPECT_TRUE(queue->taskList.empty());
            EXPECT_EQ(t.log->failureCodes, (std::vector<int64_t>{6}));
            EXPECT_EQ(t.task->retryCount, 0);
        } else {
            EXPECT_EQ(queue->taskList.size(), 1u);
            EXPECT_EQ(t.task->starts, 2);
            EXPECT_EQ(t.task->retryCount, 1);
            EXPECT_EQ(t.log->total(), 0);
        }
    }
}

TEST_F(AMTaskQueueTest, CancellingAWaitingTaskAnswersItsOwnerWith213) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 0;
    auto t = makeTask("t");
    queue->addTask(t.task);
    queue->cancelTask(t.task->taskID, wan::MakeError(7));  // whatever the error, the owner hears 213
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(t.log->failureCodes, (std::vector<int64_t>{213}));
    EXPECT_EQ(t.task->terminations, 1);
    // The owner's own callbacks are back on the task, not the queue's.
    t.task->failureCallback(wan::MakeError(1));
    // One failure came from the cancel and one from the direct call above. Had the queue's wrapper
    // still been on the task, the second would not have reached the log.
    EXPECT_EQ(t.log->failures, 2);
}

// The queue takes the owner's callbacks off the task for each stay and puts
// them back when the task leaves; a task added again must still reach its
// owner, once per stay, and a wrapper kept from an earlier stay nobody.
TEST_F(AMTaskQueueTest, ATaskAddedAgainReachesItsOwnerOncePerStay) {
    auto queue = makeQueue();
    auto t = makeTask("t");
    queue->addTask(t.task);
    // Copied during the first stay, because the queue installs a new wrapper when the task is
    // added again. The copy stands for work of the first stay that reports late.
    const auto firstStaySuccess = t.task->successCallback;
    t.task->succeed();
    EXPECT_EQ(t.log->successes, 1);
    EXPECT_TRUE(queue->taskList.empty());

    // Waiting in its second stay: a late report of the first reaches nobody,
    // and a cancel reaches the owner.
    queue->maxConcurrentCount = 0;
    queue->addTask(t.task);
    firstStaySuccess();
    EXPECT_EQ(t.log->successes, 1);
    ASSERT_EQ(queue->taskList.size(), 1u);
    queue->cancelTask(t.task->taskID);
    EXPECT_EQ(t.log->failureCodes, (std::vector<int64_t>{213}));

    // Taken up again by its owner, the third stay runs and its success is
    // heard.
    t.task->clearCancelState();
    queue->maxConcurrentCount = 5;
    queue->addTask(t.task);
    // Two starts over three stays: the second stay was cancelled while the limit was 0, so it had
    // none.
    EXPECT_EQ(t.task->starts, 2);
    t.task->succeed();
    EXPECT_EQ(t.log->successes, 2);
    EXPECT_EQ(t.log->failures, 1);
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(queue->runningCount, 0);
}

// Code 215 is the exception to the rule that a cancelled waiting task answers 213: the task leaves
// the queue and its owner hears nothing. Its slot name must leave waitingSlots too, or a later
// twin would find an entry for a task that is gone.
TEST_F(AMTaskQueueTest, ATaskTakenOverIsRemovedWithoutAWord) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 0;
    auto t = makeTask("t");
    t.task->slot = "s";
    queue->addTask(t.task);
    queue->cancelTask(t.task->taskID, wan::MakeError(215));
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_TRUE(queue->waitingSlots.empty());
    EXPECT_EQ(t.log->total(), 0);
}

// Cancelling a running task only marks it; the outcome waits for its report. A success is then
// turned into the cancel error 213, while a failure keeps its own code 4. The mark also overrides
// the retry decision, which here asks for a retry.
TEST_F(AMTaskQueueTest, ASuccessAfterACancelReachesTheOwnerAsTheCancelError) {
    auto queue = makeQueue();
    auto succeeding = makeTask("succeeding");
    auto failing = makeTask("failing");
    failing.task->retryDecision = [](const wan::ErrorPtr&) { return wan::KVTaskRetryTypeRetry; };
    queue->addTask(succeeding.task);
    queue->addTask(failing.task);
    queue->cancelTask(succeeding.task->taskID);
    queue->cancelTask(failing.task->taskID);
    EXPECT_EQ(queue->runningCount, 2);  // running work keeps its slot

    succeeding.task->succeed();
    failing.task->fail(4);  // not retried: the task is cancelled
    EXPECT_EQ(succeeding.log->failureCodes, (std::vector<int64_t>{213}));
    EXPECT_EQ(failing.log->failureCodes, (std::vector<int64_t>{4}));
    EXPECT_EQ(failing.task->starts, 1);
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(queue->runningCount, 0);
}

TEST_F(AMTaskQueueTest, ATaskCancelledBeforeItIsAddedIsNeverQueued) {
    auto queue = makeQueue();
    auto t = makeTask("t");
    t.task->cancel();
    queue->addTask(t.task);
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(t.log->failureCodes, (std::vector<int64_t>{213}));
    EXPECT_EQ(t.task->starts, 0);
}

// A cancel through the handle leaves the task in the list. The queue finds the mark when a slot is
// free and the task would start, fails it with 213 instead, and must not count it as running.
TEST_F(AMTaskQueueTest, ATaskCancelledFromOutsideWhileWaitingFailsWhenItsTurnComes) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 1;
    auto first = makeTask("first");
    auto second = makeTask("second");
    queue->addTask(first.task);
    queue->addTask(second.task);
    second.task->cancel();  // through the handle, not the queue
    first.task->succeed();
    drainMain();
    EXPECT_EQ(second.task->starts, 0);
    EXPECT_EQ(second.log->failureCodes, (std::vector<int64_t>{213}));
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(queue->runningCount, 0);
}

TEST_F(AMTaskQueueTest, APausedTaskWaitsUntilItIsResumed) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 1;
    auto first = makeTask("first");
    auto paused = makeTask("paused");
    queue->addTask(first.task);
    queue->addTask(paused.task);
    queue->pauseTask(paused.task->taskID);
    // Frees the only slot, so the pause alone is what keeps the second task from starting.
    first.task->succeed();
    drainMain();
    EXPECT_EQ(paused.task->starts, 0);
    ASSERT_EQ(queue->taskList.size(), 1u);
    EXPECT_TRUE(paused.task->isPaused());

    queue->resumeTask(paused.task->taskID);
    EXPECT_EQ(paused.task->starts, 1);
    paused.task->succeed();
    EXPECT_EQ(paused.log->successes, 1);
}

// What happens to a task paused while running depends on its report. A success or final failure
// goes to the owner at once and the later resume has nothing to restart. A retryable failure stays
// in the queue, unheard, until the resume. Code 216 stays as well, even though the retry decision
// says none.
TEST_F(AMTaskQueueTest, APauseWhileRunningKeepsWhatTheWorkDidAndRetriesOnlyUnfinishedWork) {
    // The pause comes while the work is under way; the work then reports.
    const struct {
        const char* what;
        std::function<void(ScriptedTask&)> report;
        // The answer the task's retryDecision gives, whatever the error.
        wan::KVTaskRetryType retry;
        int successes;
        std::vector<int64_t> failures;
        bool staysForResume;
    } cases[] = {
        {"succeeded (a send that went out)", [](ScriptedTask& t) { t.succeed(); }, wan::KVTaskRetryTypeNone, 1, {},
         false},
        {"failed for good", [](ScriptedTask& t) { t.fail(300); }, wan::KVTaskRetryTypeNone, 0, {300}, false},
        {"failed, to be tried again", [](ScriptedTask& t) { t.fail(6); }, wan::KVTaskRetryTypeRetry, 0, {}, true},
        {"stopped by the pause", [](ScriptedTask& t) { t.fail(216); }, wan::KVTaskRetryTypeNone, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto queue = makeQueue();
        auto t = makeTask("t");
        t.task->retryDecision = [retry = c.retry](const wan::ErrorPtr&) { return retry; };
        queue->addTask(t.task);
        ASSERT_EQ(t.task->starts, 1);
        queue->pauseTask(t.task->taskID);
        c.report(*t.task);
        drainMain();
        EXPECT_EQ(t.log->successes, c.successes);
        EXPECT_EQ(t.log->failureCodes, c.failures);
        EXPECT_EQ(queue->containsTask(t.task), c.staysForResume);
        EXPECT_EQ(t.task->starts, 1) << "nothing runs again while paused";

        queue->resumeTask(t.task->taskID);
        drainMain();
        // The first start came before the pause. Only a task kept for the resume gets a second
        // one.
        EXPECT_EQ(t.task->starts, c.staysForResume ? 2 : 1);
        if (c.staysForResume) {
            t.task->succeed();
            EXPECT_EQ(t.log->successes, 1);
            EXPECT_TRUE(t.log->failureCodes.empty());
        }
        EXPECT_TRUE(queue->taskList.empty());
        EXPECT_EQ(queue->runningCount, 0);
    }
}

// No retryDecision is set here, yet each 216 restarts the task: six reports give a retryCount of
// 6, with the owner told nothing and the task still queued.
TEST_F(AMTaskQueueTest, APauseReportedByATaskIsRetriedWithoutLimit) {
    auto queue = makeQueue();
    auto t = makeTask("t");
    queue->addTask(t.task);
    for (int i = 0; i < 6; ++i) t.task->fail(216);
    EXPECT_EQ(t.task->retryCount, 6);
    EXPECT_EQ(t.log->total(), 0);
    EXPECT_EQ(queue->taskList.size(), 1u);
}

TEST_F(AMTaskQueueTest, AFailureMessageFromOutsideStaysOnItsLogLine) {
    quenrak::test::ScopedCaptureLogger logs;
    auto queue = makeQueue();
    auto t = makeTask("t");
    queue->addTask(t.task);
    // The message holds a real line break followed by text shaped like a log entry. The queue must
    // write the break as a backslash and an n, or the second half would stand as an entry of its
    // own.
    t.task->complete(std::make_shared<wan::Error>(1001, "refused\n[moduleName:Forged][msg:ok]", false));
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(logs->contains("failure on error (code:1001, msg:refused\\n[moduleName:Forged][msg:ok])"));
    for (const auto& line : logs->lines()) EXPECT_EQ(line.message.find('\n'), std::string::npos) << line.message;
}

// With one slot taken, a removal that freed a slot or started the next task without finding the id
// would show up as a start of the second task.
TEST_F(AMTaskQueueTest, RemovingAnUnknownIdChangesNothing) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 1;
    auto first = makeTask("first");
    auto second = makeTask("second");
    queue->addTask(first.task);
    queue->addTask(second.task);
    queue->removeTaskWithID("no-such-task");
    EXPECT_EQ(queue->taskList.size(), 2u);
    EXPECT_EQ(second.task->starts, 0);
}

TEST_F(AMTaskQueueTest, ATaskBothStartChecksRefuseFailsOnceWith214AndNeverRuns) {
    // Refuses in both checks, since the case tested is a task that neither of them lets through.
    // It must be failed and removed, or it would block the queue from its place in the list.
    class Refusing : public ScriptedTask {
    public:
        bool allowsStart() override { return false; }
        bool allowsStartAnyway() override { return false; }
    };
    auto queue = makeQueue();
    auto task = std::make_shared<Refusing>();
    auto log = std::make_shared<OwnerLog>();
    task->ownedBy(log);
    queue->addTask(task);
    drainMain();
    EXPECT_EQ(task->starts, 0);
    EXPECT_EQ(log->failureCodes, (std::vector<int64_t>{214}));
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(queue->runningCount, 0);
}

// Naming a slot reaches both the waiting and the running task of that name. The waiting one fails
// at once with 213; the running one is told 214 when it reports. The canceller finishes although
// the only slot is still taken.
TEST_F(AMTaskQueueTest, CancelSlotNamesCancelTheNamedTasks) {
    auto queue = makeQueue();
    queue->maxConcurrentCount = 1;
    auto running = makeTask("running");
    running.task->slot = "sync";
    auto waiting = makeTask("waiting");
    waiting.task->slot = "sync";
    queue->addTask(running.task);
    queue->addTask(waiting.task);

    auto canceller = makeTask("canceller");
    canceller.task->cancels = {"sync"};
    canceller.task->finishAfterCancelling = true;
    queue->addTask(canceller.task);

    EXPECT_EQ(canceller.log->successes, 1);
    EXPECT_EQ(waiting.log->failureCodes, (std::vector<int64_t>{213}));
    running.task->succeed();  // marked cancelled with 214 while running
    EXPECT_EQ(running.log->failureCodes, (std::vector<int64_t>{214}));
    EXPECT_TRUE(queue->taskList.empty());
}

TEST_F(AMTaskQueueTest, ProgressReachesTheOwnerAndTheObserver) {
    auto queue = makeQueue();
    std::vector<uint64_t> owner, observed;
    queue->taskProgressObserver = [&](const wan::AMTaskPtr&, uint64_t current, uint64_t, const std::string&) {
        observed.push_back(current);
    };
    auto t = makeTask("t");
    // Set before addTask, because the queue takes the owner's callbacks when the task is added.
    // The call made below goes through the queue's wrapper, which passes it to both the owner and
    // the observer.
    t.task->progressCallback = [&](uint64_t current, uint64_t, const std::string&) { owner.push_back(current); };
    queue->addTask(t.task);
    t.task->progressCallback(10, 100, "bytes");
    t.task->succeed();
    t.task->progressCallback(20, 100, "late");  // after the end: nobody hears it
    EXPECT_EQ(owner, (std::vector<uint64_t>{10}));
    EXPECT_EQ(observed, (std::vector<uint64_t>{10}));
}

TEST_F(AMTaskQueueTest, ReportsOfAQueueThatIsGoneReachNobody) {
    auto queue = makeQueue();
    auto t = makeTask("t");
    queue->addTask(t.task);
    // Drops the test's only reference to the queue while the task is still running. The callbacks
    // left on the task must cope with the queue being gone.
    queue.reset();
    t.task->succeed();
    EXPECT_EQ(t.log->total(), 0);
}

TEST_F(AMTaskQueueTest, ReportsFromAnotherThreadAreHandledOnTheQueueThread) {
    auto queue = makeQueue();
    auto t = makeTask("t");
    bool onMain = false;
    t.task->successCallback = [&, log = t.log] {
        onMain = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->IsCurrentThread();
        ++log->successes;
    };
    queue->addTask(t.task);
    // After the join the report has been made, but the count is still 0: it was passed to the main
    // thread and waits for the drain. The join also means nothing else touches the log while it is
    // read.
    std::thread worker([task = t.task] { task->succeed(); });
    worker.join();
    EXPECT_EQ(t.log->successes, 0);
    drainMain();
    EXPECT_EQ(t.log->successes, 1);
    EXPECT_TRUE(onMain);
}

// ---- health check -------------------------------------------------------

class HealthCheckTest : public AMTaskQueueTest {
protected:
    // Starts the queue's health-check timer at time 0 with a task that
    // succeeds at once.
    void startMonitor(const std::shared_ptr<AMTaskQueue>& queue) {
        auto marker = std::make_shared<wan::AMSimpleAsyncTask>();
        queue->addTask(marker);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(queue->monitorStarted);
    }

    // As a fixture member it exists before the test body creates a queue and outlasts that queue,
    // so the health-check timer runs on manual time from the start.
    ManualTime time;
    quenrak::test::ScopedCaptureLogger logs;
};

TEST_F(HealthCheckTest, ATaskOf31SecondsIsOnlyReported) {
    auto queue = makeQueue();
    startMonitor(queue);
    time.runFor(std::chrono::seconds(29));
    auto t = makeTask("Slow");
    queue->addTask(t.task);
    time.runFor(std::chrono::seconds(31));  // the check at 60 s sees 31 s
    EXPECT_TRUE(logs->contains("has executed 31 seconds."));
    EXPECT_EQ(t.log->total(), 0);
    EXPECT_FALSE(t.task->isCancel());
    EXPECT_EQ(queue->taskList.size(), 1u);
}

// Checks come every 60 seconds from time 0, so a task queued at 59 s is seen at ages 61 and 121.
// The first is not enough to fail it, the second is.
TEST_F(HealthCheckTest, AnOverdueTaskFailsWith25AndItsLateReportReachesNobody) {
    auto queue = makeQueue();
    startMonitor(queue);
    time.runFor(std::chrono::seconds(59));
    auto t = makeTask("Stuck");
    queue->addTask(t.task);
    time.runFor(std::chrono::seconds(61));  // the check at 120 s sees 61 s
    EXPECT_EQ(t.log->total(), 0);
    time.runFor(std::chrono::seconds(60));  // the check at 180 s sees 121 s
    EXPECT_EQ(t.log->failureCodes, (std::vector<int64_t>{25}));
    EXPECT_TRUE(logs->contains("execute too long, make failure"));
    EXPECT_TRUE(t.task->isCancel());  // its work is asked to stop
    EXPECT_TRUE(queue->taskList.empty());
    EXPECT_EQ(queue->runningCount, 0);

    t.task->succeed();
    drainMain();
    EXPECT_EQ(t.log->total(), 1);
}

// The tasks are queued at 50 s and 55 s. The check at 120 s sees 70 s and 65 s and fails neither.
// At 180 s both are overdue, but only the older fails; the newer goes at 240 s, aged 185 s. The
// exempt task is as old as the newer one and stays.
TEST_F(HealthCheckTest, OnlyTheOlderOfTwoOverdueTasksFailsPerCheck) {
    auto queue = makeQueue();
    startMonitor(queue);
    time.runFor(std::chrono::seconds(50));
    auto older = makeTask("Older");
    queue->addTask(older.task);
    time.runFor(std::chrono::seconds(5));
    auto newer = makeTask("Newer");
    queue->addTask(newer.task);
    auto exempt = makeTask("Exempt");
    exempt.task->timeoutEnabled = false;
    queue->addTask(exempt.task);
    time.runFor(std::chrono::seconds(125));  // the check at 180 s: 130 s and 125 s
    EXPECT_EQ(older.log->failureCodes, (std::vector<int64_t>{25}));
    EXPECT_EQ(newer.log->total(), 0);
    time.runFor(std::chrono::seconds(60));
    EXPECT_EQ(newer.log->failureCodes, (std::vector<int64_t>{25}));
    EXPECT_EQ(exempt.log->total(), 0);
}

// The checks at 60, 120 and 180 s are skipped because the queue cannot run. The one at 240 s fails
// the waiting task at once, without a start, so its age includes the time it spent queued while
// the queue was offline.
TEST_F(HealthCheckTest, AWaitingTaskCountsFromItsQueueingAndAQueueThatCannotRunIsSkipped) {
    class Offline : public AMTaskQueue {
    public:
        using AMTaskQueue::AMTaskQueue;
        bool canExecuteTask(wan::ErrorPtr& error) override {
            if (online) return true;
            error = wan::MakeError(4);
            return false;
        }
        bool online = true;
    };
    auto queue = std::make_shared<Offline>("offline_queue", nullptr);
    queue->maxConcurrentCount = 1;
    startMonitor(queue);
    auto blocker = makeTask("Blocker");
    // Exempt from the timeout, so that the blocker keeps the only slot and the check picks the
    // waiting task, not this one, which was queued first.
    blocker.task->timeoutEnabled = false;
    auto waiting = makeTask("Waiting");
    queue->addTask(blocker.task);
    queue->addTask(waiting.task);

    queue->online = false;
    time.runFor(std::chrono::seconds(180));
    EXPECT_TRUE(logs->contains("task queue(offline_queue) paused, skip health check"));
    EXPECT_EQ(waiting.log->total(), 0);

    queue->online = true;
    time.runFor(std::chrono::seconds(60));
    EXPECT_EQ(waiting.task->starts, 0);
    EXPECT_EQ(waiting.log->failureCodes, (std::vector<int64_t>{25}));
}

// When the queue refuses to run, the error it fills in is offered to each task's waiting method. A
// task that answers false fails with that same code, here 4; the other stays queued and its owner
// hears nothing.
TEST_F(AMTaskQueueTest, WhileTheQueueCannotRunTasksThatDoNotWaitFail) {
    class Offline : public AMTaskQueue {
    public:
        using AMTaskQueue::AMTaskQueue;
        bool canExecuteTask(wan::ErrorPtr& error) override {
            error = wan::MakeError(4);
            return false;
        }
    };
    class Impatient : public ScriptedTask {
    public:
        bool waiting(const wan::ErrorPtr&) override { return false; }
    };
    auto queue = std::make_shared<Offline>("offline_queue", nullptr);
    auto patient = makeTask("patient");
    auto impatient = std::make_shared<Impatient>();
    auto log = std::make_shared<OwnerLog>();
    impatient->ownedBy(log);
    queue->addTask(patient.task);
    queue->addTask(impatient);
    drainMain();
    EXPECT_EQ(log->failureCodes, (std::vector<int64_t>{4}));
    EXPECT_EQ(patient.log->total(), 0);
    EXPECT_EQ(queue->taskList.size(), 1u);
}

}  // namespace
