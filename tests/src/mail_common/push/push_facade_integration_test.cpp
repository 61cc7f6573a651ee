// The push facade's bookkeeping: one auto syncer per address, made when an
// instruction arrives or the address is started, started once, dropped (with
// its instructions) when stopped; and platform payloads handed to every
// module's handler.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/push/push_service.h"
#include "tests/service/push_state.h"
#include "tests/src/mail_common/push/push_fakes.h"
#include "tests/src/mail_common/push/push_test_support.h"

namespace pushtest {
namespace {

namespace ts = quenrak::testservice;
using namespace std::chrono_literals;

constexpr const char* kMaster = "bo@example.com";
// Listed before the master: the facade looks for the master flag, not the
// first account.
constexpr const char* kOther = "ana@example.com";

class RecordingHandler : public wan::PushPayloadHandler {
public:
    void OnReceivePayload(const json11::Json& payload, int32_t action, bool fromSync) override {
        calls.push_back({payload, action, fromSync});
    }
    struct Call {
        json11::Json payload;
        int32_t action;
        bool fromSync;
    };
    std::vector<Call> calls;
};

class PushFacadeInstruction : public zorvel_gen::SystemInstruction {
public:
    int32_t type() override { return 1; }
    void ExecuteInstruction(const std::string&, const std::string&) override {}
};

class PushFacade : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<PushWorld>();
        world->signIn(kOther);
        auto master = world->signIn(kMaster);
        // The fake account module keeps its rows as signed in; mark the
        // master one.
        auto marked = master->mutableCopy();
        marked->setIsMasterAccount(true);
        world->world.module->signedIn[kMaster] = marked;
        container = wan::AutoSyncBizContainer::GetInstance(world->world.root().get());
        ASSERT_TRUE(container);
        mail->handler = handler;
        container->AddAutoSyncBiz(mail);
        container->AddAutoSyncBiz(calendar);
        facade = wan::PushService::Create(world->world.root());
    }
    void TearDown() override {
        facade->StopPushService(kMaster);
        facade->StopPushService(kOther);
        drainMain();
        world.reset();
    }

    size_t subscriptions() { return world->world.service.requestsTo("push", "subscribe/v1").size(); }

    std::unique_ptr<PushWorld> world;
    std::shared_ptr<wan::AutoSyncBizContainer> container;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<FakeBiz> mail = std::make_shared<FakeBiz>(
        "mail", std::vector<int32_t>{800, 700}, std::vector<std::pair<std::string, int32_t>>{{"inbox", 1}});
    std::shared_ptr<FakeBiz> calendar =
        std::make_shared<FakeBiz>("calendar", std::vector<int32_t>{800}, std::vector<std::pair<std::string, int32_t>>{});
    std::shared_ptr<wan::PushService> facade;
};

TEST_F(PushFacade, AnInstructionBeforeAnyStartMakesTheMastersAutoSyncerWithoutConnecting) {
    facade->AddSystemInstruction(std::make_shared<PushFacadeInstruction>());
    auto made = facade->syncer(kMaster);
    ASSERT_TRUE(made);
    EXPECT_FALSE(facade->syncer(kOther));
    EXPECT_FALSE(facade->started(kMaster));
    runMainUntil([] { return false; }, 200ms);
    EXPECT_EQ(subscriptions(), 0u);

    facade->StartPushService(kMaster);
    EXPECT_EQ(facade->syncer(kMaster), made);
    EXPECT_TRUE(facade->started(kMaster));
    ASSERT_TRUE(runMainUntil([&] { return ts::push::openStreams(world->world.service.state(), kMaster) == 1; }));

    // Stopped, the address starts over: a new auto syncer and connection.
    facade->StopPushService(kMaster);
    EXPECT_FALSE(facade->syncer(kMaster));
    EXPECT_FALSE(facade->started(kMaster));
    facade->StartPushService(kMaster);
    EXPECT_NE(facade->syncer(kMaster), made);
    ASSERT_TRUE(runMainUntil([&] { return subscriptions() == 2; }));

    // Nothing is made for an empty address; stopping one never started does nothing.
    facade->StartPushService("");
    EXPECT_FALSE(facade->syncer(""));
    facade->StopPushService("nobody@example.com");
}

TEST_F(PushFacade, APayloadReachesEveryModulesHandlerAndAnswersItsType) {
    EXPECT_EQ(facade->ReceivePayload(R"({"MsgType": 3, "Email": "bo@example.com"})", 7), 3);
    ASSERT_EQ(handler->calls.size(), 1u);
    EXPECT_EQ(handler->calls[0].payload["Email"].string_value(), kMaster);
    EXPECT_EQ(handler->calls[0].action, 7);
    EXPECT_FALSE(handler->calls[0].fromSync);

    EXPECT_EQ(facade->ReceivePayload("not json", 0), 0);
    ASSERT_EQ(handler->calls.size(), 2u);
    EXPECT_TRUE(handler->calls[1].payload.is_null());
    EXPECT_EQ(facade->ReceivePayload(R"({"MsgType": "3"})", 0), 0);
}

TEST_F(PushFacade, EachModuleIsRegisteredForEveryTypeItNames) {
    facade->StartPushService(kOther);
    auto syncer = facade->syncer(kOther);
    ASSERT_TRUE(syncer);
    // The mail module handles 700; the calendar does not.
    syncer->OnReceiveNotification(json11::Json::object{{"type", "700"}, {"email", kOther}});
    EXPECT_EQ(mail->otherTypes.size(), 1u);
    EXPECT_TRUE(calendar->otherTypes.empty());
}

}  // namespace
}  // namespace pushtest
