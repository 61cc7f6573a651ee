// The push connection against the local test service's push stream: what it
// subscribes with, that every line reaches the receiver, and how each way a
// stream ends leads (or does not lead) to a reconnect, with the main loop's
// clock moved by hand.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/platform/platform_imp_holder.h"
#include "platform/linux/main_loop.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/mail_common/push/push_service_v1.h"
#include "src/mail_common/push/subscribe_folder.h"
#include "tests/service/push_script.h"
#include "tests/service/push_state.h"
#include "tests/src/mail_common/push/push_test_support.h"
#include "tests/support/capture_logger.h"

namespace pushtest {
namespace {

namespace ts = quenrak::testservice;
using namespace std::chrono_literals;
using zorvel_gen::NetworkStatus;

// Runs one wan::PushServiceV1 through the ways a subscription can end, by scripting the service's
// stream or by swapping the push client. After a failure the connection does not subscribe again
// itself: it calls OnDisconnect on its receiver, either one second later by timer or once the
// network returns, and the receiver decides what follows. RecordingProcessor only counts these
// calls, so the tests call Connect themselves for each new round. Codes 1 to 4 lead to the timer
// while there is a network; codes 5 and 6, and a broken stream without network, lead to waiting.
constexpr const char* kPushConnectionEmail = "ana@example.com";
constexpr const char* kSubscribe = "subscribe/v1";

// A disconnect count of 1 therefore means one request to reconnect, not a reconnection that has
// taken place.
class RecordingProcessor : public wan::IPushServiceProcessor {
public:
    void OnReceiveNotification(const json11::Json& notification) override { notifications.push_back(notification); }
    void OnDisconnect() override { disconnects++; }

    std::vector<json11::Json> notifications;
    int disconnects = 0;
};

class PushConnection : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<PushWorld>();
        world->signIn(kPushConnectionEmail);
        zorvel::platform::MainLoop::instance()->setTimeSource(clock);
        connection = std::make_shared<wan::PushServiceV1>(kPushConnectionEmail);
        // The connection does not own its receiver. The fixture's shared pointer keeps it alive,
        // and one test relies on dropping it.
        connection->SetProcessor(processor);
        // Set before any Connect, because the subscription request carries this list, in this
        // order and with numeric types.
        connection->SetSubscribeFolders({std::make_shared<wan::SubscribeFolder>("11", 1),
                                         std::make_shared<wan::SubscribeFolder>("0", 9)});
    }
    // The connection is closed and the main loop drained before the world goes, since the open
    // stream runs against the service inside that world.
    void TearDown() override {
        connection->Disconnect();
        drainMain();
        connection.reset();
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
        world.reset();
    }

    ts::TestService& service() { return world->world.service; }
    size_t subscriptions() { return service().requestsTo("push", kSubscribe).size(); }
    // Sets how the service answers a subscription. It has to be called before Connect, and again
    // for each round of a loop.
    void scriptStream(const ts::push::StreamScript& stream) {
        service().script("push", kSubscribe, ts::faults::answer(stream.reply()));
    }
    // Waits until the subscription has ended (its failure line is logged,
    // or, for a cancel, the request is answered).
    bool waitForEnd(int32_t code) {
        const std::string line = "<Push> push connection failed with result code " + std::to_string(code);
        return runMainUntil([&] { return log->contains(line); }, 10s);
    }
    void runFor(std::chrono::milliseconds span) { zorvel::platform::MainLoop::instance()->runFor(span); }

    quenrak::test::ScopedCaptureLogger log;
    std::unique_ptr<PushWorld> world;
    std::shared_ptr<zorvel::platform::ManualClock> clock = std::make_shared<zorvel::platform::ManualClock>();
    std::shared_ptr<RecordingProcessor> processor = std::make_shared<RecordingProcessor>();
    std::shared_ptr<wan::PushServiceV1> connection;
};

TEST_F(PushConnection, SubscribesForIncrementsOfItsFoldersAndHandsOnEveryLineInOrder) {
    connection->Connect();
    // Waiting for the open stream ensures that the request has reached the service before its
    // parameters are read.
    ASSERT_TRUE(runMainUntil([&] { return ts::push::openStreams(service().state(), kPushConnectionEmail) == 1; }));
    const auto sent = service().requestsTo("push", kSubscribe);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].param("type").value_or(""), "increment");
    EXPECT_EQ(sent[0].param("accessToken").value_or(""), "token-" + std::string(kPushConnectionEmail));
    std::string error;
    const auto folders = json11::Json::parse(sent[0].param("syncFolders").value_or(""), error);
    // Comparing the dumped text works because json11 keeps object keys sorted and the array keeps
    // the order given to SetSubscribeFolders.
    EXPECT_EQ(folders.dump(), R"([{"folderId": "11", "folderType": 1}, {"folderId": "0", "folderType": 9}])");

    ts::push::queueLine(service().state(), kPushConnectionEmail, ts::push::notification(100, kPushConnectionEmail).dump());
    ts::push::queueLine(service().state(), kPushConnectionEmail, ts::push::folderChange(kPushConnectionEmail, "11", 1).dump());
    ASSERT_TRUE(runMainUntil([&] { return processor->notifications.size() == 2; }));
    EXPECT_EQ(processor->notifications[0]["type"].string_value(), "100");
    EXPECT_EQ(processor->notifications[1]["data"]["folders"][0]["folderId"].string_value(), "11");
    // Both lines arrived on a stream that is still open, so there was no end to report and nothing
    // to wait for.
    EXPECT_EQ(processor->disconnects, 0);
    EXPECT_FALSE(connection->waitingForNetwork());
}

