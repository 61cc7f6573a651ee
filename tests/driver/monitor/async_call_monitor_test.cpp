/*
 * Tests the watch kept on callbacks that are never called. A chain opens with StartChain under an
 * id taken from an address, further callbacks may be linked to it, and EndChain closes it; Tick
 * writes an error line for each chain that has been open for more than 20 seconds. Time moves only
 * when a test says so, and the tests judge the monitor by its log lines and by watchedCount().
 */
#include "driver/monitor/async_call_monitor.h"

#include <gtest/gtest.h>

#include "tests/driver/driver_test_support.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::ManualTime;

// Looks for the description together with its closing bracket, so "uncalled 1" would not also
// count "uncalled 10". Only lines at error level count, which leaves out the chain logging.
int reports(quenrak::test::CaptureLogger& logs, const std::string& description) {
    int n = 0;
    for (const auto& line : logs.lines()) {
        if (line.level == zorvel::kLogError &&
            line.message.find("[msg:call<desc:" + description + "> not callback]") != std::string::npos)
            ++n;
    }
    return n;
}

class AsyncCallMonitorTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last and the manual clock is in force for the monitor's
    // whole life.
    ManualTime time;
    quenrak::test::ScopedCaptureLogger logs;
    std::shared_ptr<wan::AsyncCallMonitor> monitor = std::make_shared<wan::AsyncCallMonitor>();
};

TEST_F(AsyncCallMonitorTest, AnOpenChainIsReportedAfter20SecondsAtEveryCheck) {
    int a = 0, b = 0;
    monitor->StartChain(wan::AsyncCallMonitor::idOf(&a), "answered");
    monitor->StartChain(wan::AsyncCallMonitor::idOf(&b), "forgotten");
    monitor->Start(5.0);
    // A second timer would double the reports, and the check at 25 seconds would then find 2
    // lines.
    monitor->Start(5.0);  // one timer only
    time.runFor(std::chrono::seconds(20));
    EXPECT_EQ(reports(*logs, "forgotten"), 0);  // 20 s is not late yet
    monitor->EndChain(wan::AsyncCallMonitor::idOf(&a));
    time.runFor(std::chrono::seconds(5));
    EXPECT_EQ(reports(*logs, "forgotten"), 1);
    // Checks at 30 and 35 seconds add one report each to the one at 25, since a late chain is
    // reported anew every time.
    time.runFor(std::chrono::seconds(10));
    EXPECT_EQ(reports(*logs, "forgotten"), 3);
    EXPECT_EQ(reports(*logs, "answered"), 0);

    monitor->Stop();
    time.runFor(std::chrono::seconds(10));
    EXPECT_EQ(reports(*logs, "forgotten"), 3);
    // Stopping ends the checks but keeps the open chains, so the first check after the restart, at
    // 50 seconds, reports "forgotten" a fourth time.
    monitor->Start(5.0);
    time.runFor(std::chrono::seconds(5));
    EXPECT_EQ(reports(*logs, "forgotten"), 4);
    monitor->Stop();
}

TEST_F(AsyncCallMonitorTest, CallingALinkedCallbackClosesItsRoot) {
    int root = 0, child = 0, grandchild = 0;
    monitor->StartChain(wan::AsyncCallMonitor::idOf(&root), "login");
    monitor->AddToChain(wan::AsyncCallMonitor::idOf(&child), wan::AsyncCallMonitor::idOf(&root));
    // Links go through the child, not straight to the root, so ending the grandchild has to follow
    // two steps to close "login".
    monitor->AddToChain(wan::AsyncCallMonitor::idOf(&grandchild), wan::AsyncCallMonitor::idOf(&child));
    monitor->EndChain(wan::AsyncCallMonitor::idOf(&grandchild));
    time.runFor(std::chrono::seconds(30));
    // No timer was started in this test, so the check is made by hand.
    monitor->Tick();
    EXPECT_EQ(reports(*logs, "login"), 0);
}

TEST_F(AsyncCallMonitorTest, ChainLoggingIsOptionalButReportsAreNot) {
    int cb = 0;
    const auto id = wan::AsyncCallMonitor::idOf(&cb);
    monitor->StartChain(id, "first");
    monitor->StartChain(id, "second");  // the first chain stays
    monitor->Record(id, "step");
    time.runFor(std::chrono::seconds(21));
    monitor->Tick();
    EXPECT_EQ(reports(*logs, "first"), 1);
    EXPECT_EQ(reports(*logs, "second"), 0);
    // Chain logging is off at the start, so the steps so far must leave no debug line, although
    // the late chain was reported.
    for (const auto& line : logs->lines()) EXPECT_NE(line.level, zorvel::kLogDebug) << line.message;

    monitor->SetLogChains(true);
    monitor->Record(id, "step");
    monitor->EndChain(id);
    EXPECT_TRUE(logs->contains("call<desc:step> pass"));
    EXPECT_TRUE(logs->contains("call<desc:first> end"));
    EXPECT_EQ(wan::AsyncCallMonitor::current(), monitor);
}

TEST_F(AsyncCallMonitorTest, CallbacksNobodyCallsNeverGrowTheMonitorPastItsBound) {
    auto small = std::make_shared<wan::AsyncCallMonitor>(8);
    // The vector is never resized, so its 20 elements keep distinct addresses that can serve as
    // ids.
    std::vector<int> callbacks(20);
    auto id = [&](size_t i) { return wan::AsyncCallMonitor::idOf(&callbacks[i]); };
    // Twelve chains meet a bound of 8, so numbers 0 to 3 are dropped and 4 to 11 remain.
    for (size_t i = 0; i < 12; ++i) small->StartChain(id(i), "uncalled " + std::to_string(i));
    EXPECT_EQ(small->watchedCount(), 8u);
    // The oldest chains went, with a word.
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(logs->contains("call<desc:uncalled 3> not callback, no longer watched"));
    EXPECT_FALSE(logs->contains("call<desc:uncalled 4> not callback, no longer watched"));
    // Links to no open chain are not kept; links to an open one are, within
    // the bound.
    for (size_t i = 12; i < 16; ++i) small->AddToChain(id(i), id(0));
    EXPECT_EQ(small->watchedCount(), 8u);
    // Chain 11 is still open, so this link is kept, and with the bound already reached another
    // entry has to make way for it.
    small->AddToChain(id(16), id(11));
    EXPECT_EQ(small->watchedCount(), 8u);
    // The linked callback still closes its chain.
    small->EndChain(id(16));
    // Ending the link removes both it and chain 11: 8 - 2 = 6.
    EXPECT_EQ(small->watchedCount(), 6u);

    time.runFor(std::chrono::seconds(21));
    logs->clear();
    small->Tick();
    quenrak::test::CaptureLogger::flush();
    EXPECT_EQ(reports(*logs, "uncalled 3"), 0);
    EXPECT_EQ(reports(*logs, "uncalled 10"), 1);
    EXPECT_EQ(reports(*logs, "uncalled 11"), 0);
}

}  // namespace
