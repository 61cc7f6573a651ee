// The login router through the bridge over a started SDK and the local
// test service: none before set-up, one proxy of the router in its slot
// however often the kit is installed, and a login of a domain the service
// names its own answers the account once on the GUI thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/retrieval/wan_login_router.h"
#include "quenrak_test_paths.h"
#include "retrieval/login/builtin_server_config.h"
#include "src/skeleton/sdk/startup_settings.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace bridge_login_router_world {

using quenrak::test::AccountWorld;
using quenrak::test::Heard;

class BridgeLoginRouterWorld : public ::testing::Test {
protected:
    BridgeLoginRouterWorld() {
        std::string error;
        auto settings = wan::StartupSettings::Load(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
        auto data = settings ? wan::RoutingData::Parse(settings->loginRouting, error) : std::nullopt;
        EXPECT_TRUE(data) << error;
        if (data) wan::RoutingData::Install(*data);
        WANLoginRouter::InstallIMAPSMTPSupport();
        WANLoginRouter::InstallIMAPSMTPSupport();
    }
    ~BridgeLoginRouterWorld() override { wan::RoutingData::Install({}); }
    void SetUp() override { quenrak::test::qtApp(); }
    void TearDown() override {
        quenrak::test::drainQt();
        bridge::Stop();
    }
    void start() {
        world.Start();
        bridge::Start();
    }

    AccountWorld world;
    QObject receiver;
};

TEST_F(BridgeLoginRouterWorld, TheRouterInItsSlotIsOneProxyAndLogsInAServiceDomainFromQtTypes) {
    EXPECT_EQ(WANLoginRouter::GetInstance(), nullptr) << "nothing before the SDK is set up";
    const std::string email = "alice@own.example";
    world.seed(email);
    start();
    auto router = WANLoginRouter::GetInstance();
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(WANLoginRouter::GetInstance(), router);
    EXPECT_EQ(router->toCore(), zorvel_gen::LoginRouter::GetInstance());

    world.service.state().with([&](quenrak::testservice::StateData& d) {
        d.retrieval.domains["own.example"].operatorType = "NIMBRA";
        return 0;
    });
    Heard heard;
    WANAccount account;
    WANLoginFailure failure;
    router->Login(QString::fromStdString(email), QString::fromStdString(AccountWorld::passwordOf(email)), QString(),
                  true, &receiver,
                  [&](const WANAccount& a) {
                      account = a;
                      heard.note();
                  },
                  [&](const WANLoginFailure& f) {
                      failure = f;
                      heard.note();
                  });
    heard.expectOnce("Login");
    ASSERT_FALSE(account.isNull()) << failure.error.code() << " " << failure.error.message().toStdString();
    EXPECT_EQ(account.email(), QString::fromStdString(email));

    // The account signs out through the router; the screen hears it once.
    Heard out;
    router->Logout(account, &receiver, [&] { out.note(); });
    out.expectOnce("Logout");
}

}  // namespace bridge_login_router_world
