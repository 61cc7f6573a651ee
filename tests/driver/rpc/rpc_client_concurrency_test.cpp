// The parts of the client other threads may touch: the factory's maps, a
// client's token and identity while it sends, and cancels racing with the
// hand-over of a request.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "driver/rpc/rpc_client_factory.h"
#include "tests/driver/rpc/rpc_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using quenrak::test::FieldsRequest;
using quenrak::test::ScopedEnvironment;
using quenrak::test::ScopedPlatform;

TEST(RPCClientConcurrency, OneClientPerAccountWhateverThreadAsksFirst) {
    ScopedEnvironment environment(wan::RPCStringMap{{"api", "https://h.test/api"}});
    wan::RPCClientFactory factory;
    constexpr int kThreads = 8;
    constexpr int kAccounts = 16;
    std::vector<std::vector<std::shared_ptr<wan::IRPCClient>>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int a = 0; a < kAccounts; ++a) seen[t].push_back(factory.get_client("user" + std::to_string(a)));
            factory.setServerTimestamp(1'700'000'000'000 + t);
            factory.SetAuthInfo("id", "secret" + std::to_string(t));
        });
    }
    for (auto& thread : threads) thread.join();
    for (int a = 0; a < kAccounts; ++a) {
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][a], seen[0][a]) << a;
    }
}

// Hands every request a cancel handle, as a platform client does.
class HandleCancel : public zorvel_gen::RpcCancelable {
public:
    void Cancel() override { ++cancels; }
    std::atomic<int> cancels{0};
};

TEST(RPCClientConcurrency, SendsWhileOtherThreadsChangeTokenIdentityAndCancel) {
    ScopedPlatform platform;
    ScopedEnvironment environment(wan::RPCStringMap{{"api", "https://h.test/api"}});
    quenrak::test::serviceDefinition("api");
    auto client = std::make_shared<wan::RPCHttpClient>(wan::RPCConfig::EnvironmentConfig());
    std::vector<std::shared_ptr<HandleCancel>> handles;
    std::mutex handlesMutex;
    platform.rpc->onSend = [&](quenrak::test::SentRequest& sent) {
        auto handle = std::make_shared<HandleCancel>();
        sent.request->setCancelable(handle);
        std::lock_guard<std::mutex> lock(handlesMutex);
        handles.push_back(handle);
    };

    constexpr int kRequests = 300;
    std::vector<std::shared_ptr<FieldsRequest>> requests;
    for (int i = 0; i < kRequests; ++i) requests.push_back(std::make_shared<FieldsRequest>("test_api"));

    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; !done; ++i) {
            client->setToken("token-" + std::to_string(i));
            client->setLanguage(i % 2 ? "en" : "zh_CN");
            wan::RPCConfig::EnvironmentConfig()->setAuthInfo("quenrak-test-client", "secret-" + std::to_string(i));
            client->setServerTime(1'700'000'000'000 + i);
        }
    });
    std::thread canceller([&] {
        for (const auto& request : requests) request->cancel();
    });
    for (const auto& request : requests) client->send(request, nullptr);
    canceller.join();
    done = true;
    changer.join();

    // Every cancel reached its transfer exactly once, whether it came
    // before or after the hand-over.
    ASSERT_EQ(handles.size(), static_cast<size_t>(kRequests));
    for (const auto& handle : handles) EXPECT_EQ(handle->cancels.load(), 1);
    for (const auto& sent : platform.rpc->sent()) EXPECT_TRUE(sent.param("sign"));
}

}  // namespace
