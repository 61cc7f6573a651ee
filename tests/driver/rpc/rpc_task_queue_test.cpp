// The network policy of RPC tasks and the RPC task queue: holding tasks
// while the network is down, ending or retrying them, and correcting the
// clock when the service rejects a timestamp.
#include <gtest/gtest.h>

#include <set>

#include "driver/rpc/rpc_base_task.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_task_queue.h"
#include "driver/task/am_task_center.h"
#include "tests/driver/rpc/rpc_test_support.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace {

using quenrak::test::drainMainLoop;
using quenrak::test::FieldsRequest;
using quenrak::test::ScopedEnvironment;
using quenrak::test::ScopedPlatform;
using quenrak::test::ScopedMonotonicClock;
using quenrak::test::ScopedRpcClock;
using quenrak::test::SentRequest;
using zorvel_gen::NetworkStatus;

constexpr const char* kTimeError = R"({"resultCode": "RequestSignCheckFail", "resultMsg": "timestamp_is_error"})";
constexpr const char* kOk = R"({"resultCode": 200})";
constexpr const char* kProofReadPath = "v1/system/timeproofread";

struct QueueOwnerLog {
    int successes = 0;
    int failures = 0;
    std::vector<int64_t> codes;
};

// Sends one request per start and ends with its answer.
class EchoTask : public wan::RPCBaseTask {
public:
    EchoTask(bool endOnNetwork, std::shared_ptr<QueueOwnerLog> log)
        : RPCBaseTask("echo@example.test"), log_(std::move(log)) {
        endOnNetworkError = endOnNetwork;
        successCallback = [log = log_] { ++log->successes; };
        failureCallback = [log = log_](const wan::ErrorPtr& error) {
            ++log->failures;
            log->codes.push_back(error ? error->error_code() : 0);
        };
    }
    const char* className() override { return "EchoTask"; }
    void process() override {
        ++starts;
        auto request = std::make_shared<FieldsRequest>("test_api");
        request->onSuccess = [this](const std::shared_ptr<wan::ApiBaseResponse>&) { complete(nullptr); };
        request->onFailure = [this](const std::shared_ptr<wan::ApiBaseResponse>& response) {
            complete(std::make_shared<wan::Error>(response->resultCode, response->resultMsg, true));
        };
        sendRequest(request);
    }

    int starts = 0;

private:
    std::shared_ptr<QueueOwnerLog> log_;
};

class RPCQueueTest : public ::testing::Test {
protected:
    RPCQueueTest() {
        quenrak::test::serviceDefinition("api");
        wan::RPCClientFactory::sharedInstance()->ClearConfig(dir.path());
        queue->Setup();
    }
    ~RPCQueueTest() override {
        queue->cancelAllTasks();
        drainMainLoop();
        wan::RPCClientFactory::sharedInstance()->ClearConfig(dir.path());
    }

    std::shared_ptr<EchoTask> task(bool endOnNetwork = true) {
        return std::make_shared<EchoTask>(endOnNetwork, log);
    }
    std::vector<SentRequest> sentTo(const std::string& path) {
        std::vector<SentRequest> out;
        for (const auto& sent : platform.rpc->sent()) {
            if (sent.path == path) out.push_back(sent);
        }
        return out;
    }
    // Answers every request handed over so far and not yet answered.
    void answer(const std::string& path, const std::string& body) {
        const auto all = platform.rpc->sent();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].path != path || answered_.count(i)) continue;
            answered_.insert(i);
            all[i].request->OnSuccess(body);
        }
        drainMainLoop();
    }
    std::string proofReadAnswer(int64_t serverMillis) {
        return R"({"resultCode": 200, "data": {"timestamp": )" + std::to_string(serverMillis) + "}}";
    }

    ScopedPlatform platform;
    ScopedEnvironment environment{{{"auth", "https://h.test/auth"}, {"api", "https://h.test/api"}}};
    ScopedRpcClock clock{1'700'000'000'000};
    quenrak::test::TempDir dir;
    std::shared_ptr<wan::RPCTaskQueue> queue = std::make_shared<wan::RPCTaskQueue>("rpc_test", platform.reachability);
    std::shared_ptr<QueueOwnerLog> log = std::make_shared<QueueOwnerLog>();

private:
    std::set<size_t> answered_;
};

