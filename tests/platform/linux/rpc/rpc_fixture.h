// A started local test service and a platform RPC client, for the client's
// integration tests. Echo routes of every method answer under "api" at
// "v1/test/echo" without signature checks, so that tests see exactly what
// the client sent.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/linux_rpc_client.h"
#include "tests/platform/linux/rpc/recording_request.h"
#include "tests/service/test_service.h"

namespace quenrak::test {

inline constexpr const char* kEchoPath = "v1/test/echo";

class RpcClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* method : {"GET", "POST", "DELETE", "PUT", "HEAD"}) {
            service.router().add(testservice::Route{
                .name = std::string("echo ") + method,
                .service = "api",
                .method = method,
                .pattern = kEchoPath,
                .policy = {.signature = testservice::SignaturePolicy::NotChecked,
                           .checkTimestamp = false,
                           .tokenRequired = false,
                           .tokenPlace = std::nullopt},
                .handler = [](const testservice::RouteRequest&, testservice::ServiceState&) {
                    return testservice::Reply::success({{"echo", true}});
                },
            });
        }
        const auto started = service.start();
        ASSERT_TRUE(started.ok) << started.message;
        client = std::make_unique<zorvel::platform::LinuxRpcClient>();
        client->setCocurrentOperationCount(5);
    }

    void TearDown() override {
        client.reset();
        // Outcomes the client posted while going away.
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        service.stop();
    }

    std::string api() const { return service.baseUrl("api"); }

    std::shared_ptr<RecordingRequest> send(RequestShape shape, const std::string& baseUrl = "",
                                           std::shared_ptr<zorvel_gen::DataCallback> data = nullptr) {
        auto request = RecordingRequest::make(std::move(shape));
        client->send(request, baseUrl.empty() ? api() : baseUrl, data);
        return request;
    }

    // Sends and waits for the outcome.
    Outcome call(RequestShape shape, const std::string& baseUrl = "",
                 std::shared_ptr<zorvel_gen::DataCallback> data = nullptr) {
        auto request = send(std::move(shape), baseUrl, std::move(data));
        EXPECT_TRUE(runUntilDone(request));
        return request->outcome();
    }

    // The last request the service recorded for the path below "api".
    testservice::RecordedRequest lastTo(const std::string& path, const std::string& serviceKey = "api") {
        auto recorded = service.requestsTo(serviceKey, path);
        EXPECT_FALSE(recorded.empty()) << path;
        return recorded.empty() ? testservice::RecordedRequest{} : recorded.back();
    }

    testservice::TestService service;
    std::unique_ptr<zorvel::platform::LinuxRpcClient> client;
};

}  // namespace quenrak::test
