// The platform RPC client used from many threads at once: sends, cancels,
// cookies and concurrency changes race each other, and every request still
// ends exactly once, on "main".
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/manual_network_reachability.h"
#include "tests/platform/linux/rpc/rpc_fixture.h"

namespace quenrak::test {
namespace {

using namespace std::chrono_literals;
namespace faults = testservice::faults;

using RpcClientConcurrency = RpcClientFixture;

// Six threads send 40 requests each, 240 in all, while cancels, slot changes and cookie changes
// run beside them. The checks allow success or cancellation, but exactly one outcome for each
// request.
TEST_F(RpcClientConcurrency, EveryRequestEndsOnceWhateverRacesIt) {
    testservice::FaultScript slow = faults::delay(5ms);
    slow.reply = testservice::Reply::success();
    // Sticky, because many requests hit this route and the script must outlast the first. The 5 ms
    // delay leaves a window in which a cancel can catch a request in flight.
    service.script("api", "v1/test/slow", faults::sticky(slow));
    constexpr int kThreads = 6;
    constexpr int kPerThread = 40;
    std::mutex mutex;
    std::vector<std::shared_ptr<RecordingRequest>> requests;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Seeding with the thread's index makes each thread's choices the same from run to
            // run, though the interleaving still varies.
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < kPerThread; ++i) {
                const bool slow = random() % 2 == 0;
                auto request = RecordingRequest::make({.path = slow ? "v1/test/slow" : kEchoPath});
                // Two base URL strings: two queues.
                client->send(request, random() % 3 == 0 ? api() + "/" : api(), nullptr);
                switch (random() % 4) {
                    case 0: request->cancelable()->Cancel(); break;
                    // Moves the limit between 1 and 5 while requests are queued and running.
                    case 1: client->setCocurrentOperationCount(1 + static_cast<int32_t>(random() % 5)); break;
                    case 2: client->setCookie("127.0.0.1", "/", "c" + std::to_string(t), std::to_string(i)); break;
                    default: break;
                }
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
        });
    }
    // Cancels from yet another thread while the senders run.
    std::atomic<bool> sending{true};
    std::thread canceller([&] {
        std::mt19937 random(99);
        while (sending.load()) {
            std::shared_ptr<RecordingRequest> request;
            {
                std::lock_guard lock(mutex);
                // The shared pointer is copied under the lock because push_back may move the
                // vector's storage. Cancel() then runs outside the lock, and may hit a request
                // that has already ended or been cancelled.
                if (!requests.empty()) request = requests[random() % requests.size()];
            }
            if (request && request->cancelable()) request->cancelable()->Cancel();
            std::this_thread::yield();
        }
    });
    // The senders finish first, then the canceller is told to stop and joined. After that no other
    // thread touches the vector, so the code below reads it without the mutex.
    for (auto& thread : threads) thread.join();
    sending.store(false);
    canceller.join();

    ASSERT_EQ(requests.size(), static_cast<size_t>(kThreads * kPerThread));
    ASSERT_TRUE(runUntilDone(requests, 60s));
    // The condition stays false, so "main" runs for the full 200 ms. A second outcome that arrives
    // late would be recorded here and fail the count below.
    zorvel::platform::MainLoop::instance()->runUntil([] { return false; }, 200ms);
    size_t cancelled = 0;
    for (const auto& request : requests) {
        ASSERT_EQ(request->outcomeCount(), 1u);
        const Outcome outcome = request->outcome();
        EXPECT_TRUE(outcome.onMain);
        EXPECT_TRUE(outcome.success || outcome.code == -4) << outcome.code << " " << outcome.text;
        if (outcome.code == -4) ++cancelled;
    }
    // Guards against a run in which no cancel took effect, which would leave the race untested.
    EXPECT_GT(cancelled, 0u);
}

// Requests handed over without a pause, most of them waiting behind full
// slots, while "main" takes the answers of the first: the network thread
// keeps reading replies and filling each freed slot until the last.
TEST_F(RpcClientConcurrency, ABurstQueuedBehindFullSlotsIsSentAndAnsweredWhole) {
    constexpr int kBurst = 400;
    constexpr uint32_t kSlots = 2;
    client->setCocurrentOperationCount(kSlots);
    std::vector<std::shared_ptr<RecordingRequest>> requests;
    for (int i = 0; i < kBurst; ++i) requests.push_back(RecordingRequest::make({.path = kEchoPath}));
    // Sending from a second thread leaves this one free to run "main" meanwhile. The vector is
    // complete before the thread starts and is not changed afterwards, so both threads can read
    // it.
    std::thread sender([&] {
        for (const auto& request : requests) client->send(request, api(), nullptr);
    });
    const bool done = runUntilDone(requests, 60s);
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    sender.join();
    ASSERT_TRUE(done);
    for (const auto& request : requests) {
        ASSERT_EQ(request->outcomeCount(), 1u);
        const Outcome outcome = request->outcome();
        EXPECT_TRUE(outcome.onMain);
        EXPECT_TRUE(outcome.success) << outcome.code << " " << outcome.text;
    }
    const auto stats = service.routeStats("api", kEchoPath);
    // A total of 400 means nothing was lost or sent twice, and the peak in flight shows that the
    // limit of 2 held at the service.
    EXPECT_EQ(stats.total, static_cast<uint64_t>(kBurst));
    EXPECT_LE(stats.maxInFlight, kSlots);
}

TEST(ReachabilityConcurrency, StatusReadsRaceReportsSafely) {
    auto service = zorvel::platform::ManualNetworkReachability::create();
    std::atomic<bool> running{true};
    std::thread reader([&] {
        while (running.load()) {
            (void)service->isReachable();
            (void)service->currentRadioAccessTechnology();
        }
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < 3; ++t) {
        reporters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Thread 1 reports the opposite of threads 0 and 2 at the same i, so the status
                // keeps flipping under the reader.
                service->setStatus((i + t) % 2 ? zorvel_gen::NetworkStatus::kReachableViaWiFi
                                               : zorvel_gen::NetworkStatus::kNotReachable);
            }
        });
    }
    for (auto& thread : reporters) thread.join();
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    running.store(false);
    reader.join();
    // The last status left by the race depends on timing, so a known one is set before the check.
    service->setStatus(zorvel_gen::NetworkStatus::kReachableViaWiFi);
    EXPECT_TRUE(service->isReachable());
}

}  // namespace
}  // namespace quenrak::test
