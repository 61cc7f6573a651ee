// The client against the local test service over real HTTP: the libcurl
// platform client and the OpenSSL security utility injected, the current
// environment pointed at the service, and an echo route on every service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/platform/file_range_imp.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_http_client.h"
#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "tests/driver/rpc/rpc_test_support.h"
#include "tests/service/test_service.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {

inline constexpr const char* kAccount = "a@quenrak.test";
inline constexpr const char* kAccountToken = "tok-a-1";
inline constexpr const char* kEchoPath = "v1/echo";
// Signed, with the timestamp held to the service's window.
inline constexpr const char* kClockedPath = "v1/clocked";

// The keys the local test service serves, each under its own prefix.
inline std::vector<std::string> servedKeys() {
    std::vector<std::string> keys;
    for (const auto& [key, prefix] : quenrak::testservice::servicePrefixes()) keys.push_back(key);
    return keys;
}

// One definition per served service key for the echo route, and one for the
// clock-checked route.
inline const wan::ApiDefinition& echoDefinition(const std::string& service) {
    static std::mutex mutex;
    static std::map<std::string, const wan::ApiDefinition*> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = made[service];
    if (!slot) {
        slot = new wan::ApiDefinition("echo_" + service, kEchoPath, "POST", service, {}, {"plain"}, "data", "", false,
                                      false, "");
    }
    return *slot;
}

inline const wan::ApiDefinition& clockedDefinition() {
    static const auto* definition =
        new wan::ApiDefinition("clocked_api", kClockedPath, "GET", "api", {}, {}, "data", "", false, false, "");
    return *definition;
}

class ServiceClientTest : public ::testing::Test {
protected:
    ServiceClientTest() {
        for (const auto& key : servedKeys()) {
            echoDefinition(key);
            service.router().add(testservice::Route{
                .name = "echo_" + key,
                .service = key,
                .method = "POST",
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
        clockedDefinition();
        service.router().add(testservice::Route{
            .name = "clocked",
            .service = "api",
            .method = "GET",
            .pattern = kClockedPath,
            .policy = {.signature = testservice::SignaturePolicy::Required,
                       .checkTimestamp = true,
                       .tokenRequired = true,
                       .tokenPlace = std::nullopt},
            .handler = [](const testservice::RouteRequest&, testservice::ServiceState&) {
                return testservice::Reply::success({});
            },
        });
        const auto started = service.start();
        EXPECT_TRUE(started.ok) << started.message;
        service.addAccount(kAccount, kAccountToken);

        auto holder = wan::PlatformImpHolder::sharedInstance();
        saved_ = *holder;
        rpc->setCocurrentOperationCount(5);
        holder->rpc_client = rpc;
        holder->push_client = nullptr;
        holder->security_util = std::make_shared<zorvel::platform::LinuxSecurityUtil>();
        holder->app_monitor = std::make_shared<wan::DummyAppMonitor>();
        holder->network_reachability = reachability;

        wan::RPCStringMap urls;
        for (const auto& [key, url] : service.baseUrls()) urls[key] = url;
        environment = std::make_unique<ScopedEnvironment>(urls);
        wan::RPCConfig::EnvironmentConfig()->setIdentity(
            {service.clientId(), service.clientSecret(), "Quenrak", "app-key", "1.2.3"});
        wan::RPCClientFactory::sharedInstance()->ClearConfig(dir.path());
        client = std::dynamic_pointer_cast<wan::RPCHttpClient>(wan::RPCClientFactory::sharedInstance()->get_client(kAccount));
        client->setToken(kAccountToken);
        client->setLanguage("en");
    }

    ~ServiceClientTest() override {
        // Answers still in flight arrive before the platform goes.
        runMainUntil([this] { return service.trafficStats().requestsInFlight == 0; }, std::chrono::seconds(5));
        drainMainLoop();
        wan::RPCClientFactory::sharedInstance()->ClearConfig(dir.path());
        *wan::PlatformImpHolder::sharedInstance() = saved_;
        service.stop();
    }

    // Sends and waits for the outcome on "main".
    std::shared_ptr<Outcome> sendAndWait(const std::shared_ptr<FieldsRequest>& request,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        auto outcome = std::make_shared<Outcome>();
        request->reportTo(outcome);
        client->send(request, nullptr);
        EXPECT_TRUE(runMainUntil([&] { return outcome->total() > 0; }, timeout)) << request->name();
        return outcome;
    }

    testservice::TestService service;
    std::shared_ptr<zorvel::platform::LinuxRpcClient> rpc = std::make_shared<zorvel::platform::LinuxRpcClient>();
    std::shared_ptr<HandReachability> reachability = std::make_shared<HandReachability>();
    std::unique_ptr<ScopedEnvironment> environment;
    TempDir dir;
    std::shared_ptr<wan::RPCHttpClient> client;

private:
    wan::PlatformImpHolder saved_;
};

}  // namespace quenrak::test
