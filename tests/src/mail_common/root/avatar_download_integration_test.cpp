// Avatar downloads against the local test service: the request, the image
// reaching the data callback, not-found answers remembered for 300 seconds
// in a cache of 50 addresses (on the task engine's hand-moved clock), other
// failures, cancelling, and the access token kept out of the logs.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "driver/rpc/rpc_client_factory.h"
#include "src/mail_common/root/avatar_download.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "driver/util/clock.h"
#include "platform/linux/main_loop.h"
#include "tests/service/auth_support.h"
#include "tests/support/capture_logger.h"
#include "tests/src/skeleton/main_loop_wait.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace {

using namespace std::chrono_literals;
namespace testservice = quenrak::testservice;

// Downloads avatars from a test service running in the fixture's world and checks both ends: what
// the callbacks heard and which requests the service received. The start helper launches a
// download and returns a record that the callbacks fill; fetch also runs the main loop until an
// answer is in. An answer from the miss cache is already in the record when start returns, so
// tests read it without running the loop. The request count per address then tells a cached answer
// from one of the service.
constexpr const char* kAvatarEmail = "ada@example.com";
// Given to the service's account and to the client alike, and the very text the log test looks
// for.
constexpr const char* kToken = "token-ada@example.com";
constexpr const char* kPath = "v1/avatar4other";

// The main loop's timers and the task engine's clock, moved together by hand
// (the miss cache reads the latter).
class HandMovedTime {
public:
    HandMovedTime() {
        zorvel::platform::MainLoop::instance()->setTimeSource(clock_);
        // The lambda below keeps its own reference to the clock, so it does not depend on this
        // object.
        const auto clock = clock_;
        // Read before the source is replaced, so the moved time continues from the time in force;
        // running the clock 299 s forward moves NowSeconds 299 s forward.
        const int64_t start = wan::NowSeconds();
        wan::SetNowSecondsSource([clock, start] {
            return start + std::chrono::duration_cast<std::chrono::seconds>(clock->now().time_since_epoch()).count();
        });
    }
    // Both sources are set for the whole process, so without this reset later tests would go on
    // reading a clock that nobody moves.
    ~HandMovedTime() {
        wan::SetNowSecondsSource(nullptr);
        zorvel::platform::MainLoop::instance()->setTimeSource(nullptr);
    }
    // One clock feeds both time sources, so a single call moves the loop's timers and the age of
    // cached misses together.
    void runFor(std::chrono::seconds seconds) { zorvel::platform::MainLoop::instance()->runFor(seconds); }

private:
    const std::shared_ptr<zorvel::platform::ManualClock> clock_ = std::make_shared<zorvel::platform::ManualClock>();
};

// The callbacks count instead of setting a flag, so a second answer, or data together with a
// failure, shows up in the checks.
struct AvatarDownloadHeard {
    int data = 0;
    std::string bytes;
    std::string mimeType;
    int failures = 0;
    int64_t code = 0;
    std::string message;
    std::string domain;
    bool done() const { return data + failures > 0; }
};

using DataCallback = wan::_cbwrapper<zorvel_gen::DataCallback, void, const std::vector<uint8_t>&, const std::string&>;
using Failback =
    wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;

class AvatarDownload : public ::testing::Test {
protected:
    AvatarDownload() {
        world.Start();
        account = world.module->SignIn(kAvatarEmail);
        world.service.addAccount(kAvatarEmail, kToken);
        // The client must send the token the service was just given, or the service would not
        // accept the requests.
        wan::RPCClientFactory::sharedInstance()->get_client(kAvatarEmail)->setToken(kToken);
        download = std::make_shared<wan::AvatarDownload>(wan::SDKContext::sharedInstance(), account);
    }
    // Drains the main loop while the members still exist; they are destroyed only after this body.
    ~AvatarDownload() override { quenrak::test::drainMain(); }

