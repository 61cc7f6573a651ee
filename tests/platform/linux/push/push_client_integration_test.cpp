// The push client against the local test service: the subscription on the
// wire, lines reaching "main" in order, each way a stream ends, cancelling,
// the cap, and one stream at a time per base URL.
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "tests/platform/linux/push/push_fixture.h"
#include "tests/support/capture_logger.h"

namespace quenrak::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testservice::push::StreamScript;
namespace push = testservice::push;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::string ended(const char* domain, int code) {
    return std::string("push stream ended (") + domain + " error " + std::to_string(code) + ")";
}

// Every callback on "main", exactly one end, and nothing after it.
void expectOneEndLast(PushRequest& request, const std::string& what) {
    const std::vector<PushEvent> events = request.events();
    ASSERT_FALSE(events.empty()) << what;
    EXPECT_EQ(request.endCount(), 1u) << what;
    EXPECT_FALSE(events.back().line) << what;
    for (const PushEvent& event : events) EXPECT_TRUE(event.onMain) << what;
}

using PushClient = PushClientFixture;

TEST_F(PushClient, TheSubscriptionIsAFormPostToTheBaseAndPath) {
    StreamScript stream;
    stream.send(push::resultFrame(0)).close();
    answerNext(stream);
    auto request = subscribe(std::make_shared<PushRequest>(
        std::unordered_map<std::string, std::string>{{"accessToken", "token-1"}, {"data", "{\"folders\":[1, 2]}"}},
        std::unordered_map<std::string, std::string>{{"X-Trace", "7"}}));
    ASSERT_TRUE(runMainUntil([&] { return request->ended(); }));

    const auto recorded = service.requestsTo("push", kSubscribePath);
    ASSERT_EQ(recorded.size(), 1u);
    const testservice::RecordedRequest& sent = recorded[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/push/subscribe/v1");
    EXPECT_EQ(sent.param("accessToken"), "token-1");
    EXPECT_EQ(sent.param("data"), "{\"folders\":[1, 2]}");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("X-Trace"), "7");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_FALSE(sent.header("Expect").has_value());
    EXPECT_EQ(sent.header("Content-Length"), std::to_string(sent.bodySize));
}

TEST_F(PushClient, LinesReachMainOneByOneInStreamOrder) {
    // 50 frames with flush points after every header byte and inside every
    // length of two bytes or more.
    std::string frames = push::resultFrame(0);
    std::vector<size_t> cuts;
    std::vector<std::string> expected;
    auto add = [&](const std::string& frame) {
        cuts.push_back(frames.size() + 1);
        if (static_cast<uint8_t>(frame[1]) & 0x80) cuts.push_back(frames.size() + 2);
        frames += frame;
    };
    for (int i = 0; i < 48; ++i) {
        if (i % 7 == 3) {
            add(push::frame(5, 0, std::string(150, 'i')));
            continue;
        }
        std::vector<std::string> lines = {"{\"resultCode\":200,\"seq\":" + std::to_string(i) + "}"};
        if (i % 5 == 0) lines.push_back(std::string(130 + i, 'w'));
        if (i == 20) lines.push_back(std::string(20000, 'L'));
        add(push::dataFrame(lines));
        expected.insert(expected.end(), lines.begin(), lines.end());
    }
    add(bytes({0xA0, 0x84, 0x80, 0x00}) + "last");
    expected.push_back("last");
    StreamScript stream;
    stream.sendCut(frames, cuts, 1ms).close();
    answerNext(stream);

    auto request = subscribe();
    ASSERT_TRUE(runMainUntil([&] { return request->ended(); }, 20s));
    EXPECT_EQ(request->lines(), expected);
    expectOneEndLast(*request, "closed");
    EXPECT_EQ(request->end().code, 2);
    EXPECT_EQ(request->end().text, ended("CFStreamError", 2));
}

