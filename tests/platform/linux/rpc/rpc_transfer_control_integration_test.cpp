// Cancelling, idle timeouts and the per-base-URL queues of the platform RPC
// client, against the local test service.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/linux/rpc/rpc_fixture.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testservice::Reply;
namespace faults = testservice::faults;
using zorvel::platform::MainLoop;

// Scripts are set on this path only. Requests to kEchoPath run unscripted, so they can finish
// while requests here are held.
constexpr const char* kSlowPath = "v1/test/slow";

using RpcTransfers = RpcClientFixture;

// Runs "main" for a while of real time, to see that nothing more arrives.
void runMainFor(std::chrono::milliseconds span) {
    // The condition is never true, so the loop turns for the whole span and the result of runUntil
    // carries no news.
    MainLoop::instance()->runUntil([] { return false; }, span);
}

TEST_F(RpcTransfers, CancelMidDownloadEndsOnceWithinASecondOnMain) {
    TempDir dir;
    for (const bool fromOtherThread : {false, true}) {
        // 50 MiB in pieces of 64 KiB is 800 pieces, and at 20 ms each the body takes about 16 s,
        // so the cancel lands well before its end.
        service.script("api", kSlowPath, faults::slowBody(50 << 20, 64 << 10, 20ms));
        const std::string output = dir.file(fromOtherThread ? "b.bin" : "a.bin");
        auto request = send({.path = kSlowPath, .outputPath = output, .binary = true});
        // Wait until bytes are moving.
        ASSERT_TRUE(MainLoop::instance()->runUntil([&] { return !request->progress().empty(); }, 10s));
        // Had the download already ended, the cancel below would prove nothing.
        ASSERT_FALSE(request->done());

        const auto cancelledAt = Clock::now();
        if (fromOtherThread) {
            // The main loop stands still during join(), so Cancel has to return without anything
            // running on main.
            std::thread([&] { request->cancelable()->Cancel(); }).join();
        } else {
            request->cancelable()->Cancel();
        }
        ASSERT_TRUE(runUntilDone(request, 5s));
        // Far less than the rest of the body would take, so the end comes from the cancel and not
        // from the download completing.
        EXPECT_LT(Clock::now() - cancelledAt, 1s);
        const Outcome outcome = request->outcome();
        EXPECT_EQ(outcome.code, -4);
        EXPECT_EQ(outcome.text, "request is canceled");
        EXPECT_TRUE(outcome.onMain);

        // Nothing follows: no second outcome, no late progress, no file.
        request->cancelable()->Cancel();
        // Late callbacks could only show up while the loop turns; without this wait the checks
        // below would pass unseen.
        runMainFor(300ms);
        EXPECT_EQ(request->outcomeCount(), 1u);
        for (const auto& p : request->progress()) EXPECT_FALSE(p.afterOutcome);
        EXPECT_FALSE(std::filesystem::exists(output));
        // An empty directory also rules out a partial file left under another name.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST_F(RpcTransfers, CancelAfterTheOutcomeDoesNothing) {
    auto request = send({.path = kEchoPath});
    ASSERT_TRUE(runUntilDone(request));
    ASSERT_TRUE(request->outcome().success);
    request->cancelable()->Cancel();
    runMainFor(200ms);
    EXPECT_EQ(request->outcomeCount(), 1u);
    EXPECT_TRUE(request->outcomes()[0].success);
}

TEST_F(RpcTransfers, ACancelledRequestLeavesItsQueueUnsent) {
    // With one slot, the held first request keeps the two later ones waiting in the queue.
    client->setCocurrentOperationCount(1);
    testservice::FaultScript heldThenAnswered = faults::stall();
    // Once released, the stalled request is answered with success, which shows that cancelling its
    // neighbours did not disturb it.
    heldThenAnswered.reply = Reply::success();
    service.script("api", kSlowPath, heldThenAnswered);
    auto first = send({.path = kSlowPath});
    ASSERT_TRUE(service.waitForInFlight("api", kSlowPath, 1, 5s));
    auto second = send({.path = kEchoPath});
    // Cancelled at once, before the network thread has even seen it, and
    // again while it waits.
    auto third = send({.path = kEchoPath});
    third->cancelable()->Cancel();
    runMainFor(100ms);
    // Shows that the second request is still queued, so that its cancel meets a waiting request.
    EXPECT_FALSE(second->done());
    second->cancelable()->Cancel();
    ASSERT_TRUE(runUntilDone({second, third}, 2s));
    EXPECT_EQ(second->outcome().code, -4);
    EXPECT_EQ(third->outcome().code, -4);
    EXPECT_FALSE(first->done());

    service.releaseStalled();
    ASSERT_TRUE(runUntilDone(first));
    EXPECT_TRUE(first->outcome().success);
    // The first request's end frees the slot, and neither cancelled request may use it to reach
    // the service.
    EXPECT_TRUE(service.requestsTo("api", kEchoPath).empty());
}

TEST_F(RpcTransfers, SilenceForTheIdleTimeoutFailsButSlowSteadyProgressDoesNot) {
    TempDir dir;
    // Nothing at all after the request: fails after the idle timeout.
    service.script("api", kSlowPath, faults::stall());
    const auto start = Clock::now();
    const Outcome stalled = call({.path = kSlowPath, .timeout = 1});
    const auto took = Clock::now() - start;
    EXPECT_EQ(stalled.code, -5);
    EXPECT_EQ(stalled.text, "request time out");
    // The timeout is given in seconds; 900 ms leaves a little room for timer differences.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 4s);
    service.releaseStalled();

    // 20 MB arriving steadily for three times as long as the timeout.
    const uint64_t size = 20 << 20;
    // 20 MiB in pieces of 320 KiB is 64 pieces, and 64 times 50 ms is about 3.2 s, with no gap
    // near the 1 s timeout.
    service.script("api", kSlowPath, faults::slowBody(size, 320 << 10, 50ms));
    const auto steadyStart = Clock::now();
    const Outcome steady = call({.path = kSlowPath, .outputPath = dir.file("steady.bin"), .binary = true, .timeout = 1});
    EXPECT_TRUE(steady.success) << steady.code << " " << steady.text;
    // Success counts only if the transfer really outlived the timeout.
    EXPECT_GT(Clock::now() - steadyStart, 2s);
    EXPECT_EQ(std::filesystem::file_size(dir.file("steady.bin")), size);
}

TEST_F(RpcTransfers, EachBaseUrlRunsAtMostTheSetNumberAtOnce) {
    client->setCocurrentOperationCount(2);
    // The script has to hold for all the requests of this test, not just the first.
    service.script("api", kSlowPath, faults::sticky(faults::stall()));
    std::vector<std::shared_ptr<RecordingRequest>> held;
    for (int i = 0; i < 5; ++i) held.push_back(send({.path = kSlowPath}));
    ASSERT_TRUE(service.waitForInFlight("api", kSlowPath, 2, 5s));

    // Another base URL string has its own queue and is not held up.
    auto other = send({.path = kEchoPath}, api() + "/");
    ASSERT_TRUE(runUntilDone(other, 5s));
    EXPECT_TRUE(other->outcome().success);
    // Two are still running and three waiting, although the other queue has finished a request
    // meanwhile.
    EXPECT_EQ(service.routeStats("api", kSlowPath).inFlight, 2u);

    // A higher count applies from the next request queued.
    client->setCocurrentOperationCount(5);
    // This is the sixth request: five may now run and one stays queued.
    held.push_back(send({.path = kSlowPath}));
    ASSERT_TRUE(service.waitForInFlight("api", kSlowPath, 5, 5s));
    // The highest count seen also catches a brief overshoot that the current count would miss.
    EXPECT_LE(service.routeStats("api", kSlowPath).maxInFlight, 5u);

    // Cleared before the release, since the sixth request starts only when a slot frees and would
    // otherwise stall in its turn.
    service.clearScripts("api", kSlowPath);
    service.releaseStalled();
    ASSERT_TRUE(runUntilDone(held));
    for (const auto& request : held) EXPECT_EQ(request->outcomeCount(), 1u);
}

TEST_F(RpcTransfers, ClientGoingAwayEndsEveryRequestOnceAsCancelled) {
    client->setCocurrentOperationCount(1);
    service.script("api", kSlowPath, faults::sticky(faults::stall()));
    std::vector<std::shared_ptr<RecordingRequest>> requests;
    for (int i = 0; i < 3; ++i) requests.push_back(send({.path = kSlowPath}));
    ASSERT_TRUE(service.waitForInFlight("api", kSlowPath, 1, 5s));
    // One request is at the service and two are queued; both kinds must still report, through a
    // main loop that outlives the client.
    client.reset();
    ASSERT_TRUE(runUntilDone(requests, 5s));
    runMainFor(100ms);
    for (const auto& request : requests) {
        EXPECT_EQ(request->outcomeCount(), 1u);
        EXPECT_EQ(request->outcome().code, -4);
    }
    service.clearScripts("api", kSlowPath);
    service.releaseStalled();
}

}  // namespace
}  // namespace quenrak::test