    void addImage(const std::string& email, std::string bytes, std::string mimeType) {
        world.service.state().with([&](testservice::StateData& d) {
            d.avatars.images[email] = {std::move(bytes), std::move(mimeType)};
            // The value is not used; the lambda just gives with something to return.
            return 0;
        });
    }
    // This count is separate from the list of received requests: a stalled request is in that list
    // but not counted here, which the cancel test relies on.
    int requestsFor(const std::string& email) {
        return world.service.state().with([&](testservice::StateData& d) { return d.avatars.requestsFor(email); });
    }

    // Starts a download; the answer lands in the returned record.
    std::shared_ptr<AvatarDownloadHeard> start(const std::string& email, int32_t avatarSpec = 2, bool withFailback = true,
                                 std::shared_ptr<zorvel_gen::ICancel>* handle = nullptr) {
        // Both callbacks share ownership of the record, so an answer that comes after the test let
        // go of it still has somewhere to write.
        auto heard = std::make_shared<AvatarDownloadHeard>();
        auto data = std::make_shared<DataCallback>([heard](const std::vector<uint8_t>& bytes, const std::string& mime) {
            heard->data++;
            heard->bytes.assign(bytes.begin(), bytes.end());
            heard->mimeType = mime;
        });
        auto failback = std::make_shared<Failback>([heard](int64_t code, const std::string& msg, const std::string& domain) {
            heard->failures++;
            heard->code = code;
            heard->message = msg;
            heard->domain = domain;
        });
        auto cancel = download->DownloadAvatar(email, avatarSpec, 1, data, withFailback ? failback : nullptr);
        // Stays null when the answer came from the cache, since nothing is left to cancel.
        if (handle) *handle = cancel;
        return heard;
    }
    // Downloads and waits for the answer (the failback or the data).
    std::shared_ptr<AvatarDownloadHeard> fetch(const std::string& email) {
        auto heard = start(email);
        // An ASSERT cannot be used in a function that returns a value, so a timeout is noted here
        // and the caller gets an unfilled record.
        EXPECT_TRUE(quenrak::test::runMainUntil([&] { return heard->done(); })) << email;
        // Runs what is still queued, so that a second answer would be counted before the caller
        // looks.
        quenrak::test::drainMain();
        return heard;
    }

    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<wan::AvatarDownload> download;
};

TEST_F(AvatarDownload, TheImageAndItsTypeReachTheDataCallbackFromOneTokenBearingGet) {
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end.
    const std::string png("\x89PNG\r\n\x1a\n\x00\x01", 10);
    addImage("bo@example.com", png, "image/png");
    std::shared_ptr<zorvel_gen::ICancel> handle;
    // Spec 3 differs from the helper's default of 2, so the request shows that the argument was
    // passed through.
    auto heard = start("bo@example.com", 3, true, &handle);
    EXPECT_NE(handle, nullptr);
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return heard->done(); }));
    quenrak::test::drainMain();
    EXPECT_EQ(heard->data, 1);
    EXPECT_EQ(heard->bytes, png);
    EXPECT_EQ(heard->mimeType, "image/png");
    EXPECT_EQ(heard->failures, 0);

    const auto requests = world.service.requestsTo("content", kPath);
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    // Comparing parsed JSON ignores the order of the fields, yet an additional field would fail,
    // so the third argument of DownloadAvatar must not appear here.
    EXPECT_EQ(nlohmann::json::parse(testservice::auth_support::param(request, "data")),
              nlohmann::json({{"email", "bo@example.com"}, {"avatarSpec", 3}}));
    EXPECT_EQ(testservice::auth_support::param(request, "accesstoken"), kToken);
    EXPECT_EQ(request.token.verdict, testservice::TokenVerdict::Accepted);
}