TEST_F(PushClient, EachCauseEndsTheStreamWithItsCode) {
    const std::string before = push::dataFrame({"before"});
    auto framesThenHold = [&](const std::string& tail) {
        StreamScript stream;
        // The server keeps the stream open: the client ends it by itself.
        stream.send(push::resultFrame(0) + before).pause(5ms).send(tail).hold();
        return stream;
    };
    auto framesThen = [&](const std::string& tail, bool drop) {
        StreamScript stream;
        stream.send(push::resultFrame(0) + before).pause(5ms).send(tail);
        drop ? stream.drop() : stream.close();
        return stream;
    };
    const std::string oversized = bytes({0xA0, 0x81, 0x80, 0x40}) + std::string(4096, 'm');
    const struct {
        const char* what;
        StreamScript stream;
        int status;
        std::vector<std::string> lines;
        int code;
        const char* domain;
    } cases[] = {
        {"refused with return code 1", framesThenHold(bytes({0x11, 0x00})), 200, {"before"}, 5, "KVChunkedPushError"},
        {"refused with return code 2", framesThenHold(bytes({0x12, 0x00})), 200, {"before"}, 6, "KVChunkedPushError"},
        {"refused with another code", framesThenHold(bytes({0x13, 0x00})), 200, {"before"}, 4, "KVChunkedPushError"},
        {"ended by the server (kind 2)", framesThenHold(bytes({0x20, 0x00})), 200, {"before"}, 4, "KVChunkedPushError"},
        {"ended by the server (kind 3)", framesThenHold(bytes({0x30, 0x00})), 200, {"before"}, 4, "KVChunkedPushError"},
        {"a payload of 1 MiB + 1", framesThenHold(oversized), 200, {"before"}, 7, "KVChunkedPushError"},
        {"an unknown kind is ignored", framesThen(push::frame(5, 3, "abc") + push::dataFrame({"after"}), false), 200,
         {"before", "after"}, 2, "CFStreamError"},
        {"the connection dropped inside a frame", framesThen(bytes({0xA0, 0x05}) + "ab", true), 200, {"before"}, 2,
         "CFStreamError"},
        {"the body ended", framesThen("", false), 200, {"before"}, 2, "CFStreamError"},
        {"a status other than 200, frames in its body", framesThen(push::dataFrame({"not read"}), false), 500, {}, 4,
         "KVChunkedPushError"},
    };
    for (const auto& c : cases) {
        answerNext(c.stream, c.status);
        auto request = subscribe();
        ASSERT_TRUE(runMainUntil([&] { return request->ended(); })) << c.what;
        EXPECT_EQ(request->lines(), c.lines) << c.what;
        expectOneEndLast(*request, c.what);
        EXPECT_EQ(request->end().code, c.code) << c.what;
        EXPECT_EQ(request->end().text, ended(c.domain, c.code)) << c.what;
    }
    // The client left every held stream itself.
    EXPECT_TRUE(service.waitForInFlight("push", kSubscribePath, 0, 5s));
}

TEST_F(PushClient, ARedirectIsNotFollowed) {
    StreamScript stream;
    stream.send(push::dataFrame({"not read"})).close();
    testservice::Reply reply = stream.reply(302);
    reply.headers.emplace_back("Location", service.baseUrl("api") + "/elsewhere");
    service.script("push", kSubscribePath, testservice::faults::answer(reply));
    auto request = subscribe();
    ASSERT_TRUE(runMainUntil([&] { return request->ended(); }));
    EXPECT_TRUE(request->lines().empty());
    EXPECT_EQ(request->end().code, 4);
    EXPECT_TRUE(service.requestsTo("api", "elsewhere").empty());
}

TEST_F(PushClient, CancelEndsWith8AtOnceAndNothingFollows) {
    for (const bool fromOtherThread : {false, true}) {
        StreamScript stream;
        stream.send(push::resultFrame(0)).repeat(push::dataFrame({"tick"}), 20ms);
        answerNext(stream);
        auto request = subscribe();
        ASSERT_TRUE(runMainUntil([&] { return request->lineCount() >= 3; }));

        const auto cancelledAt = Clock::now();
        if (fromOtherThread) {
            std::thread([&] { request->cancelable()->Cancel(); }).join();
        } else {
            request->cancelable()->Cancel();
        }
        ASSERT_TRUE(runMainUntil([&] { return request->ended(); }, 5s));
        EXPECT_LT(Clock::now() - cancelledAt, 1200ms);
        EXPECT_EQ(request->end().code, 8);
        EXPECT_EQ(request->end().text, ended("KVChunkedPushError", 8));

        request->cancelable()->Cancel();
        runMainFor(200ms);
        expectOneEndLast(*request, fromOtherThread ? "from another thread" : "from main");
        EXPECT_TRUE(service.waitForInFlight("push", kSubscribePath, 0, 5s));
    }
}

