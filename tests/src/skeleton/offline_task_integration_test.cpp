// Offline tasks keep a row in the user database from scheduling until their
// executor has finished, and come back after a restart.
#include <chrono>

#include <gtest/gtest.h>

#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/offline/abs_task_creator.h"
#include "src/skeleton/offline/offline_task.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/src/skeleton/skeleton_test_support.h"
#include "tests/support/capture_logger.h"

namespace quenrak::test {
namespace {

// Runs offline tasks end to end: a test hands a NoteTask and a queue name to ScheduleOfflineTask,
// turns the headless main loop, and reads the stored rows back through payloadRows. NoteTask is
// the executor. Its static hooks let a test keep a run unfinished or end it with a chosen error,
// and NoteCreator supplies blank instances when rows are loaded again. The fixture resets the
// hooks before it starts the SDK, because they are shared by every task in the process.
// Scheduling, running and deleting happen apart from the test body, so the tests wait for a
// condition and then drain the loop before they judge that nothing more happened.
constexpr const char* kQueue = "offline_test_queue";
constexpr const char* kOfflineTaskEmail = "ada@example.com";

// One stored row with its content parsed. Text that is not JSON leaves payload as a JSON null, so
// such a row still counts.
struct Row {
    uint64_t rid = 0;
    json11::Json payload;
};

// Flushes the write queue before reading, so inserts and deletes queued before the call are
// visible. Without a database for the account the result is empty, just as for an empty table. The
// query has no ORDER BY, so callers must not rely on the order of the rows.
std::vector<Row> payloadRows() {
    std::vector<Row> rows;
    auto database = wan::SDKContext::sharedInstance()->GetContext(kOfflineTaskEmail);
    if (!database) return rows;
    flushWrites(database);
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto query = gem::SQLQuery::prepare(connection, "SELECT rid, content FROM PayloadDAO", false);
        while (query && query->next()) {
            const auto blob = query->blobValueAtIndex(1);
            std::string error;
            // The string is built from pointer and size, so the content needs no terminating zero.
            // A parse error is not reported; the row is kept with a null payload.
            rows.push_back({static_cast<uint64_t>(query->int64ValueAtIndex(0)),
                            json11::Json::parse(std::string(static_cast<const char*>(blob.data), blob.size), error)});
        }
    });
    return rows;
}

// A task of a kit: it keeps a list of subjects, merges others' subjects in,
// and finishes unless told to hold.
class NoteTask : public wan::BizBaseTask {
public:
    using BizBaseTask::BizBaseTask;
    // Static because a reloaded task is made by NoteCreator, where a test has no pointer to set a
    // flag on; atomic because process() can read it on another thread than the test's.
    static inline std::atomic<bool> hold{false};
    // Called at the start of each process(), before hold is read. A hook that completes the task
    // itself therefore needs hold set, or process() would complete it a second time.
    static inline std::function<void(NoteTask&)> onProcess;

    const char* className() override { return "NoteTask"; }
    std::string slot_name() override { return slot; }
    // Writes only the fields of this class. The row holds the class name, queue and account beside
    // them, which the restart test checks.
    void payload_to_json(json11::Json::object& out) override {
        out["subjects"] = json11::Json(subjects);
        out["slot"] = slot;
    }
    // Appends to subjects without clearing them, so it expects a fresh task. A missing key reads
    // as an empty list or an empty string in json11, not as an error.
    void payload_init_with_json(const json11::Json& in) override {
        for (const auto& s : in["subjects"].array_items()) subjects.push_back(s.string_value());
        slot = in["slot"].string_value();
    }
    // The other task's subjects go behind the own ones: {"first"} merged with {"second"} gives
    // {"first", "second"}. The slot stays, and a task of another class changes nothing.
    void mergeWithAnotherSelf(const wan::AMTaskPtr& other) override {
        if (auto note = std::dynamic_pointer_cast<NoteTask>(other)) {
            subjects.insert(subjects.end(), note->subjects.begin(), note->subjects.end());
        }
    }
    // While hold is set the task stays unfinished after the hook, and somebody must call
    // complete() on it. Clearing hold later does not end a task that has already passed this
    // check.
    void process() override {
        if (onProcess) onProcess(*this);
        if (!hold.load()) complete(nullptr);
    }
    // Keeps the parent so that a test can see whether the wrapping offline task passed the call
    // on.
    void onParentSucceeded(const wan::AMTaskPtr& task) override { parents.push_back(task); }

