// The push client used from many threads at once: subscriptions sent and
// cancelled from worker threads (the same handle from two of them) while
// lines flow, and the client going away with streams still open. Every
// request ends exactly once, last, on "main".
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/linux/push/push_fixture.h"

namespace quenrak::test {
namespace {

using namespace std::chrono_literals;
using testservice::push::StreamScript;
namespace push = testservice::push;

using PushClientThreads = PushClientFixture;

TEST_F(PushClientThreads, SendAndCancelFromManyThreadsEndEachOnce) {
    // Every subscription gets a stream that keeps sending.
    StreamScript stream;
    stream.send(push::resultFrame(0)).repeat(push::dataFrame({"{\"resultCode\":200}", "tick"}), 2ms);
    service.script("push", kSubscribePath, testservice::faults::sticky(testservice::faults::answer(stream.reply())));
    // Two base addresses, so that streams run side by side as well as queue.
    const std::vector<std::string> bases = {service.baseUrl("push"),
                                            "http://localhost:" + std::to_string(service.port()) + "/push"};

    constexpr int kThreads = 4;
    constexpr int kPerThread = 3;
    std::vector<std::shared_ptr<PushRequest>> requests;
    for (int i = 0; i < kThreads * kPerThread; ++i) requests.push_back(std::make_shared<PushRequest>());

    std::atomic<int> sent{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int k = 0; k < kPerThread; ++k) {
                auto& request = requests[t * kPerThread + k];
                client->send(request, bases[(t + k) % bases.size()], nullptr);
                sent.fetch_add(1);
            }
        });
    }
    for (auto& worker : workers) worker.join();
    ASSERT_EQ(sent.load(), kThreads * kPerThread);

    // Let the first of each queue carry lines, then cancel everything from
    // two threads at once, racing the network thread and each other.
    ASSERT_TRUE(runMainUntil([&] {
        size_t streaming = 0;
        for (auto& request : requests) streaming += request->lineCount() > 0 ? 1 : 0;
        return streaming >= bases.size();
    }));
    std::vector<std::thread> cancellers;
    for (int c = 0; c < 2; ++c) {
        cancellers.emplace_back([&, c] {
            for (size_t i = 0; i < requests.size(); ++i) {
                auto& request = requests[c == 0 ? i : requests.size() - 1 - i];
                if (auto handle = request->cancelable()) handle->Cancel();
            }
        });
    }
    for (auto& canceller : cancellers) canceller.join();

    ASSERT_TRUE(runMainUntil(
        [&] {
            for (auto& request : requests) {
                if (!request->ended()) return false;
            }
            return true;
        },
        10s));
    runMainFor(100ms);
    for (auto& request : requests) {
        const auto events = request->events();
        EXPECT_EQ(request->endCount(), 1u);
        EXPECT_FALSE(events.back().line);
        EXPECT_EQ(request->end().code, 8);
        for (const auto& event : events) EXPECT_TRUE(event.onMain);
    }
}

TEST_F(PushClientThreads, AClientDestroyedWhileStreamsRunEndsThemOnce) {
    StreamScript stream;
    stream.send(push::resultFrame(0)).repeat(push::dataFrame({"tick"}), 1ms);
    service.script("push", kSubscribePath, testservice::faults::sticky(testservice::faults::answer(stream.reply())));
    std::vector<std::shared_ptr<PushRequest>> requests;
    for (int i = 0; i < 3; ++i) requests.push_back(std::make_shared<PushRequest>());
    std::thread sender([&] {
        for (auto& request : requests) client->send(request, service.baseUrl("push"), nullptr);
    });
    sender.join();
    ASSERT_TRUE(runMainUntil([&] { return requests[0]->lineCount() > 5; }));

    // Destroyed on another thread while the network thread is mid-stream
    // and "main" has lines queued.
    std::thread([&] { client.reset(); }).join();
    ASSERT_TRUE(runMainUntil([&] {
        for (auto& request : requests) {
            if (!request->ended()) return false;
        }
        return true;
    }));
    runMainFor(100ms);
    for (auto& request : requests) {
        EXPECT_EQ(request->endCount(), 1u);
        EXPECT_FALSE(request->events().back().line);
        EXPECT_EQ(request->end().code, 8);
    }
}

}  // namespace
}  // namespace quenrak::test