TEST_F(PushConnection, AStreamThatBreaksOrIsEndedByTheServiceReconnectsAfterOneSecond) {
    // Both scripts accept the subscription first, with result 0. Closing the stream without a word
    // then gives code 2, while an explicit end frame from the service gives code 4.
    const std::pair<const char*, ts::push::StreamScript> cases[] = {
        {"2", ts::push::StreamScript().send(ts::push::resultFrame(0)).close()},
        {"4", ts::push::StreamScript().send(ts::push::resultFrame(0)).send(ts::push::frame(ts::push::kServerEnd, 0))},
    };
    for (const auto& [code, stream] : cases) {
        SCOPED_TRACE(code);
        processor->disconnects = 0;
        log->clear();
        scriptStream(stream);
        connection->Connect();
        ASSERT_TRUE(waitForEnd(std::stoi(code)));
        // The status in this line is 1 with a network and 0 without. It is a different scale from
        // the "status changed" line, where 1 stands for not reachable.
        EXPECT_TRUE(log->contains(std::string("result code ") + code + " ,network status 1"));
        // The clock may only be moved once the timer exists. Moved earlier, the 999 ms would not
        // count towards the retry and the check at exactly one second would fail.
        ASSERT_TRUE(runMainUntil([&] { return connection->retryTimerId() > 0; }));
        runFor(999ms);
        EXPECT_EQ(processor->disconnects, 0);
        runFor(1ms);
        EXPECT_EQ(processor->disconnects, 1);
        EXPECT_TRUE(log->contains("<Push> PushService re-connect by timer"));
        // The timer fires once. As the receiver does not reconnect, five more seconds must leave
        // the count at 1.
        runFor(5s);
        EXPECT_EQ(processor->disconnects, 1);
    }
}

// Ends every subscription at once with one code, as the push transport
// does when it cannot set a stream up: on "main", like the real client.
class EndingPushClient final : public zorvel_gen::RpcClient {
public:
    explicit EndingPushClient(int32_t code) : code_(code) {}
    void setCocurrentOperationCount(int32_t) override {}
    bool vembMode() override { return false; }
    void setCookie(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    // Only posts the failure, so Connect returns before OnFailure runs. The task captures the
    // request and a copy of the code but not the client, which may have been replaced by the time
    // the task runs.
    void send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string&,
              const std::shared_ptr<zorvel_gen::DataCallback>&) override {
        const int32_t code = code_;
        zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->DispatchAsync(
            [request, code] { request->OnFailure(code, "the stream could not be set up"); });
    }

private:
    const int32_t code_;
};

TEST_F(PushConnection, EveryTransportFailureReconnectsAfterOneSecond) {
    // 1 and 3 are transport failures as much as 2 and 4 are; they must not
    // leave the connection waiting for a network change that may never come.
    for (const int32_t code : {1, 3}) {
        SCOPED_TRACE(code);
        processor->disconnects = 0;
        log->clear();
        // The connection was made in SetUp with the real client in place, so this works because
        // the client is looked up when connecting.
        wan::PlatformImpHolder::sharedInstance()->push_client = std::make_shared<EndingPushClient>(code);
        connection->Connect();
        ASSERT_TRUE(waitForEnd(code));
        ASSERT_TRUE(runMainUntil([&] { return connection->retryTimerId() > 0; }));
        EXPECT_FALSE(connection->waitingForNetwork());
        runFor(999ms);
        EXPECT_EQ(processor->disconnects, 0);
        runFor(1ms);
        EXPECT_EQ(processor->disconnects, 1);
    }
    // The holder is shared by the whole process, so the real client has to be put back.
    wan::PlatformImpHolder::sharedInstance()->push_client = world->pushClient;
}

