#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "platform/linux/linux_thread.h"
#include "platform/linux/main_loop.h"
#include "tests/support/capture_logger.h"

namespace {

using zorvel_gen::ThreadType;

std::shared_ptr<zorvel_gen::PlatformThreadFactory> factory() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory;
}

// Waits on a worker (never on "main") until `thread` has run everything
// posted before this call.
void drain(const std::shared_ptr<zorvel_gen::PlatformThread>& thread) { thread->DispatchSync([] {}); }

TEST(PlatformHolder, IsFilledWhenTheLibraryLoads) {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    ASSERT_TRUE(holder->thread_factory);
    ASSERT_TRUE(holder->timer);
    ASSERT_TRUE(holder->file_manager);
    ASSERT_TRUE(holder->timezone_provider);
    ASSERT_TRUE(holder->main_thread);
    EXPECT_EQ(holder->main_thread->name(), "main");
    EXPECT_EQ(holder->main_thread->type(), ThreadType::MAIN);
    EXPECT_EQ(zorvel::GlobalNativeImpHolder::sharedInstance(), holder);
}

TEST(SerialThread, ReportsNameAndType) {
    auto unnamed = factory()->CreateThread("", ThreadType::SERIAL);
    EXPECT_EQ(unnamed->name(), "");
    auto log = factory()->CreateThread("open_database_read_thread_0123456789ABCDEF", static_cast<ThreadType>(7));
    EXPECT_EQ(log->name(), "open_database_read_thread_0123456789ABCDEF");
    EXPECT_EQ(static_cast<int>(log->type()), 7);
}

TEST(SerialThread, RunsTasksInOrderAndKnowsItsOwnTasks) {
    auto thread = factory()->CreateThread("order", ThreadType::SERIAL);
    std::vector<int> seen;
    std::atomic<bool> was_current{false};
    std::shared_ptr<zorvel_gen::PlatformThread> current;
    for (int i = 0; i < 100; ++i) thread->DispatchAsync([&seen, i] { seen.push_back(i); });
    thread->DispatchAsync([&] {
        was_current = thread->IsCurrentThread();
        current = factory()->current_thread();
    });
    thread->DispatchAsync(nullptr);  // runs as nothing
    drain(thread);
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(was_current);
    EXPECT_EQ(current, thread);
    EXPECT_FALSE(thread->IsCurrentThread());
}