    std::vector<std::string> subjects;
    std::string slot;
    std::vector<wan::AMTaskPtr> parents;
};

class NoteCreator : public wan::AbsTaskCreator {
public:
    // The task starts without subjects or slot; those come from the stored row through
    // payload_init_with_json.
    std::shared_ptr<wan::BizBaseTask> CreateTask(const std::shared_ptr<wan::SDKContext>& context,
                                                 const std::shared_ptr<wan::Account>& account) override {
        return std::make_shared<NoteTask>(context, account);
    }
};

// Register takes a plain pointer, so the creator is a static that outlives every fixture. SetUp
// calls this for each test and registers the same object again.
void installCreator() {
    static NoteCreator creator;
    wan::AbsTaskCreator::Register("NoteTask", &creator);
}

std::shared_ptr<NoteTask> note(const std::shared_ptr<wan::Account>& account, std::vector<std::string> subjects,
                               std::string slot = "") {
    auto task = std::make_shared<NoteTask>(wan::SDKContext::sharedInstance(), account);
    task->subjects = std::move(subjects);
    task->slot = std::move(slot);
    return task;
}

class OfflineTasks : public ::testing::Test {
protected:
    // The hooks are reset before the SDK starts, so no task of this test can meet the values the
    // previous test left behind.
    void SetUp() override {
        installCreator();
        NoteTask::hold = false;
        NoteTask::onProcess = nullptr;
        world = std::make_unique<SdkWorld>();
        world->Start();
        account = world->module->SignIn(kOfflineTaskEmail);
    }
    // The hook usually refers to locals of the test body, which is over by now, so it is dropped
    // before the SDK is taken down.
    void TearDown() override {
        NoteTask::onProcess = nullptr;
        world.reset();
    }

    std::unique_ptr<SdkWorld> world;
    std::shared_ptr<wan::Account> account;
};

TEST_F(OfflineTasks, TheRowIsWrittenBeforeTheTaskRunsAndDeletedAfterTheExecutorsOwnCallback) {
    size_t rowsWhenRunning = 0;
    size_t rowsInOwnCallback = 0;
    std::atomic<bool> finished{false};
    std::atomic<int> runs{0};
    NoteTask::onProcess = [&](NoteTask&) {
        // Only the first run takes the count; a second run would show up in runs without
        // overwriting it.
        if (runs++ == 0) rowsWhenRunning = payloadRows().size();
    };
    auto task = note(account, {"hello"});
    task->successCallback = [&] {
        // The count is stored before finished is set, so the waiting test reads it complete.
        rowsInOwnCallback = payloadRows().size();
        finished = true;
    };
    wan::OfflineTaskManager::ScheduleOfflineTask(task, account, kQueue);
    ASSERT_TRUE(runMainUntil([&] { return finished.load(); }));
    EXPECT_EQ(rowsWhenRunning, 1u);
    EXPECT_EQ(rowsInOwnCallback, 1u) << "the row must outlive the executor's own callback";
    // The delete comes after the owner's callback, so the empty table has to be waited for and
    // cannot be expected right away.
    EXPECT_TRUE(runMainUntil([&] { return payloadRows().empty(); }));
    drainMain();
    EXPECT_EQ(runs.load(), 1) << "the task ran more than once";
}

TEST_F(OfflineTasks, AFailedExecutorStillDeletesItsRowAfterItsOwnCallback) {
    std::atomic<bool> failed{false};
    // The hook below ends the task with an error itself; hold stops process() from adding a
    // success.
    NoteTask::hold = true;
    NoteTask::onProcess = [](NoteTask& t) { t.complete(std::make_shared<wan::Error>(-1, "boom", false)); };
    auto task = note(account, {"x"});
    task->failureCallback = [&](const wan::ErrorPtr& error) {
        EXPECT_EQ(error->error_code(), -1);
        EXPECT_EQ(payloadRows().size(), 1u);
        failed = true;
    };
    wan::OfflineTaskManager::ScheduleOfflineTask(task, account, kQueue);
    ASSERT_TRUE(runMainUntil([&] { return failed.load(); }));
    EXPECT_TRUE(runMainUntil([&] { return payloadRows().empty(); }));
}