TEST_F(RPCQueueTest, RegistersWithReachabilityWithoutBeingKeptAlive) {
    EXPECT_EQ(platform.reachability->observers.size(), 1u);
    EXPECT_EQ(platform.reachability->monitoringStarts, 1);
    std::weak_ptr<wan::RPCTaskQueue> weak = queue;
    queue.reset();
    EXPECT_TRUE(weak.expired());
    // The proxy left behind does nothing.
    platform.reachability->report(NetworkStatus::kNotReachable);
    drainMainLoop();
    queue = std::make_shared<wan::RPCTaskQueue>("rpc_test_2", platform.reachability);
}

TEST_F(RPCQueueTest, StartsUnreachableWhenTheServiceSaysSo) {
    platform.reachability->reachable = false;
    auto offline = std::make_shared<wan::RPCTaskQueue>("offline", platform.reachability);
    offline->Setup();
    EXPECT_FALSE(offline->reachable);
    auto waiting = task(false);
    offline->addTask(waiting);
    drainMainLoop();
    EXPECT_EQ(waiting->starts, 0);
    platform.reachability->report(NetworkStatus::kReachableViaWiFi);
    drainMainLoop();
    EXPECT_EQ(waiting->starts, 1);
    offline->cancelAllTasks();
}

TEST_F(RPCQueueTest, LosingTheNetworkEndsTasksThatDoNotWaitAndHoldsTheOthers) {
    queue->maxConcurrentCount = 1;
    auto running = task(true);
    auto ending = task(true);
    auto patient = task(false);
    queue->addTask(running);
    queue->addTask(ending);
    queue->addTask(patient);
    drainMainLoop();
    ASSERT_EQ(running->starts, 1);
    const auto inFlight = running->currentRequest();

    platform.reachability->report(NetworkStatus::kNotReachable);
    drainMainLoop();
    EXPECT_EQ(log->failures, 2);
    EXPECT_EQ(log->codes, (std::vector<int64_t>{4, 4}));
    // The running one's transfer is stopped.
    EXPECT_TRUE(inFlight->isCancel());
    EXPECT_EQ(patient->starts, 0);
    EXPECT_TRUE(queue->containsTask(patient));

    // Added while down: a task that does not wait ends at once.
    auto late = task(true);
    queue->addTask(late);
    drainMainLoop();
    EXPECT_EQ(log->failures, 3);
    EXPECT_EQ(late->starts, 0);

    platform.reachability->report(NetworkStatus::kReachableViaWWAN);
    drainMainLoop();
    EXPECT_EQ(patient->starts, 1);
    answer("v1/test/api", kOk);
    EXPECT_EQ(log->successes, 1);
    // The late answer of the task ended before reaches nobody.
    EXPECT_EQ(log->failures, 3);
}

TEST_F(RPCQueueTest, UnknownStatusCountsAsReachable) {
    platform.reachability->report(NetworkStatus::kNotReachable);
    drainMainLoop();
    auto waiting = task(false);
    queue->addTask(waiting);
    drainMainLoop();
    EXPECT_EQ(waiting->starts, 0);
    platform.reachability->report(NetworkStatus::kUnknown);
    drainMainLoop();
    EXPECT_TRUE(queue->reachable);
    EXPECT_EQ(waiting->starts, 1);
}

TEST_F(RPCQueueTest, NetworkErrorsAreRetriedWhileTheRetryCountIsBelowFour) {
    struct Case {
        int32_t retryCount;
        int64_t code;
        bool endOnNetwork;
        wan::KVTaskRetryType expected;
    };
    const Case cases[] = {
        {3, 6, false, wan::KVTaskRetryTypeRetry}, {4, 6, false, wan::KVTaskRetryTypeNone},
        {0, 4, false, wan::KVTaskRetryTypeRetry}, {0, 4, true, wan::KVTaskRetryTypeNone},
        {0, 300, false, wan::KVTaskRetryTypeNone}, {0, 24, false, wan::KVTaskRetryTypeNone},
    };
    for (const auto& c : cases) {
        auto probe = task(c.endOnNetwork);
        probe->retryCount = c.retryCount;
        EXPECT_EQ(probe->retryType(wan::MakeError(static_cast<int32_t>(c.code))), c.expected)
            << "count " << c.retryCount << " code " << c.code;
    }

    // Through the queue: a timed-out request (-5, a network error) runs
    // five times in all, then fails.
    auto retried = task(false);
    queue->addTask(retried);
    drainMainLoop();
    for (int i = 0; i < 6 && log->failures == 0; ++i) {
        const auto all = platform.rpc->sent();
        all.back().request->OnFailure(-5, "request time out");
        drainMainLoop();
    }
    EXPECT_EQ(retried->starts, 5);
    EXPECT_EQ(log->codes, (std::vector<int64_t>{6}));
}

