#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "platform/linux/main_loop.h"

namespace {

using namespace std::chrono_literals;

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<zorvel::platform::ManualClock>();
        loop_->setTimeSource(clock_);
    }
    void TearDown() override { loop_->setTimeSource(nullptr); }

    std::shared_ptr<zorvel_gen::PlatformTimer> timer_ = zorvel::GlobalNativeImpHolder::sharedInstance()->timer;
    std::shared_ptr<zorvel::platform::MainLoop> loop_ = zorvel::platform::MainLoop::instance();
    std::shared_ptr<zorvel::platform::ManualClock> clock_;
};

TEST_F(TimerTest, OneShotFiresOnceOnMainAfterItsInterval) {
    int fired = 0;
    bool on_main = false;
    timer_->CreateTimer(1.5, false, [&] {
        ++fired;
        on_main = loop_->isCurrentThread();
    });
    loop_->runFor(1499ms);
    EXPECT_EQ(fired, 0);
    loop_->runFor(1ms);
    EXPECT_EQ(fired, 1);
    loop_->runFor(1h);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(on_main);
}

TEST_F(TimerTest, RepeatingFiresEveryIntervalUntilInvalidated) {
    int fired = 0;
    const int32_t id = timer_->CreateTimer(60, true, [&] { ++fired; });
    loop_->runFor(121s);
    EXPECT_EQ(fired, 2);
    loop_->runFor(59s);
    EXPECT_EQ(fired, 3);
    timer_->InvalidateTimer(id);
    loop_->runFor(10min);
    EXPECT_EQ(fired, 3);
}

TEST_F(TimerTest, ATimerCanInvalidateItselfFromItsCallback) {
    int fired = 0;
    int32_t id = 0;
    id = timer_->CreateTimer(1, true, [&] {
        if (++fired == 3) timer_->InvalidateTimer(id);
    });
    loop_->runFor(100s);
    EXPECT_EQ(fired, 3);
}

TEST_F(TimerTest, IdsOnlyGrowAndUnknownIdsAreIgnored) {
    const int32_t a = timer_->CreateTimer(1, false, [] {});
    timer_->InvalidateTimer(a);
    timer_->InvalidateTimer(a);        // twice: nothing
    timer_->InvalidateTimer(1 << 30);  // never handed out: nothing
    const int32_t b = timer_->CreateTimer(1, false, [] {});
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    timer_->InvalidateTimer(b);
}

TEST_F(TimerTest, TimersFireInDueOrderBetweenPostedTasks) {
    std::vector<std::string> order;
    timer_->CreateTimer(2, false, [&] { order.push_back("t2"); });
    timer_->CreateTimer(1, false, [&] { order.push_back("t1"); });
    zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->DispatchAsync([&] { order.push_back("task"); });
    loop_->runFor(3s);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "t1", "t2"}));
}

TEST_F(TimerTest, ATimerIsStoppedByTheDispatcherThatStartedIt) {
    // The application replaces the headless loop by its own event loop
    // while timers of the old one are running.
    auto other = std::make_shared<zorvel::platform::MainLoop>();
    auto other_clock = std::make_shared<zorvel::platform::ManualClock>();
    other->setTimeSource(other_clock);
    int fired_old = 0, fired_new = 0;
    const int32_t old_id = timer_->CreateTimer(1, true, [&] { ++fired_old; });
    zorvel::platform::setMainDispatcher(other);
    const int32_t new_id = timer_->CreateTimer(1, true, [&] { ++fired_new; });
    timer_->InvalidateTimer(old_id);
    zorvel::platform::setMainDispatcher(loop_);

    loop_->runFor(10s);
    EXPECT_EQ(fired_old, 0);
    other->runFor(3s);
    EXPECT_EQ(fired_new, 3);
    timer_->InvalidateTimer(new_id);  // stopped on `other`, not on the loop now installed
    other->runFor(3s);
    EXPECT_EQ(fired_new, 3);
}

TEST_F(TimerTest, ATimerInvalidatedOnAnotherThreadNeverFiresAgain) {
    // A worker that lets go of the last hold of an object with a running
    // timer invalidates it from there.
    int fired = 0;
    const int32_t id = timer_->CreateTimer(1, true, [&] { ++fired; });
    loop_->runFor(2s);
    EXPECT_EQ(fired, 2);
    std::thread worker([&] { timer_->InvalidateTimer(id); });
    worker.join();
    loop_->runFor(10s);
    EXPECT_EQ(fired, 2);
}

class TimerDebugCheck : public TimerTest {
protected:
    void SetUp() override {
#if defined(NDEBUG)
        GTEST_SKIP() << "debug checks are compiled out";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        TimerTest::SetUp();
    }
};

TEST_F(TimerDebugCheck, TimersAreMadeOnTheMainThreadWithADispatcherBehindIt) {
    EXPECT_DEATH(
        {
            std::thread worker([&] { timer_->CreateTimer(1, false, [] {}); });
            worker.join();
        },
        "timers are made on the main thread");
    EXPECT_DEATH(
        {
            zorvel::platform::setMainDispatcher(nullptr);
            timer_->CreateTimer(1, false, [] {});
        },
        "no main dispatcher installed");
}

TEST(TimerRealClock, FiresWithoutAManualClock) {
    auto loop = zorvel::platform::MainLoop::instance();
    bool fired = false;
    zorvel::GlobalNativeImpHolder::sharedInstance()->timer->CreateTimer(0.01, false, [&] { fired = true; });
    EXPECT_TRUE(loop->runUntil([&] { return fired; }, 10s));
}

}  // namespace
