// RPC tasks on an RPC task queue against the local test service: the clock
// correction after a rejected timestamp, waiting for the network, and
// retries of network errors.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "driver/rpc/rpc_base_task.h"
#include "driver/rpc/rpc_task_queue.h"
#include "tests/driver/rpc/rpc_integration_fixture.h"

namespace {

using quenrak::test::FieldsRequest;
using quenrak::test::kClockedPath;
using quenrak::test::kEchoPath;
using quenrak::test::runMainUntil;
using zorvel_gen::NetworkStatus;
namespace faults = quenrak::testservice::faults;

constexpr const char* kProofRead = "v1/system/timeproofread";

struct RpcQueueOwnerLog {
    int successes = 0;
    int failures = 0;
    std::vector<int64_t> codes;
    int total() const { return successes + failures; }
};

class RequestTask : public wan::RPCBaseTask {
public:
    RequestTask(std::string requestName, bool endOnNetwork, std::shared_ptr<RpcQueueOwnerLog> log,
                std::string output = "")
        : RPCBaseTask(quenrak::test::kAccount), requestName_(std::move(requestName)), output_(std::move(output)) {
        endOnNetworkError = endOnNetwork;
        successCallback = [log] { ++log->successes; };
        failureCallback = [log](const wan::ErrorPtr& error) {
            ++log->failures;
            log->codes.push_back(error ? error->error_code() : 0);
        };
    }
    const char* className() override { return "RequestTask"; }
    void process() override {
        auto request = std::make_shared<FieldsRequest>(requestName_);
        request->output = output_;
        request->onSuccess = [this](const std::shared_ptr<wan::ApiBaseResponse>&) { complete(nullptr); };
        request->onFailure = [this](const std::shared_ptr<wan::ApiBaseResponse>& response) {
            complete(std::make_shared<wan::Error>(response->resultCode, response->resultMsg, true));
        };
        sendRequest(request);
    }

private:
    std::string requestName_;
    std::string output_;
};

// A file download under the same timestamp check as the clocked route.
constexpr const char* kClockedFilePath = "v1/clocked/file";
constexpr const char* kClockedFileBytes = "the file's own bytes";

const wan::ApiDefinition& clockedFileDefinition() {
    static const auto* definition = new wan::ApiDefinition("clocked_file", kClockedFilePath, "GET", "api", {}, {},
                                                           "data", "", true, false, "");
    return *definition;
}

class QueueIntegration : public quenrak::test::ServiceClientTest {
protected:
    QueueIntegration() {
        queue->Setup();
        clockedFileDefinition();
        service.router().add(quenrak::testservice::Route{
            .name = "clocked_file",
            .service = "api",
            .method = "GET",
            .pattern = kClockedFilePath,
            .policy = {.signature = quenrak::testservice::SignaturePolicy::Required,
                       .checkTimestamp = true,
                       .tokenRequired = true,
                       .tokenPlace = std::nullopt},
            .handler = [](const quenrak::testservice::RouteRequest&, quenrak::testservice::ServiceState&) {
                return quenrak::testservice::Reply::text(200, kClockedFileBytes, "application/octet-stream");
            },
        });
    }
    ~QueueIntegration() override { queue->cancelAllTasks(); }

    std::shared_ptr<RequestTask> task(const std::string& name, bool endOnNetwork = true) {
        return std::make_shared<RequestTask>(name, endOnNetwork, log);
    }