TEST_F(RPCQueueTest, ANetworkFailureMakesTheQueueAskAgainWhetherItIsReachable) {
    auto first = task(false);
    queue->addTask(first);
    drainMainLoop();
    platform.reachability->reachable = false;
    platform.rpc->last().request->OnFailure(-1, "could not connect");
    drainMainLoop();
    EXPECT_FALSE(queue->reachable);
    // The failed task is kept for a retry but waits for the network.
    EXPECT_EQ(first->starts, 1);
    EXPECT_TRUE(queue->containsTask(first));
}

TEST_F(RPCQueueTest, EverySendingOfATaskCarriesItsIdentifierAsFp) {
    auto retried = task(false);
    retried->setIdentifier("Quenrak_1.2.3.dizu0001");
    queue->addTask(retried);
    drainMainLoop();
    platform.rpc->last().request->OnFailure(-1, "could not connect");
    drainMainLoop();
    ASSERT_EQ(retried->starts, 2);
    const auto sends = sentTo("v1/test/api");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].param("fp"), "Quenrak_1.2.3.dizu0001");
    EXPECT_EQ(sends[1].param("fp"), "Quenrak_1.2.3.dizu0001");

    auto unnamed = task(false);
    queue->addTask(unnamed);
    drainMainLoop();
    EXPECT_EQ(platform.rpc->last().param("fp"), unnamed->taskID);
}

TEST_F(RPCQueueTest, ATaskWithoutAClientFailsWithMinus999) {
    auto orphan = task(true);
    orphan->client = nullptr;
    queue->addTask(orphan);
    drainMainLoop();
    EXPECT_EQ(log->codes, (std::vector<int64_t>{-999}));
    EXPECT_EQ(platform.rpc->count(), 0u);
}

TEST_F(RPCQueueTest, ATimeErrorSynchronisesTheClockOnceAndRunsTheTaskAgain) {
    auto first = task(true);
    auto second = task(true);
    queue->addTask(first);
    queue->addTask(second);
    drainMainLoop();
    first->setIdentifier("fp-first");

    answer("v1/test/api", kTimeError);
    ASSERT_EQ(sentTo(kProofReadPath).size(), 1u) << "one synchronisation while one is in flight";
    EXPECT_TRUE(queue->syncingTime);
    EXPECT_EQ(log->failures, 0);

    // Nothing signed with the old clock goes out meanwhile.
    auto third = task(true);
    queue->addTask(third);
    drainMainLoop();
    EXPECT_EQ(third->starts, 0);

    const int64_t serverMillis = clock.now() + 3'600'000;
    answer(kProofReadPath, proofReadAnswer(serverMillis));
    EXPECT_FALSE(queue->syncingTime);
    EXPECT_EQ(wan::RPCClientFactory::sharedInstance()->GetServerTimestamp(), serverMillis);
    const auto resent = sentTo("v1/test/api");
    ASSERT_EQ(resent.size(), 5u);
    for (size_t i = 2; i < resent.size(); ++i) {
        EXPECT_EQ(resent[i].param("timestamp"), std::to_string(serverMillis / 1000)) << i;
    }
    EXPECT_EQ(first->starts, 2);
    EXPECT_EQ(second->starts, 2);
    EXPECT_EQ(third->starts, 1);
    answer("v1/test/api", kOk);
    EXPECT_EQ(log->successes, 3);
}

TEST_F(RPCQueueTest, AtMostThreeSynchronisationsStartWithinThreeSeconds) {
    quenrak::test::ScopedCaptureLogger captured;
    ScopedMonotonicClock elapsed;
    auto stubborn = task(true);
    queue->addTask(stubborn);
    drainMainLoop();
    for (int round = 0; round < 4; ++round) {
        answer("v1/test/api", kTimeError);
        answer(kProofReadPath, proofReadAnswer(clock.now()));
    }
    EXPECT_EQ(sentTo(kProofReadPath).size(), 3u);
    EXPECT_EQ(stubborn->starts, 4);
    EXPECT_EQ(log->codes, (std::vector<int64_t>{24}));
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(captured->contains("timestamp error too frequently"));

    // The wall clock set forward (as a synchronisation sets it) opens no new
    // window: the window is measured on the monotonic clock.
    clock.advance(3'600'000);
    auto later = task(true);
    queue->addTask(later);
    drainMainLoop();
    answer("v1/test/api", kTimeError);
    EXPECT_EQ(sentTo(kProofReadPath).size(), 3u);

    // After three quiet seconds a new window begins.
    elapsed.advance(3001);
    auto latest = task(true);
    queue->addTask(latest);
    drainMainLoop();
    answer("v1/test/api", kTimeError);
    EXPECT_EQ(sentTo(kProofReadPath).size(), 4u);
}