TEST(SerialThread, DispatchSyncOntoItselfRunsAtOnce) {
    auto thread = factory()->CreateThread("self-sync", ThreadType::SERIAL);
    bool inner = false;
    thread->DispatchSync([&] { thread->DispatchSync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(SerialThread, TwoThreadsOfOneNameRunConcurrently) {
    auto a = factory()->CreateThread("same", ThreadType::SERIAL);
    auto b = factory()->CreateThread("same", ThreadType::SERIAL);
    // A rendezvous completes only if neither waits for the other's queue.
    std::promise<void> a_here, b_here;
    auto a_seen = a_here.get_future().share();
    auto b_seen = b_here.get_future().share();
    std::atomic<int> met{0};
    a->DispatchAsync([&] {
        a_here.set_value();
        if (b_seen.wait_for(std::chrono::seconds(10)) == std::future_status::ready) ++met;
    });
    b->DispatchAsync([&] {
        b_here.set_value();
        if (a_seen.wait_for(std::chrono::seconds(10)) == std::future_status::ready) ++met;
    });
    drain(a);
    drain(b);
    EXPECT_EQ(met, 2);
}

TEST(SerialThread, DroppingTheLastReferenceFromItsOwnTaskIsSafe) {
    std::promise<void> done;
    auto finished = done.get_future();
    {
        auto thread = factory()->CreateThread("self-release", ThreadType::SERIAL);
        auto holder = std::make_shared<std::shared_ptr<zorvel_gen::PlatformThread>>(thread);
        thread->DispatchAsync([holder, &done] {
            holder->reset();  // the task's own capture keeps the context alive until it ends
            done.set_value();
        });
    }
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// A worker whose object ended on the worker itself is joined before the
// process's earlier exit handlers run, even when its thread is slow to end:
// left running, it would be torn down while exit's checks read memory.
TEST(SerialThread, AWorkerThatEndedItsOwnObjectIsJoinedAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered first, so it runs after the platform's own handler.
            std::atexit([] {
                for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
                    std::ifstream comm(task.path() / "comm");
                    std::string name;
                    std::getline(comm, name);
                    if (name == "self-ending") std::_Exit(3);
                }
                std::_Exit(0);
            });
            struct SlowToEnd {
                bool used = false;
                ~SlowToEnd() { std::this_thread::sleep_for(std::chrono::seconds(1)); }
            };
            std::promise<void> done;
            auto finished = done.get_future();
            {
                auto thread = factory()->CreateThread("self-ending", ThreadType::SERIAL);
                auto holder = std::make_shared<std::shared_ptr<zorvel_gen::PlatformThread>>(thread);
                thread->DispatchAsync([holder, &done] {
                    thread_local SlowToEnd slow;
                    slow.used = true;
                    holder->reset();
                    done.set_value();
                });
            }
            finished.wait();
            // The worker ends its object right after the task; its thread
            // then takes a second to end.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SerialThread, PostedWorkKeepsTheContextAlive) {
    std::promise<std::string> name;
    auto result = name.get_future();
    {
        auto thread = factory()->CreateThread("kept", ThreadType::SERIAL);
        std::weak_ptr<zorvel_gen::PlatformThread> weak = thread;
        thread->DispatchAsync([] { std::this_thread::yield(); });
        thread->DispatchAsync([weak, &name] {
            auto self = weak.lock();
            name.set_value(self ? self->name() : "gone");
        });
    }
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), "kept");
}

TEST(SerialThread, AnEscapingExceptionDoesNotStopTheQueue) {
    auto thread = factory()->CreateThread("throws", ThreadType::SERIAL);
    bool after = false;
    thread->DispatchAsync([] { throw std::runtime_error("boom"); });
    thread->DispatchAsync([&] { after = true; });
    drain(thread);
    EXPECT_TRUE(after);
}

TEST(SerialThread, AWaitForATaskThatThrowsEndsAndTheNextWaitToo) {
    auto thread = factory()->CreateThread("throws", ThreadType::SERIAL);
    thread->DispatchSync([] { throw std::runtime_error("boom"); });
    bool after = false;
    thread->DispatchSync([&] { after = true; });
    EXPECT_TRUE(after);
}

TEST(SerialThread, WhatAnEscapingExceptionSaysIsLoggedMasked) {
    quenrak::test::ScopedCaptureLogger capture;
    auto thread = factory()->CreateThread("throws", ThreadType::SERIAL);
    thread->DispatchAsync([] { throw std::runtime_error("login failed password=hunter2"); });
    thread->DispatchAsync([] { throw 42; });
    drain(thread);
    quenrak::test::CaptureLogger::flush();
    const auto lines = capture->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message,
              "[moduleName:Platform][pointName:runTask][msg:task on thread \"throws\" threw: login failed "
              "password=***]");
    EXPECT_EQ(lines[0].level, zorvel::kLogError);
    EXPECT_NE(lines[1].message.find("threw a non-standard exception"), std::string::npos);
}

// Debug checks stop the program where a fault would otherwise pass in
// silence or hang it.
class DebugCheck : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(NDEBUG)
        GTEST_SKIP() << "debug checks are compiled out";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(DebugCheck, WorkForMainWithNoMainDispatcherIsRefused) {
    auto main_thread = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    EXPECT_DEATH(
        {
            zorvel::platform::setMainDispatcher(nullptr);
            main_thread->DispatchAsync([] {});
        },
        "no main dispatcher installed");
    EXPECT_DEATH(
        {
            zorvel::platform::setMainDispatcher(nullptr);
            std::thread worker([&] { main_thread->DispatchSync([] {}); });
            worker.join();
        },
        "no main dispatcher installed");
}

TEST_F(DebugCheck, ADispatchSyncThatClosesAWaitCycleStops) {
    EXPECT_DEATH(
        {
            ::alarm(20);  // without the check, the two waits would never end
            auto a = factory()->CreateThread("a", ThreadType::SERIAL);
            auto b = factory()->CreateThread("b", ThreadType::SERIAL);
            auto c = factory()->CreateThread("c", ThreadType::SERIAL);
            a->DispatchSync([&] { b->DispatchSync([&] { c->DispatchSync([&] { a->DispatchSync([] {}); }); }); });
        },
        "a deadlock");
    // Waits that form no cycle are fine, however deep.
    auto a = factory()->CreateThread("a", ThreadType::SERIAL);
    auto b = factory()->CreateThread("b", ThreadType::SERIAL);
    bool ran = false;
    a->DispatchSync([&] { b->DispatchSync([&] { ran = true; }); });
    EXPECT_TRUE(ran);
}