TEST_F(OfflineTasks, AfterARestartTheRowIsReloadedWithItsIdAndQueueAndRuns) {
    // The task must stay unfinished, since finishing would delete the row the restart is meant to
    // find.
    NoteTask::hold = true;
    std::atomic<int> ran{0};
    NoteTask::onProcess = [&](NoteTask&) { ran++; };
    wan::OfflineTaskManager::ScheduleOfflineTask(note(account, {"survivor"}), account, kQueue);
    ASSERT_TRUE(runMainUntil([&] { return ran.load() == 1; }));
    const auto before = payloadRows();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].payload["task_class_name_key"].string_value(), "NoteTask");
    EXPECT_EQ(before[0].payload["task_queue_id_key"].string_value(), kQueue);
    EXPECT_EQ(before[0].payload["task_account_key"].string_value(), kOfflineTaskEmail);
    EXPECT_EQ(before[0].payload["subjects"][0].string_value(), "survivor");

    // The process ends with the task unfinished.
    world->Restart();
    NoteTask::hold = false;
    std::string reloadedSubject;
    // The subject is stored before ran is raised, because the test reads it as soon as ran reaches
    // 2: one run before the restart and one after it.
    NoteTask::onProcess = [&](NoteTask& t) {
        reloadedSubject = t.subjects.empty() ? "" : t.subjects[0];
        ran++;
    };
    world->module->LoadUserDatabase(account);
    ASSERT_TRUE(runMainUntil([&] { return ran.load() == 2; }));
    EXPECT_EQ(reloadedSubject, "survivor");
    auto queue = world->root()->taskCenter()->queueWithID(kQueue, 3, false);
    EXPECT_NE(queue, nullptr) << "the reloaded task runs on its stored queue";
    EXPECT_TRUE(runMainUntil([&] { return payloadRows().empty(); }));
}