TEST_F(RPCQueueTest, AFailedProofReadReleasesTheHeldTasks) {
    auto held = task(true);
    queue->addTask(held);
    drainMainLoop();
    answer("v1/test/api", kTimeError);
    sentTo(kProofReadPath).back().request->OnFailure(-1, "no connection");
    drainMainLoop();
    EXPECT_FALSE(queue->syncingTime);
    EXPECT_EQ(held->starts, 2);
    // Signed with the old clock.
    EXPECT_EQ(sentTo("v1/test/api").back().param("timestamp"), std::to_string(clock.now() / 1000));
}

TEST_F(RPCQueueTest, AProofReadAnswerWithoutATimeLeavesTheClocksAlone) {
    auto held = task(true);
    auto factory = wan::RPCClientFactory::sharedInstance();
    factory->setServerTimestamp(clock.now() + 5000);
    queue->addTask(held);
    drainMainLoop();
    answer("v1/test/api", kTimeError);
    answer(kProofReadPath, R"({"resultCode": 200, "data": {}})");
    EXPECT_FALSE(queue->syncingTime);
    EXPECT_EQ(factory->GetServerTimestamp(), clock.now() + 5000);
    EXPECT_EQ(held->starts, 2);
    EXPECT_EQ(sentTo("v1/test/api").back().param("timestamp"), std::to_string(clock.now() / 1000 + 5));
}

TEST_F(RPCQueueTest, ATaskRunningWhenASynchronisationStartsIsNotSentAgain) {
    auto running = task(true);
    auto failing = task(true);
    queue->addTask(running);
    queue->addTask(failing);
    drainMainLoop();
    // Only the second answers with a time error; a new task makes the queue
    // walk its list while the synchronisation is in flight.
    platform.rpc->sent()[1].request->OnSuccess(kTimeError);
    drainMainLoop();
    queue->addTask(task(true));
    drainMainLoop();
    platform.rpc->sent()[0].request->OnSuccess(kOk);
    drainMainLoop();
    EXPECT_EQ(log->successes, 1);
    EXPECT_EQ(running->starts, 1);
}

// Makes RPC queues that follow the test's reachability, plain ones for
// plain tasks.
class RPCQueueFactory : public wan::ITaskQueueFactory {
public:
    explicit RPCQueueFactory(std::shared_ptr<zorvel_gen::NetworkReachability> reachability)
        : reachability_(std::move(reachability)) {}
    std::shared_ptr<wan::AMTaskQueue> createTaskQueue(int queueType, const std::string& queueId) override {
        if (queueType % 2 == 0) return std::make_shared<wan::AMTaskQueue>(queueId, nullptr);
        auto queue = std::make_shared<wan::RPCTaskQueue>(queueId, reachability_);
        queue->Setup();
        return queue;
    }

private:
    std::shared_ptr<zorvel_gen::NetworkReachability> reachability_;
};