TEST_F(PushConnection, ARefusedSubscriptionWaitsForTheNetworkToComeBack) {
    // The refusal byte decides the code: 1 is reported as code 5 and 2 as code 6. Both must behave
    // alike.
    for (const uint8_t refusal : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(static_cast<int>(refusal));
        processor->disconnects = 0;
        log->clear();
        scriptStream(ts::push::StreamScript().send(ts::push::resultFrame(refusal)).close());
        connection->Connect();
        ASSERT_TRUE(waitForEnd(refusal == 1 ? 5 : 6));
        ASSERT_TRUE(runMainUntil([&] { return connection->waitingForNetwork(); }));
        // Ten times the retry delay, so a timer started by mistake would have fired. An id of -1
        // means that none is set.
        runFor(10s);
        EXPECT_EQ(connection->retryTimerId(), -1);
        EXPECT_EQ(processor->disconnects, 0);

        // Losing the network is a change too, but not a recovery: it is logged and the connection
        // keeps waiting.
        world->network->setStatus(NetworkStatus::kNotReachable);
        drainMain();
        EXPECT_TRUE(log->contains("<Push> network status changed, status = 1"));
        EXPECT_FALSE(log->contains("<Push> network restore, ready to reconnect~~~"));
        EXPECT_EQ(processor->disconnects, 0);

        world->network->setStatus(NetworkStatus::kReachableViaWiFi);
        drainMain();
        EXPECT_TRUE(log->contains("<Push> network status changed, status = 3"));
        EXPECT_TRUE(log->contains("<Push> network restore, ready to reconnect~~~"));
        EXPECT_EQ(processor->disconnects, 1);
        EXPECT_FALSE(connection->waitingForNetwork());
        // Not waiting any more: a further change is only logged.
        world->network->setStatus(NetworkStatus::kReachableViaWWAN);
        drainMain();
        EXPECT_EQ(processor->disconnects, 1);
    }
}

TEST_F(PushConnection, ABrokenStreamWithoutNetworkWaitsInsteadOfRetrying) {
    // The change is delivered before Connect, so that it can't be taken for one that happens
    // during the wait.
    world->network->setStatus(NetworkStatus::kNotReachable);
    drainMain();
    // The same ending that gives a one-second retry when there is a network. Here the code is
    // again 4, and the network state alone turns the retry into a wait.
    scriptStream(ts::push::StreamScript().send(ts::push::resultFrame(0)).send(ts::push::frame(ts::push::kServerEnd, 0)));
    connection->Connect();
    ASSERT_TRUE(waitForEnd(4));
    EXPECT_TRUE(log->contains("result code 4 ,network status 0"));
    ASSERT_TRUE(runMainUntil([&] { return connection->waitingForNetwork(); }));
    runFor(10s);
    EXPECT_EQ(processor->disconnects, 0);
    // A mobile network ends the wait just as Wi-Fi does.
    world->network->setStatus(NetworkStatus::kReachableViaWWAN);
    drainMain();
    EXPECT_EQ(processor->disconnects, 1);
}

TEST_F(PushConnection, ACancelledSubscriptionIsNoFailure) {
    connection->Connect();
    ASSERT_TRUE(runMainUntil([&] { return ts::push::openStreams(service().state(), kPushConnectionEmail) == 1; }));
    connection->Disconnect();
    ASSERT_TRUE(runMainUntil([&] { return ts::push::openStreams(service().state(), kPushConnectionEmail) == 0; }));
    // The checks below are for things that must not happen, so they need time in which they could:
    // first the request finishes, then the main loop runs for 200 ms, then the clock passes the
    // retry delay.
    ASSERT_TRUE(service().waitForInFlight("push", kSubscribe, 0, 5s));
    runMainUntil([] { return false; }, 200ms);
    runFor(10s);
    EXPECT_FALSE(log->contains("<Push> push connection failed"));
    EXPECT_EQ(connection->retryTimerId(), -1);
    EXPECT_FALSE(connection->waitingForNetwork());
    EXPECT_EQ(processor->disconnects, 0);
}

TEST_F(PushConnection, ASecondRetryReplacesTheFirstTimer) {
    connection->SetupRetryTimer(1);
    const int32_t first = connection->retryTimerId();
    connection->SetupRetryTimer(1);
    EXPECT_GT(connection->retryTimerId(), first);
    // Long enough for both timers. Had the first one survived its replacement, the count would be
    // 2.
    runFor(3s);
    EXPECT_EQ(processor->disconnects, 1);
}

TEST_F(PushConnection, TheFirstReceiverStaysWhileItLives) {
    auto other = std::make_shared<RecordingProcessor>();
    // Has no effect while the first receiver is alive, so the disconnect below still goes to that
    // one.
    connection->SetProcessor(other);
    connection->SetupRetryTimer(1);
    runFor(2s);
    EXPECT_EQ(processor->disconnects, 1);
    EXPECT_EQ(other->disconnects, 0);

    // Drops the last strong reference to the first receiver. The connection holds it weakly, so
    // the place is free and the next SetProcessor takes hold.
    processor.reset();
    connection->SetProcessor(other);
    connection->SetupRetryTimer(1);
    runFor(2s);
    EXPECT_EQ(other->disconnects, 1);
}

}  // namespace
}  // namespace pushtest