// Asked at 0 s, answered from the cache at 299 s, asked again at 300 s, and from the cache once
// more at 599 s.
TEST_F(AvatarDownload, ANotFoundAnswerBlocksTheAddressForThreeHundredSeconds) {
    HandMovedTime time;
    auto first = fetch("nobody@example.com");
    EXPECT_EQ(first->failures, 1);
    EXPECT_EQ(first->code, 13);
    EXPECT_EQ(first->message, "avatar not found");
    EXPECT_EQ(first->data, 0);
    EXPECT_EQ(requestsFor("nobody@example.com"), 1);

    // 299 s later the cache answers before DownloadAvatar returns.
    time.runFor(299s);
    std::shared_ptr<zorvel_gen::ICancel> handle;
    auto cached = start("nobody@example.com", 2, true, &handle);
    // The missing handle marks an answer given inside the call.
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(cached->failures, 1);
    EXPECT_EQ(cached->code, 13);
    EXPECT_EQ(cached->message, "avatar not found");
    EXPECT_EQ(cached->domain, "");
    EXPECT_EQ(requestsFor("nobody@example.com"), 1);

    // At 300 s the service is asked again, and its answer renews the entry.
    time.runFor(1s);
    auto again = fetch("nobody@example.com");
    EXPECT_EQ(again->code, 13);
    EXPECT_EQ(requestsFor("nobody@example.com"), 2);
    // Now 599 s after the first miss but 299 s after the second: a cached answer here proves that
    // the second miss replaced the time of the first.
    time.runFor(299s);
    EXPECT_EQ(start("nobody@example.com")->code, 13);
    EXPECT_EQ(requestsFor("nobody@example.com"), 2);
}

TEST_F(AvatarDownload, TheCacheKeepsTheFiftyMostRecentlyUsedMisses) {
    HandMovedTime time;
    auto address = [](int i) { return "miss" + std::to_string(i) + "@example.com"; };
    // Fills the cache exactly, with addresses 0 to 49, so the next new miss has to push one out.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(fetch(address(i))->code, 13);
    // A lookup makes the first the most recent, so the second goes next.
    EXPECT_EQ(start(address(0))->failures, 1);
    // Address 50 takes the place of address 1, now the least recently used, while address 0
    // survives through its lookup.
    EXPECT_EQ(fetch(address(50))->code, 13);
    EXPECT_EQ(start(address(0))->failures, 1);
    EXPECT_EQ(requestsFor(address(0)), 1);
    // Its entry is gone, so this goes to the service and the count rises from 1 to 2.
    fetch(address(1));
    EXPECT_EQ(requestsFor(address(1)), 2);

    // Without the lookup, the 51st miss evicts the first.
    download = std::make_shared<wan::AvatarDownload>(wan::SDKContext::sharedInstance(), account);
    // 100 to 150 inclusive are 51 addresses, one more than fits; recording 150 drops 100.
    for (int i = 100; i <= 150; ++i) fetch(address(i));
    EXPECT_EQ(start(address(150))->failures, 1);
    // Must come before the fetch of address 100: that records a miss in a full cache and would
    // evict 101 if it had not just been looked up.
    EXPECT_EQ(start(address(101))->failures, 1);
    fetch(address(100));
    EXPECT_EQ(requestsFor(address(100)), 2);
    EXPECT_EQ(requestsFor(address(101)), 1);
}

TEST_F(AvatarDownload, OnlyNotFoundIsRememberedAlsoWithoutAFailback) {
    // Without a failback the miss is still recorded.
    start("quiet@example.com", 2, false);
    // No callback will report this miss, so the wait polls the cache itself.
    EXPECT_TRUE(quenrak::test::runMainUntil([&] {
        int64_t since = 0;
        return download->missCache().RecentMiss("quiet@example.com", wan::NowSeconds(), since);
    }));
    EXPECT_EQ(start("quiet@example.com")->failures, 1);
    EXPECT_EQ(requestsFor("quiet@example.com"), 1);

    // Any other failure reaches the failback and is not remembered.
    const auto sent = [&] { return world.service.requestsTo("content", kPath).size(); };
    // Taken after the requests for the quiet address, so the final sum covers the other address
    // alone.
    const size_t before = sent();
    // Translated as every server failure is.
    const std::pair<testservice::FaultScript, int64_t> faults[] = {
        {testservice::faults::resultCode(1001, "bad"), 15},
        {testservice::faults::status(500), 300},
    };
    for (const auto& [fault, code] : faults) {
        world.service.script("content", kPath, fault);
        auto failed = fetch("other@example.com");
        EXPECT_EQ(failed->failures, 1);
        EXPECT_EQ(failed->code, code) << failed->message;
    }
    // The scripted faults are used up, so the service gives its normal not-found answer. Had
    // either failure been remembered, one of the three requests (two faults and this one) would be
    // absent.
    EXPECT_EQ(fetch("other@example.com")->code, 13);
    EXPECT_EQ(sent(), before + 3);
}