TEST_F(RPCQueueTest, AStopWhileTheNetworkIsDownEndsEveryQueueAndEveryTaskOnceWith213) {
    auto centre = std::make_shared<wan::AMTaskCenter>(nullptr);
    centre->setTaskQueueFactory(std::make_shared<RPCQueueFactory>(platform.reachability));
    // In flight in a queue of its own when the stop comes.
    auto inFlight = task(false);
    centre->addTask(inFlight, "stream_queue_id");
    drainMainLoop();
    const SentRequest inFlightSend = platform.rpc->last();
    // A running task and one waiting behind it.
    auto retried = task(false);
    auto ending = task(true);
    centre->addTask(retried, "mail_task_queue");
    centre->queueWithID("mail_task_queue", 1, false)->maxConcurrentCount = 1;
    centre->addTask(ending, "mail_task_queue");
    drainMainLoop();
    ASSERT_EQ(retried->starts, 1);

    // The network goes: a queue made now starts nothing, and the running
    // task's network failure makes its queue see it too. That queue ends
    // the waiting task that does not wait; the stop comes before that end
    // has been delivered.
    platform.reachability->reachable = false;
    auto patient = task(false);
    centre->addTask(patient, "calendar_task_queue");
    drainMainLoop();
    EXPECT_EQ(patient->starts, 0);
    platform.rpc->last().request->OnFailure(-1, "could not connect");
    int stops = 0;
    centre->stop([&] { ++stops; });
    drainMainLoop();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(log->codes, (std::vector<int64_t>{213, 213, 213}));

    // The task in flight keeps its request; its late answer ends it as
    // cancelled, once.
    inFlightSend.request->OnSuccess(kOk);
    drainMainLoop();
    EXPECT_EQ(log->successes, 0);
    EXPECT_EQ(log->codes, (std::vector<int64_t>{213, 213, 213, 213}));
    EXPECT_EQ(stops, 1);
}

// A network task that is no RPC task, finished by the test.
class PlainNetworkTask : public wan::AMBaseTask {
public:
    int queueType() override { return 1; }
    void process() override { ++starts; }
    int starts = 0;
};

TEST_F(RPCQueueTest, APlainNetworkTaskRunningWhenASynchronisationStartsIsNotRunAgain) {
    auto plain = std::make_shared<PlainNetworkTask>();
    int successes = 0;
    plain->successCallback = [&successes] { ++successes; };
    auto failing = task(true);
    queue->addTask(plain);
    queue->addTask(failing);
    drainMainLoop();
    answer("v1/test/api", kTimeError);
    ASSERT_TRUE(queue->syncingTime);
    queue->addTask(task(true));
    drainMainLoop();
    plain->complete(nullptr);
    drainMainLoop();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(plain->starts, 1);
}

TEST_F(RPCQueueTest, AClockCorrectionReleasesEveryTaskItHeldWhateverItsClass) {
    auto first = task(true);
    queue->addTask(first);
    drainMainLoop();
    answer("v1/test/api", kTimeError);
    ASSERT_TRUE(queue->syncingTime);

    // Queued while the clock is being corrected: each is held.
    int successes = 0;
    auto plain = std::make_shared<PlainNetworkTask>();
    auto rpc = task(true);
    auto pausedByOwner = std::make_shared<PlainNetworkTask>();
    for (const auto& t : {plain, pausedByOwner}) t->successCallback = [&successes] { ++successes; };
    queue->addTask(plain);
    queue->addTask(rpc);
    queue->addTask(pausedByOwner);
    drainMainLoop();
    // The owner's own pause of a held task is the owner's to lift.
    queue->pauseTask(pausedByOwner->taskID);
    drainMainLoop();
    EXPECT_EQ(plain->starts, 0);
    EXPECT_EQ(rpc->starts, 0);

    answer(kProofReadPath, proofReadAnswer(clock.now()));
    EXPECT_EQ(plain->starts, 1);
    EXPECT_FALSE(plain->isPaused());
    EXPECT_EQ(rpc->starts, 1);
    EXPECT_EQ(pausedByOwner->starts, 0);
    EXPECT_TRUE(pausedByOwner->isPaused());
    queue->resumeTask(pausedByOwner->taskID);
    drainMainLoop();
    EXPECT_EQ(pausedByOwner->starts, 1);

    plain->complete(nullptr);
    pausedByOwner->complete(nullptr);
    drainMainLoop();
    EXPECT_EQ(successes, 2);
    EXPECT_FALSE(queue->containsTask(plain));
    EXPECT_FALSE(queue->containsTask(pausedByOwner));
}

TEST_F(RPCQueueTest, AnOwnersPauseLastsUntilResumeWithoutSpinning) {
    queue->maxConcurrentCount = 1;
    auto first = task(true);
    auto paused = task(true);
    queue->addTask(first);
    queue->addTask(paused);
    drainMainLoop();
    queue->pauseTask(paused->taskID);
    drainMainLoop();
    answer("v1/test/api", kOk);
    // A pass that keeps meeting the paused task must come to rest.
    EXPECT_LT(zorvel::platform::MainLoop::instance()->runUntilIdle(), 100u);
    EXPECT_EQ(paused->starts, 0);
    queue->resumeTask(paused->taskID);
    drainMainLoop();
    EXPECT_EQ(paused->starts, 1);
}

}  // namespace