TEST_F(PushClient, ASecondSubscriptionStartsOnlyAfterTheFirstEnds) {
    StreamScript first;
    first.send(push::resultFrame(0) + push::dataFrame({"first"})).hold().send(push::frame(push::kServerEnd, 0)).hold();
    StreamScript second;
    second.send(push::dataFrame({"second"})).close();
    answerNext(first);
    answerNext(second);

    auto one = subscribe();
    auto two = subscribe();
    ASSERT_TRUE(runMainUntil([&] { return one->lineCount() == 1; }));
    runMainFor(300ms);
    EXPECT_EQ(service.requestsTo("push", kSubscribePath).size(), 1u);
    EXPECT_TRUE(two->events().empty());

    // The second goes out once the network side has seen the first end,
    // which may be before "main" hears of that end.
    const auto released = std::chrono::steady_clock::now();
    first.release();
    ASSERT_TRUE(runMainUntil([&] { return two->ended(); }));
    EXPECT_EQ(one->end().code, 4);
    EXPECT_EQ(two->lines(), std::vector<std::string>{"second"});
    EXPECT_EQ(two->end().code, 2);
    const auto recorded = service.requestsTo("push", kSubscribePath);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_GE(recorded[1].receivedAt, released);
}

TEST_F(PushClient, ASubscriptionCancelledWhileWaitingIsNeverSent) {
    StreamScript first;
    first.send(push::resultFrame(0) + push::dataFrame({"first"})).hold();
    answerNext(first);
    auto one = subscribe();
    auto two = subscribe();
    ASSERT_TRUE(runMainUntil([&] { return one->lineCount() == 1; }));

    two->cancelable()->Cancel();
    ASSERT_TRUE(runMainUntil([&] { return two->ended(); }, 2s));
    EXPECT_EQ(two->end().code, 8);
    EXPECT_FALSE(one->ended());

    one->cancelable()->Cancel();
    ASSERT_TRUE(runMainUntil([&] { return one->ended(); }, 2s));
    runMainFor(200ms);
    EXPECT_EQ(service.requestsTo("push", kSubscribePath).size(), 1u);
    expectOneEndLast(*two, "cancelled while waiting");
}

TEST_F(PushClient, SubscriptionsToOtherBaseUrlsRunAlongside) {
    StreamScript held;
    held.send(push::resultFrame(0) + push::dataFrame({"open"})).hold();
    answerNext(held);
    answerNext(held);
    auto one = subscribe();
    auto two = subscribe(std::make_shared<PushRequest>(),
                         "http://localhost:" + std::to_string(service.port()) + "/push");
    ASSERT_TRUE(runMainUntil([&] { return one->lineCount() == 1 && two->lineCount() == 1; }));
    for (auto& request : {one, two}) request->cancelable()->Cancel();
    ASSERT_TRUE(runMainUntil([&] { return one->ended() && two->ended(); }));
}

TEST_F(PushClient, TheCapEndsAStreamThatKeepsReceivingData) {
    makeClient(1500ms);
    StreamScript stream;
    stream.send(push::resultFrame(0)).repeat(push::dataFrame({"tick"}), 50ms);
    answerNext(stream);
    const auto sentAt = Clock::now();
    auto request = subscribe();
    ASSERT_TRUE(runMainUntil([&] { return request->ended(); }, 10s));
    const auto lasted = request->end().at - sentAt;
    EXPECT_GE(lasted, 1400ms);
    EXPECT_LT(lasted, 2700ms);
    EXPECT_GE(request->lineCount(), 10u);
    expectOneEndLast(*request, "capped");
    EXPECT_EQ(request->end().code, 4);
    EXPECT_EQ(request->end().text, ended("KVSubOperationTimeout", 4));
}