    std::shared_ptr<wan::RPCTaskQueue> queue = std::make_shared<wan::RPCTaskQueue>("rpc_integration", reachability);
    std::shared_ptr<RpcQueueOwnerLog> log = std::make_shared<RpcQueueOwnerLog>();
};

TEST_F(QueueIntegration, ARejectedTimestampIsCorrectedByTheServiceClockAndTheTaskRetried) {
    service.setClockOffset(std::chrono::hours(1));
    auto clocked = task("clocked_api");
    clocked->setIdentifier("Quenrak_1.2.3.dizu-clock");
    queue->addTask(clocked);
    ASSERT_TRUE(runMainUntil([&] { return log->total() > 0; }));
    EXPECT_EQ(log->successes, 1) << (log->codes.empty() ? 0 : log->codes[0]);

    const auto attempts = service.requestsTo("api", kClockedPath);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].replyBody.find("timestamp_is_error") != std::string::npos, true);
    ASSERT_TRUE(attempts[1].signature.skewSeconds);
    EXPECT_LE(std::llabs(*attempts[1].signature.skewSeconds), 2);
    EXPECT_EQ(attempts[0].param("fp"), "Quenrak_1.2.3.dizu-clock");
    EXPECT_EQ(attempts[1].param("fp"), "Quenrak_1.2.3.dizu-clock");
    EXPECT_EQ(service.requestsTo("auth", kProofRead).size(), 1u);
}

// The service answers a download it refuses with its JSON envelope in place
// of the file; a rejected timestamp there is corrected like anywhere else.
TEST_F(QueueIntegration, ADownloadWithARejectedTimestampIsCorrectedAndRetriedIntoItsFile) {
    quenrak::test::TempDir files;
    const std::string output = files.file("download.bin");
    service.setClockOffset(std::chrono::hours(1));
    queue->addTask(std::make_shared<RequestTask>("clocked_file", true, log, output));
    ASSERT_TRUE(runMainUntil([&] { return log->total() > 0; }));
    EXPECT_EQ(log->successes, 1) << (log->codes.empty() ? 0 : log->codes[0]);

    const auto attempts = service.requestsTo("api", kClockedFilePath);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_NE(attempts[0].replyBody.find("timestamp_is_error"), std::string::npos);
    EXPECT_EQ(service.requestsTo("auth", kProofRead).size(), 1u);
    std::ifstream file(output, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, kClockedFileBytes);
}

TEST_F(QueueIntegration, FourTimeErrorsWithinThreeSecondsGiveThreeSynchronisationsAndAFailure) {
    service.script("api", kClockedPath, faults::sticky(faults::signCheckFail(true)));
    queue->addTask(task("clocked_api"));
    ASSERT_TRUE(runMainUntil([&] { return log->total() > 0; }));
    EXPECT_EQ(log->codes, (std::vector<int64_t>{24}));
    EXPECT_EQ(service.requestsTo("api", kClockedPath).size(), 4u);
    EXPECT_EQ(service.requestsTo("auth", kProofRead).size(), 3u);
}

TEST_F(QueueIntegration, TasksWaitWhileTheNetworkIsDownAndGoOnWhenItReturns) {
    reachability->report(NetworkStatus::kNotReachable);
    runMainUntil([&] { return !queue->reachable; });
    auto patient = task("echo_api", false);
    auto impatient = task("echo_api", true);
    queue->addTask(patient);
    queue->addTask(impatient);
    ASSERT_TRUE(runMainUntil([&] { return log->failures == 1; }));
    EXPECT_EQ(log->codes, (std::vector<int64_t>{4}));
    quenrak::test::drainMainLoop();
    EXPECT_EQ(service.requestCount(), 0u);

    reachability->report(NetworkStatus::kReachableViaWiFi);
    ASSERT_TRUE(runMainUntil([&] { return log->successes == 1; }));
    EXPECT_EQ(service.requestsTo("api", kEchoPath).size(), 1u);
}

TEST_F(QueueIntegration, NetworkErrorsAreRetriedWhileTheRetryCountIsBelowFour) {
    service.script("api", kEchoPath, faults::sticky(faults::drop()));
    queue->addTask(task("echo_api", false));
    ASSERT_TRUE(runMainUntil([&] { return log->total() > 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(log->codes, (std::vector<int64_t>{4}));
    EXPECT_EQ(service.requestsTo("api", kEchoPath).size(), 5u);

    // A task that ends on network errors is not retried.
    service.clearRequests();
    queue->addTask(task("echo_api", true));
    ASSERT_TRUE(runMainUntil([&] { return log->total() > 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(service.requestsTo("api", kEchoPath).size(), 1u);
}

}  // namespace
