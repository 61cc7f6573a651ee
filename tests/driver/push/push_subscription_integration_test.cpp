// A push subscription as the core sends it: through the service API client,
// which hands requests of the service "push" to the injected push client.
// Each line of the stream is one JSON reply to the request; the end of the
// stream is its last failure.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/linux_push_client.h"
#include "tests/driver/rpc/rpc_integration_fixture.h"
#include "tests/service/push_script.h"

namespace quenrak::test {
namespace {

namespace push = testservice::push;

const wan::ApiDefinition& subscribeDefinition() {
    static const auto* definition = new wan::ApiDefinition("push_subscribe_test", "subscribe/v1", "POST", "push", {},
                                                           {"folders"}, "data", "", false, false, "");
    return *definition;
}

struct Heard {
    bool success;
    int32_t code;
    std::string message;
    bool onMain;
};

class Subscription : public ServiceClientTest {
protected:
    Subscription() {
        subscribeDefinition();
        wan::PlatformImpHolder::sharedInstance()->push_client = pushClient;
    }

    std::shared_ptr<FieldsRequest> subscribe() {
        auto request = std::make_shared<FieldsRequest>(
            "push_subscribe_test", [](const auto& s) { s->setString("folders", "[1,2]"); });
        auto record = [this](bool success, const std::shared_ptr<wan::ApiBaseResponse>& response) {
            std::lock_guard lock(mutex);
            heard.push_back({success, response ? response->resultCode : 0, response ? response->resultMsg : "",
                             zorvel::platform::MainLoop::instance()->isCurrentThread()});
        };
        request->onSuccess = [record](const auto& response) { record(true, response); };
        request->onFailure = [record](const auto& response) { record(false, response); };
        client->send(request, nullptr);
        return request;
    }

    size_t heardCount() {
        std::lock_guard lock(mutex);
        return heard.size();
    }

    std::shared_ptr<zorvel::platform::LinuxPushClient> pushClient =
        std::make_shared<zorvel::platform::LinuxPushClient>();
    std::mutex mutex;
    std::vector<Heard> heard;
};

TEST_F(Subscription, EachLineIsOneReplyAndTheEndIsTheLastFailure) {
    push::StreamScript stream;
    stream.send(push::resultFrame(0))
        .send(push::dataFrame({"{\"resultCode\":200,\"resultMsg\":\"\",\"data\":{\"n\":1}}",
                               "{\"resultCode\":1001,\"resultMsg\":\"busy\"}"}))
        .send(push::frame(push::kServerEnd, 0))
        .hold();
    service.script("push", "subscribe/v1", testservice::faults::answer(stream.reply()));
    subscribe();
    ASSERT_TRUE(runMainUntil([&] { return heardCount() == 3; }, std::chrono::seconds(10)));
    runMainUntil([] { return false; }, std::chrono::milliseconds(100));

    std::lock_guard lock(mutex);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_TRUE(heard[0].success);
    EXPECT_EQ(heard[0].code, 200);
    EXPECT_FALSE(heard[1].success);
    EXPECT_EQ(heard[1].code, 1001);
    EXPECT_EQ(heard[1].message, "busy");
    EXPECT_FALSE(heard[2].success);
    EXPECT_EQ(heard[2].code, 4);
    EXPECT_EQ(heard[2].message, "push stream ended (KVChunkedPushError error 4)");
    for (const Heard& h : heard) EXPECT_TRUE(h.onMain);

    // The token travelled as "accessToken", in the form body.
    const auto sent = service.requestsTo("push", "subscribe/v1");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].token.verdict, testservice::TokenVerdict::Accepted);
    EXPECT_EQ(sent[0].param("folders"), "[1,2]");
    EXPECT_EQ(sent[0].param("lang"), "en");
}

TEST_F(Subscription, CancellingTheRequestEndsTheStreamWith8) {
    // The service's own route: an account's subscription is accepted and
    // held open.
    auto request = subscribe();
    ASSERT_TRUE(service.waitForInFlight("push", "subscribe/v1", 1, std::chrono::seconds(5)));
    request->cancel();
    ASSERT_TRUE(runMainUntil([&] { return heardCount() == 1; }, std::chrono::seconds(3)));
    std::lock_guard lock(mutex);
    EXPECT_FALSE(heard[0].success);
    EXPECT_EQ(heard[0].code, 8);
}

}  // namespace
}  // namespace quenrak::test