TEST(PerThreadValues, AreWrittenOnlyFromTheThreadItself) {
    auto thread = factory()->CreateThread("values", ThreadType::SERIAL);
    thread->set_value("outside", "k");  // not on the thread: ignored
    EXPECT_EQ(thread->value_for_key("k"), "");
    thread->DispatchSync([&] {
        thread->append_value("first", "sql");
        thread->append_value("second", "sql");
        thread->set_value("abc", "fp");
        thread->set_value("", "fp");
    });
    EXPECT_EQ(thread->value_for_key("sql"), "first\nsecond");
    EXPECT_EQ(thread->value_for_key("fp"), "");
    EXPECT_EQ(thread->value_for_key("never"), "");
}

TEST(CurrentThread, IsEmptyOutsidePlatformThreadsAndMainOnTheMainLoop) {
    std::shared_ptr<zorvel_gen::PlatformThread> seen = factory()->CreateThread("x", ThreadType::SERIAL);
    std::thread foreign([&] { seen = factory()->current_thread(); });
    foreign.join();
    EXPECT_EQ(seen, nullptr);

    auto main_thread = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    EXPECT_TRUE(factory()->IsMainThread());
    EXPECT_EQ(factory()->current_thread(), main_thread);
    EXPECT_TRUE(main_thread->IsCurrentThread());
}

TEST(MainThread, RunsPostedWorkOnTheMainLoopAndAnswersSyncCallsFromWorkers) {
    auto main_thread = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    auto loop = zorvel::platform::MainLoop::instance();
    auto worker = factory()->CreateThread("worker", ThreadType::SERIAL);
    std::atomic<bool> sync_ran_on_main{false};
    std::atomic<bool> worker_done{false};
    worker->DispatchAsync([&] {
        main_thread->DispatchSync([&] { sync_ran_on_main = factory()->IsMainThread(); });
        worker_done = true;
    });
    ASSERT_TRUE(loop->runUntil([&] { return worker_done.load(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(sync_ran_on_main);

    bool inline_ran = false;
    main_thread->DispatchSync([&] { inline_ran = true; });  // on main itself: at once
    EXPECT_TRUE(inline_ran);
}

// Counts the copies made of it; a task handed over is run, never copied.
struct CopyCounted {
    std::shared_ptr<std::atomic<int>> copies;
    std::function<void()> body;
    CopyCounted(std::shared_ptr<std::atomic<int>> c, std::function<void()> b) : copies(std::move(c)), body(std::move(b)) {}
    CopyCounted(const CopyCounted& other) : copies(other.copies), body(other.body) { ++*copies; }
    CopyCounted(CopyCounted&&) = default;
    void operator()() const { body(); }
};

TEST(MainThread, ATaskHandedOverRunsOnMainInTurnWithoutACopy) {
    auto main_thread = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
    auto loop = zorvel::platform::MainLoop::instance();
    auto worker = factory()->CreateThread("hand-over", ThreadType::SERIAL);
    auto copies = std::make_shared<std::atomic<int>>(0);
    std::vector<int> order;  // written on main only
    bool moved_ran_on_main = false;
    bool moved_saw_main_current = false;
    std::atomic<bool> ran_on_worker{false};
    worker->DispatchAsync([&] {
        main_thread->DispatchAsync([&] { order.push_back(1); });
        zorvel::platform::dispatchMoved(main_thread, CopyCounted(copies, [&] {
            order.push_back(2);
            moved_ran_on_main = factory()->IsMainThread();
            moved_saw_main_current = factory()->current_thread() == main_thread;
        }));
        // A task that throws costs the ones behind it nothing.
        zorvel::platform::dispatchMoved(main_thread, [] { throw std::runtime_error("handed over and thrown"); });
        zorvel::platform::dispatchMoved(main_thread, std::function<void()>());  // runs as nothing
        zorvel::platform::dispatchMoved(nullptr, [] { ADD_FAILURE() << "no thread to run on"; });
        // Any other context gets the task through its own DispatchAsync.
        // Handed over before main's last task, so that the drain below,
        // made once main has run that task, comes after it on the worker.
        zorvel::platform::dispatchMoved(worker, [&] { ran_on_worker = worker->IsCurrentThread(); });
        main_thread->DispatchAsync([&] { order.push_back(3); });
    });
    ASSERT_TRUE(loop->runUntil([&] { return order.size() == 3; }, std::chrono::seconds(10)));
    drain(worker);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(moved_ran_on_main);
    EXPECT_TRUE(moved_saw_main_current);
    EXPECT_EQ(copies->load(), 0);
    EXPECT_TRUE(ran_on_worker);
}

TEST(MainThread, TheTypeZeroObjectMadeLastIsCurrentOnMain) {
    auto newer = factory()->CreateThread("second-main", ThreadType::MAIN);
    EXPECT_EQ(factory()->current_thread(), newer);
    newer.reset();
    EXPECT_EQ(factory()->current_thread(), zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread);
}

}  // namespace
