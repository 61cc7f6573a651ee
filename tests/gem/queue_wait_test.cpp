// The waits between queues: a chain of waits is visible while it lasts, a
// wait that would close it into a cycle is refused, and the waits that no
// job may make at all stop a debug build.
#include "gem/queue_wait.h"

#include <gtest/gtest.h>

#include <future>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem_test_support.h"

namespace {

// The queue is serial, so a job that blocks in it also holds up whatever is queued behind it.
std::shared_ptr<zorvel_gen::PlatformThread> makeQueue(const std::string& name) {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory->CreateThread(
        name, zorvel_gen::ThreadType::SERIAL);
}

TEST(QueueWaitTest, AChainOfWaitsIsSeenAndAWaitClosingItIsRefused) {
    auto a = makeQueue("wait_a");
    auto b = makeQueue("wait_b");
    auto c = makeQueue("wait_c");
    std::promise<void> inC;
    std::promise<void> checked;
    auto mayLeave = checked.get_future().share();
    // Each flag starts as the opposite of what is expected, so a wait that was never tried fails
    // the test too.
    struct Seen {
        bool backToA = true;
        bool backToB = true;
        bool inlineOnC = false;
        bool onD = false;
    } seen;
    auto d = makeQueue("wait_d");
    // runAndWait blocks its caller, so the chain starts on a separate thread and the test thread
    // stays free to inspect it.
    std::thread caller([&] {
        gem::runAndWait(a, [&] {
            gem::runAndWait(b, [&] {
                gem::runAndWait(c, [&] {
                    // Set from the innermost job, so the waits of a on b and of b on c both exist
                    // before the checks below run.
                    inC.set_value();
                    mayLeave.wait();
                    // a waits for b and b for c, so c waiting for a would close the circle c, a,
                    // b, c. The call returns false instead of blocking.
                    seen.backToA = gem::runAndWait(a, [] {});
                    seen.backToB = gem::runAndWait(b, [] {});
                    seen.inlineOnC = gem::runAndWait(c, [] {});
                    seen.onD = gem::runAndWait(d, [] {});
                });
            });
        });
    });
    inC.get_future().wait();
    // a waits directly only for b; c is found by following the chain one step further.
    EXPECT_TRUE(gem::waitsOn(a.get(), c.get()));
    EXPECT_TRUE(gem::waitsOn(b.get(), c.get()));
    EXPECT_FALSE(gem::waitsOn(c.get(), a.get()));
    EXPECT_FALSE(gem::waitsOn(d.get(), a.get()));
    // This must come before the join: the job in c blocks until it is set, and the caller thread
    // cannot end before that job does.
    checked.set_value();
    caller.join();
    EXPECT_FALSE(seen.backToA);
    EXPECT_FALSE(seen.backToB);
    EXPECT_TRUE(seen.inlineOnC) << "a queue runs a wait on itself at once";
    EXPECT_TRUE(seen.onD);
    EXPECT_FALSE(gem::waitsOn(a.get(), c.get())) << "the waits are over";
}

// The checks are debug checks (ZORVEL_DCHECK): a build with NDEBUG has none.
#if defined(NDEBUG)
#define QUENRAK_SKIP_WITHOUT_DEBUG_CHECKS() GTEST_SKIP() << "debug checks are compiled out"
#else
#define QUENRAK_SKIP_WITHOUT_DEBUG_CHECKS() (void)0
#endif

TEST(QueueWaitDeathTest, WriteJobWaitingOnMainStopsADebugBuild) {
    QUENRAK_SKIP_WITHOUT_DEBUG_CHECKS();
    // The threadsafe style starts the test program afresh for the dying process rather than
    // continuing from a bare fork, which matters where threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            gemtest::TestDatabase db;
            auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
            db.context->executeReadWriteAndWait(
                [&](const std::shared_ptr<gem::ReadWriteConnection>&) { gem::runAndWait(main, [] {}); });
        },
        "never waits on main");
}

TEST(QueueWaitDeathTest, StatementOffItsConnectionsQueueStopsADebugBuild) {
    QUENRAK_SKIP_WITHOUT_DEBUG_CHECKS();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            gemtest::TestDatabase db;
            db.exec("CREATE TABLE t (a)");
            db.context->readConn()->query("SELECT * FROM t");
        },
        "only on its connection's queue");
}

}  // namespace
