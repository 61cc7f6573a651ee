// "main" on the Qt event loop: once the bridge starts, work the core posts
// to "main" from any thread, and the core's timers, run on the GUI thread,
// in order; what the headless loop held before is not lost.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "bridge/foundation/qt_main_dispatcher.h"
#include "bridge/start.h"
#include "platform/linux/main_loop.h"
#include "tests/bridge/qt_test_app.h"

namespace {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

std::shared_ptr<zorvel_gen::PlatformThread> coreMain() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
}

class BridgeMainDispatcher : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    void TearDown() override { bridge::Stop(); }
};

TEST_F(BridgeMainDispatcher, StartRunsWhatTheHeadlessLoopHeldThenPostsToQt) {
    std::vector<int> order;
    coreMain()->DispatchAsync([&] { order.push_back(1); });  // still the headless loop
    bridge::Start();
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_TRUE(std::dynamic_pointer_cast<bridge::QtMainDispatcher>(zorvel::platform::mainDispatcher()));
    bridge::Start();  // twice changes nothing
    coreMain()->DispatchAsync([&] { order.push_back(2); });
    EXPECT_EQ(order.size(), 1u);
    ASSERT_TRUE(runQtUntil([&] { return order.size() == 2; }));
    EXPECT_TRUE(coreMain()->IsCurrentThread());
    std::thread([&] { EXPECT_FALSE(coreMain()->IsCurrentThread()); }).join();
}

TEST_F(BridgeMainDispatcher, StopRunsWhatQtHeldAndLaterPostsWaitOnTheHeadlessLoop) {
    bridge::Start();
    std::vector<int> order;
    coreMain()->DispatchAsync([&] {
        order.push_back(1);
        coreMain()->DispatchAsync([&] { order.push_back(2); });
    });
    bridge::Stop();
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_FALSE(std::dynamic_pointer_cast<bridge::QtMainDispatcher>(zorvel::platform::mainDispatcher()));
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(BridgeMainDispatcher, PostsFromManyThreadsRunOnTheGuiThreadInEachThreadsOrder) {
    bridge::Start();
    constexpr int kThreads = 4;
    constexpr int kPosts = 100;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offGui{0};
    int total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                coreMain()->DispatchAsync([&, t, i] {
                    if (QThread::currentThread() != qtApp().thread()) ++offGui;
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(runQtUntil([&] { return total == kThreads * kPosts; }));
    EXPECT_EQ(offGui.load(), 0);
    for (const auto& posts : seen) {
        ASSERT_EQ(posts.size(), static_cast<size_t>(kPosts));
        EXPECT_TRUE(std::is_sorted(posts.begin(), posts.end()));
    }
}

TEST_F(BridgeMainDispatcher, CoreTimersFireOnQtAndStopWhenInvalidated) {
    bridge::Start();
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    ASSERT_TRUE(timer);
    int once = 0;
    int repeated = 0;
    int stopped = 0;
    timer->CreateTimer(0.001, false, [&] { ++once; });
    int32_t repeating = -1;
    repeating = timer->CreateTimer(0.001, true, [&] {
        // A repeating timer may end itself from inside its callback.
        if (++repeated == 3) timer->InvalidateTimer(repeating);
    });
    const int32_t never = timer->CreateTimer(0.001, false, [&] { ++stopped; });
    timer->InvalidateTimer(never);
    ASSERT_TRUE(runQtUntil([&] { return once == 1 && repeated == 3; }));
    // A few more turns of the loop: nothing fires again.
    int turns = 0;
    auto dispatcher = zorvel::platform::mainDispatcher();
    dispatcher->startTimer(std::chrono::milliseconds(20), false, [&] { turns = 1; });
    ASSERT_TRUE(runQtUntil([&] { return turns == 1; }));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(stopped, 0);
}

TEST_F(BridgeMainDispatcher, ATimerOfADispatcherGoneOnAnotherThreadNeverFires) {
    // The last holder of a dispatcher may let it go on a core thread; its
    // timers are then deleted later, on the GUI thread, and one due before
    // that must not reach the dispatcher that is gone.
    auto dispatcher = std::make_shared<bridge::QtMainDispatcher>();
    std::atomic<int> fired = 0;
    dispatcher->startTimer(std::chrono::milliseconds(1), false, [&] { ++fired; });
    dispatcher->startTimer(std::chrono::milliseconds(1), true, [&] { ++fired; });
    std::thread([gone = std::move(dispatcher)]() mutable { gone.reset(); }).join();
    QThread::msleep(20);
    quenrak::test::drainQt();
    EXPECT_EQ(fired.load(), 0);
}

}  // namespace
