// Logging out while the network is gone: the service cannot be told, every
// queue of the task centre is stopped all the same (also those that start
// nothing while the network is down), and the account leaves this device.
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "driver/task/am_task_center.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/manual_network_reachability.h"
#include "tests/src/skeleton/account/account_world.h"

namespace quenrak::test {
namespace {

constexpr const char* kOfflineLogoutAda = "ada@quenrak.test";

class OfflineLogout : public ::testing::Test {
protected:
    OfflineLogout() {
        // Injected before the SDK starts, so that every network queue the
        // centre makes follows it.
        zorvel_gen::NetworkTools::injectNetworkMsg(reachability);
        world = std::make_unique<AccountWorld>();
        world->seed(kOfflineLogoutAda);
        world->Start();
    }
    ~OfflineLogout() override {
        world.reset();
        zorvel_gen::NetworkTools::injectNetworkMsg(nullptr);
    }

    std::shared_ptr<zorvel::platform::ManualNetworkReachability> reachability =
        zorvel::platform::ManualNetworkReachability::create();
    std::unique_ptr<AccountWorld> world;
};

TEST_F(OfflineLogout, AMasterLogoutCompletesWhileTheNetworkIsUnreachable) {
    auto ada = world->signIn(kOfflineLogoutAda);
    ASSERT_TRUE(ada);
    // One round of background work, so that the centre holds a network
    // queue, as it does once an account is in use.
    std::atomic<int> attached{0};
    world->module()->GetAttachedAccounts(
        ada, [&](const std::vector<std::shared_ptr<wan::Account>>&) { attached = 1; },
        [&](const wan::ErrorPtr&) { attached = 2; });
    ASSERT_TRUE(runMainUntil([&] { return attached.load() != 0; }));
    ASSERT_FALSE(world->root()->taskCenter()->queues.empty());

    reachability->setStatus(zorvel_gen::NetworkStatus::kNotReachable);
    world->service.stop();
    drainMain();

    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    world->module()->logout(
        ada, true, [&] { ++successes; }, [&](const wan::ErrorPtr&) { ++failures; });
    ASSERT_TRUE(runMainUntil([&] { return successes.load() + failures.load() > 0; }))
        << "the logout did not complete";
    drainMain();
    // The service was not told, so the caller hears the failure once; the
    // account is gone from this device all the same.
    EXPECT_EQ(successes.load(), 0);
    EXPECT_EQ(failures.load(), 1);
    EXPECT_TRUE(world->root()->taskCenter()->stopped);
    EXPECT_FALSE(storedAccount(world->accountDatabase(), kOfflineLogoutAda));
    EXPECT_TRUE(world->module()->getAllAccounts().empty());
}

}  // namespace
}  // namespace quenrak::test
