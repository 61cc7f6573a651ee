// The platform's first use from many threads at once: one platform in slot
// 0 of the SDK root, and one push channel however it is first asked for.
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/push/push_service.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

using namespace roottest;

TEST(Platform, IsOneObjectInSlotZeroEvenWhenFirstAskedFromManyThreads) {
    RootWorld world;
    ASSERT_FALSE(world.world.root()->Get(wan::kRootSlotPlatform));  // not made yet
    std::vector<std::shared_ptr<wan::Platform>> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = wan::Platform::GetInstance(); });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(seen[0]);
    for (const auto& p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(world.world.root()->Get(wan::kRootSlotPlatform), seen[0]);

    // One push channel, however it is asked for.
    std::vector<std::shared_ptr<wan::PushService>> pushes(8);
    threads.clear();
    for (size_t i = 0; i < pushes.size(); ++i) {
        threads.emplace_back([&pushes, &seen, i] { pushes[i] = seen[0]->push(); });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(pushes[0]);
    for (const auto& p : pushes) EXPECT_EQ(p, pushes[0]);
    EXPECT_EQ(std::static_pointer_cast<wan::PushService>(seen[0]->pushService()), pushes[0]);
}

}  // namespace