TEST_F(PushClient, ASubscriptionThatCannotGoOutFailsAtOnceUnsent) {
    const std::string port = std::to_string(service.port());
    const struct {
        const char* what;
        std::string baseUrl;
        std::unordered_map<std::string, std::string> headers;
        std::string method;
    } cases[] = {
        {"no base address", "", {}, "POST"},
        {"not a URL", "push.example.test/push", {}, "POST"},
        {"another scheme", "ftp://127.0.0.1:" + port + "/push", {}, "POST"},
        {"plain http outside loopback", "http://push.example.test/push", {}, "POST"},
        {"a line break in a header value", service.baseUrl("push"), {{"X-Trace", "1\r\nX-Forged: 2"}}, "POST"},
        {"a malformed method", service.baseUrl("push"), {}, "PO ST"},
    };
    for (const auto& c : cases) {
        auto request = std::make_shared<PushRequest>(std::unordered_map<std::string, std::string>{{"accessToken", "t"}},
                                                     c.headers, c.method);
        client->send(request, c.baseUrl, nullptr);
        ASSERT_TRUE(runMainUntil([&] { return request->ended(); }, 2s)) << c.what;
        expectOneEndLast(*request, c.what);
        EXPECT_EQ(request->end().code, -999) << c.what;
        EXPECT_EQ(request->cancelable(), nullptr) << c.what;
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(PushClient, AClientGoingAwayEndsItsStreamsOnce) {
    StreamScript held;
    held.send(push::resultFrame(0) + push::dataFrame({"open"})).hold();
    answerNext(held);
    auto running = subscribe();
    auto waiting = subscribe();
    ASSERT_TRUE(runMainUntil([&] { return running->lineCount() == 1; }));
    client.reset();
    ASSERT_TRUE(runMainUntil([&] { return running->ended() && waiting->ended(); }, 2s));
    runMainFor(100ms);
    for (auto& request : {running, waiting}) {
        expectOneEndLast(*request, "client gone");
        EXPECT_EQ(request->end().code, 8);
    }
}

TEST_F(PushClient, TheServiceAcceptsAnAccountsSubscriptionAndHoldsItOpen) {
    service.addAccount("user@example.test", "token-1");
    auto accepted = subscribe();
    ASSERT_TRUE(service.waitForInFlight("push", kSubscribePath, 1, 5s));
    runMainFor(300ms);
    EXPECT_FALSE(accepted->ended());
    accepted->cancelable()->Cancel();
    ASSERT_TRUE(runMainUntil([&] { return accepted->ended(); }, 2s));
    EXPECT_EQ(accepted->end().code, 8);

    auto refused = subscribe(std::make_shared<PushRequest>(
        std::unordered_map<std::string, std::string>{{"accessToken", "someone-else"}}));
    ASSERT_TRUE(runMainUntil([&] { return refused->ended(); }));
    EXPECT_EQ(refused->end().code, 5);
}

// The application's logger as the push client calls it.
class RecordingPlatformLogger final : public zorvel_gen::Logger {
public:
    void debug(const std::string& message) override { add("debug", message); }
    void info(const std::string& message) override { add("info", message); }
    void warning(const std::string& message) override { add("warning", message); }
    void error(const std::string& message) override { add("error", message); }
    std::string getLogArchive() override { return ""; }

    std::vector<std::string> lines() {
        // Its calls are made on the thread "log": wait for those posted so far.
        zorvel::Logger::getLogThread()->DispatchSync([] {});
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void add(const char* level, const std::string& message) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(level) + " " + message);
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(PushClient, LogsNameNeitherTheTokenNorProxyCredentials) {
    ScopedCaptureLogger coreLog;
    auto platformLog = std::make_shared<RecordingPlatformLogger>();
    client->setLogger(platformLog);
    // Read by libcurl for https addresses only, so this stream goes direct.
    ::setenv("https_proxy", "http://proxy-user:QSECRET-proxy@proxy.example.test:3128", 1);
    StreamScript stream;
    stream.send(push::resultFrame(0) + push::dataFrame({"{\"resultCode\":200}"})).drop();
    answerNext(stream);
    auto request = subscribe(std::make_shared<PushRequest>(
        std::unordered_map<std::string, std::string>{{"accessToken", "QSECRET-push-token"}}));
    ASSERT_TRUE(runMainUntil([&] { return request->ended(); }));
    client.reset();
    ::unsetenv("https_proxy");

    const std::vector<std::string> lines = platformLog->lines();
    bool proxyLine = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("QSECRET"), std::string::npos) << line;
        if (line.rfind("info <ZorvelChunkOperation> set read stream with proxy setting", 0) == 0) {
            proxyLine = true;
            EXPECT_NE(line.find("https_proxy = http://proxy.example.test:3128"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(proxyLine);
    EXPECT_FALSE(coreLog->lines().empty());
    EXPECT_FALSE(coreLog->contains("QSECRET"));
}

}  // namespace
}  // namespace quenrak::test