TEST_F(OfflineTasks, AMergeRewritesTheSurvivingRowAndDeletesTheMergedOne) {
    auto center = world->root()->taskCenter();
    auto queue = center->queueWithID(kQueue, 3, true);
    // With one place in the queue, the held blocker keeps the next two tasks waiting side by side,
    // which is where they can merge.
    queue->maxConcurrentCount = 1;
    NoteTask::hold = true;
    std::atomic<int> ran{0};
    std::vector<std::string> mergedSubjects;
    NoteTask::onProcess = [&](NoteTask& t) {
        // The hook is shared by every NoteTask, so only this account's three known subjects are
        // counted. The blocker makes ran 1 and the merged task 2; a separate run of "second" would
        // make it 3.
        if (t.accountKey != kOfflineTaskEmail || t.subjects.empty()) return;
        const std::string& first = t.subjects[0];
        if (first != "blocker" && first != "first" && first != "second") return;
        ran++;
        if (t.slot == "same") mergedSubjects = t.subjects;
    };
    auto blocker = note(account, {"blocker"});
    wan::OfflineTaskManager::ScheduleOfflineTask(blocker, account, kQueue);
    ASSERT_TRUE(runMainUntil([&] { return ran.load() == 1; }));
    wan::OfflineTaskManager::ScheduleOfflineTask(note(account, {"first"}, "same"), account, kQueue);
    wan::OfflineTaskManager::ScheduleOfflineTask(note(account, {"second"}, "same"), account, kQueue);
    // Two rows are left from three scheduled tasks: the blocker's and that of the task which took
    // in the other.
    ASSERT_TRUE(runMainUntil([&] { return payloadRows().size() == 2; }));
    const auto rows = payloadRows();
    ASSERT_EQ(rows.size(), 2u) << "the merged task's row is deleted";
    // The rows come in no promised order, so the survivor is the one that does not belong to the
    // blocker.
    const Row& survivor = rows[0].payload["subjects"][0].string_value() == "blocker" ? rows[1] : rows[0];
    ASSERT_EQ(survivor.payload["subjects"].array_items().size(), 2u);
    EXPECT_EQ(survivor.payload["subjects"][0].string_value(), "first");
    EXPECT_EQ(survivor.payload["subjects"][1].string_value(), "second");

    // The blocker finishes; the survivor runs with both subjects.
    NoteTask::hold = false;
    // The blocker is already past its look at hold, so it has to be completed by hand to free the
    // queue.
    blocker->complete(nullptr);
    ASSERT_TRUE(runMainUntil([&] { return ran.load() >= 2; })) << "ran " << ran.load();
    // The condition is never true, so this simply turns the loop for 100 ms and gives a stray
    // third run time to appear.
    runMainUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(ran.load(), 2) << "the merged task never runs on its own";
    EXPECT_EQ(mergedSubjects, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(runMainUntil([&] { return payloadRows().empty(); }));
}

// The owner of a task merged into another hears that task's end, once, and
// not a stay of it that the network cut short.
TEST_F(OfflineTasks, AMergedTaskEndsWhenTheTaskItJoinedEndsAndNotBefore) {
    auto queue = world->root()->taskCenter()->queueWithID(kQueue, 3, true);
    queue->maxConcurrentCount = 1;
    // Stays set for the whole test: the hook ends every run but the blocker's itself.
    NoteTask::hold = true;
    std::atomic<int> blockerRuns{0};
    std::atomic<bool> networkDown{true};
    NoteTask::onProcess = [&](NoteTask& t) {
        if (t.accountKey != kOfflineTaskEmail || t.subjects.empty()) return;
        if (t.subjects[0] == "blocker") {
            blockerRuns++;
        } else if (networkDown.load()) {
            // Because owned() cleared endOnNetworkError, this error parks the task instead of
            // ending it, and neither owner may hear of it.
            t.complete(std::make_shared<wan::Error>(4, "", false));
        } else {
            t.complete(nullptr);
        }
    };
    // Counts instead of flags, so that an end reported twice is noticed.
    struct Owner {
        std::atomic<int> successes{0};
        std::atomic<int> failures{0};
    };
    Owner firstOwner;
    Owner secondOwner;
    // The callbacks hold the owner by reference, so both owners are declared ahead of the tasks.
    auto owned = [](std::shared_ptr<NoteTask> task, Owner& owner) {
        task->endOnNetworkError = false;
        task->successCallback = [&owner] { owner.successes++; };
        task->failureCallback = [&owner](const wan::ErrorPtr&) { owner.failures++; };
        return task;
    };
    auto blocker = note(account, {"blocker"});
    wan::OfflineTaskManager::ScheduleOfflineTask(blocker, account, kQueue);
    ASSERT_TRUE(runMainUntil([&] { return blockerRuns.load() == 1; }));
    wan::OfflineTaskManager::ScheduleOfflineTask(owned(note(account, {"first"}, "same"), firstOwner), account, kQueue);
    wan::OfflineTaskManager::ScheduleOfflineTask(owned(note(account, {"second"}, "same"), secondOwner), account, kQueue);
    ASSERT_TRUE(runMainUntil([&] { return payloadRows().size() == 2; }));

    blocker->complete(nullptr);
    // One parked task stands for both owners, since "second" has been merged into "first" by now.
    ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kOfflineTaskEmail) == 1; }));
    drainMain();
    EXPECT_EQ(firstOwner.successes + firstOwner.failures, 0);
    EXPECT_EQ(secondOwner.successes + secondOwner.failures, 0) << "parked is not ended";

    // Must come before RunParkedTasks; otherwise the new run could meet the same error and be
    // parked again.
    networkDown = false;
    wan::OfflineTaskManager::RunParkedTasks(kOfflineTaskEmail);
    ASSERT_TRUE(runMainUntil([&] { return secondOwner.successes.load() == 1; }));
    EXPECT_TRUE(runMainUntil([&] { return payloadRows().empty(); }));
    // Lets late callbacks arrive, so the exact counts below also rule out a second report.
    drainMain();
    EXPECT_EQ(firstOwner.successes, 1);
    EXPECT_EQ(firstOwner.failures, 0);
    EXPECT_EQ(secondOwner.successes, 1);
    EXPECT_EQ(secondOwner.failures, 0);
}