TEST_F(AvatarDownload, AFailureAfterTheRootWentStillReachesTheFailback) {
    // The delay keeps the request under way while the download object is released below.
    world.service.script("content", kPath, testservice::faults::delay(100ms));
    auto heard = start("late@example.com");
    // Drops the fixture's reference before the answer is in; the failback must still be called.
    download.reset();
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return heard->done(); }));
    EXPECT_EQ(heard->failures, 1);
    EXPECT_EQ(heard->code, 13);
}

TEST_F(AvatarDownload, ACancelledDownloadIsAnsweredOnceWithoutData) {
    // The image exists, so a reply that slipped through after the cancel would show as data.
    addImage("bo@example.com", "gif", "image/gif");
    world.service.script("content", kPath, testservice::faults::stall());
    std::shared_ptr<zorvel_gen::ICancel> handle;
    auto heard = start("bo@example.com", 2, true, &handle);
    // Waits until the service has received the request but not yet handled it, so the cancel hits
    // a download in flight and not one still to be sent.
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return requestsFor("bo@example.com") == 0 &&
                                                       !world.service.requestsTo("content", kPath).empty(); }));
    ASSERT_NE(handle, nullptr);
    handle->cancel();
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return heard->done(); }));
    // Lets the held reply go after the cancel was answered, to see whether it causes a second
    // callback.
    world.service.releaseStalled();
    // The condition is never true, so the loop runs for the full 200 ms and a late reply has time
    // to arrive.
    quenrak::test::runMainUntil([] { return false; }, 200ms);
    EXPECT_EQ(heard->failures, 1);
    EXPECT_EQ(heard->data, 0);
}

// Returns an address that carries the token, so any code logging the whole address would be
// caught, and notes its arguments for the test.
class TokenURLProvider final : public wan::AvatarURLProvider {
public:
    std::string GetAvatarURL(const std::string& accountEmail, const std::string& email, int32_t avatarSpec,
                             int32_t) override {
        asked.push_back(accountEmail + "|" + email + "|" + std::to_string(avatarSpec));
        return "http://content.test/v1/avatar4other?data=x&accesstoken=" + std::string(kToken);
    }
    std::vector<std::string> asked;
};

TEST_F(AvatarDownload, TheAccessTokenOfAvatarAddressesNeverReachesTheLog) {
    quenrak::test::ScopedCaptureLogger log;
    // No provider at all: not even the one an attachments kit installed by
    // an earlier test of the program leaves for the process.
    wan::AvatarDownload::SetDefaultAvatarURLProvider(nullptr);
    EXPECT_EQ(download->GetAvatarURL("bo@example.com", 2, 1), "");
    auto provider = std::make_shared<TokenURLProvider>();
    download->SetAvatarURLProvider(provider);
    // The caller gets the token in the address, so its absence from the log is not due to a
    // missing token.
    EXPECT_NE(download->GetAvatarURL("bo@example.com", 2, 1).find(kToken), std::string::npos);
    EXPECT_EQ(provider->asked, std::vector<std::string>{std::string(kAvatarEmail) + "|bo@example.com|2"});

    // One image, one not-found answer from the service and one from the cache: three ways a
    // download can end, each with a chance to log.
    addImage("bo@example.com", "png", "image/png");
    fetch("bo@example.com");
    fetch("nobody@example.com");
    start("nobody@example.com");  // answered from the cache, with a log line
    quenrak::test::CaptureLogger::flush();
    // A line known to be logged must be found first; with an empty log the check for the token
    // would prove nothing.
    EXPECT_TRUE(log->contains("email(nobody@example.com) avatar not found since"));
    EXPECT_FALSE(log->contains(kToken));
}

}  // namespace