TEST_F(OfflineTasks, AStoredRowThatCannotBeRebuiltStaysAndIsLoggedAsAnError) {
    // Two ways to fail: the first payload is valid JSON but names a class without a creator, the
    // second does not parse at all.
    const std::string payloads[] = {R"({"task_class_name_key":"NoKitForThis","task_queue_id_key":"q",)"
                                    R"("task_account_key":"ada@example.com"})",
                                    "not json at all"};
    auto database = wan::SDKContext::sharedInstance()->GetContext(kOfflineTaskEmail);
    ASSERT_NE(database, nullptr);
    database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        // The rows get the ids 900 and 901, by which ourErrors finds their lines in the log.
        uint64_t rid = 900;
        for (const auto& text : payloads) {
            auto insert = gem::SQLQuery::prepare(connection, "INSERT INTO PayloadDAO VALUES (?, 'OfflineTask', ?)", false);
            insert->bind(rid++);
            insert->bindBlob(text.data(), text.size());
            insert->execute();
        }
    });
    ScopedCaptureLogger log;
    wan::OfflineTaskManager::ReloadOfflineTasks(account);
    // Counts error lines that name one of the two rows and say it cannot be rebuilt. The logger is
    // flushed first so that lines still pending are included.
    auto ourErrors = [&] {
        CaptureLogger::flush();
        int errors = 0;
        for (const auto& line : log->lines()) {
            const bool ours = line.message.find("(row 900)") != std::string::npos ||
                              line.message.find("(row 901)") != std::string::npos;
            if (line.level == zorvel::kLogError && ours && line.message.find("cannot be rebuilt") != std::string::npos) {
                errors++;
            }
        }
        return errors;
    };
    // The reload of the account's load may also have met them.
    EXPECT_TRUE(runMainUntil([&] { return ourErrors() >= 2; }));
    // Any delete the reload might have queued gets its turn before the rows are counted.
    drainMain();
    EXPECT_EQ(payloadRows().size(), 2u) << "rows that cannot be rebuilt are kept";
}

// The sub-tasks a queue hangs on an offline task are its executor's, and
// the executor hears its parent succeed.
TEST_F(OfflineTasks, SubTasksAndTheParentsSuccessAreTheExecutors) {
    auto executor = note(account, {"a"});
    // Nothing is scheduled here; the wrapper is built by hand and called directly, so no queue
    // interferes with the sub-task lists.
    auto offline = std::make_shared<wan::OfflineTask>(0);
    // The executor has to be set first, because the sub-task calls below are expected to end up in
    // its list.
    offline->set_executor(executor, kQueue);
    auto follower = note(account, {"b"});
    offline->addSubTask(follower);
    EXPECT_EQ(executor->subTasks(false), std::vector<wan::AMTaskPtr>{follower});
    EXPECT_EQ(offline->subTasks(true), std::vector<wan::AMTaskPtr>{follower});
    auto parent = note(account, {"c"});
    offline->onParentSucceeded(parent);
    EXPECT_EQ(executor->parents, std::vector<wan::AMTaskPtr>{parent});
    offline->removeSubTasks({follower});
    EXPECT_TRUE(executor->subTasks(false).empty());
    offline->addSubTask(follower);
    offline->clearSubTasks();
    EXPECT_TRUE(executor->subTasks(false).empty());
}

TEST_F(OfflineTasks, SchedulingWithoutAnAccountWritesNothingAndQueuesNothing) {
    std::atomic<int> ran{0};
    NoteTask::onProcess = [&](NoteTask&) { ran++; };
    // The task itself has an account; it is the account passed for scheduling that is null.
    wan::OfflineTaskManager::ScheduleOfflineTask(note(account, {"x"}), nullptr, kQueue);
    drainMain();
    EXPECT_TRUE(payloadRows().empty());
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace quenrak::test
