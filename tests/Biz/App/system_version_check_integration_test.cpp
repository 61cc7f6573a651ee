// The shell's version check over the system module against the local test
// service: an offered version (status 2 too) gives one notice and nothing
// asks for the offered file; a failed check gives none and lets the next
// check run.
#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include "Biz/App/system_version_check.h"
#include "assistant/system/system_module.h"
#include "bridge/start.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/src/skeleton/account/account_world.h"

namespace biz_system_version_check_test {

using quenrak::test::runBizUntil;

// The fixture sets up in order: app, bridge, then the account world with its service. TearDown
// goes the other way, so the world is gone before the bridge stops.
class SystemVersionCheck : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::bizApp();
        bridge::Start();
        world = std::make_unique<quenrak::test::AccountWorld>();
        world->Start();
        wan::SystemModule::SetVersionCheckAccessToken("vetrisk");
    }
    void TearDown() override {
        // The token is set through a static call and belongs to no fixture object, so it is
        // emptied here by hand.
        wan::SystemModule::SetVersionCheckAccessToken("");
        world.reset();
        bridge::Stop();
    }
    // Replaces the whole record: the second offer, which has no filePath, keeps nothing of the
    // first.
    void offer(const nlohmann::json& record) {
        world->service.state().with([&](quenrak::testservice::StateData& d) {
            d.assistant.appVersion = record;
            return 0;
        });
    }

    std::unique_ptr<quenrak::test::AccountWorld> world;
    QObject receiver;
};

TEST_F(SystemVersionCheck, AnOfferedVersionGivesOneNoticeAndAFailureNone) {
    QStringList notices;
    biz::UpdateCheck check(biz::systemModuleVersionCheck(&receiver), [&](const QString& v) { notices << v; });
    check.setSDKReady(true);

    offer({{"version", "9.9.0"}, {"updateStatus", 2}, {"filePath", "downloads/quenrak.deb"}});
    check.checkUpdate("owner@quenrak.example", true);
    // The answer comes in through the event loop, so the notices are read once the check is no
    // longer updating.
    ASSERT_TRUE(runBizUntil([&] { return !check.isUpdating(); }));
    EXPECT_EQ(notices, QStringList{"9.9.0"});
    EXPECT_EQ(world->service.requestsTo("api", "v1/system/appver").size(), 1u);
    // The path is looked for at both hosts, since a download could go to either.
    EXPECT_TRUE(world->service.requestsTo("api", "downloads/quenrak.deb").empty());
    EXPECT_TRUE(world->service.requestsTo("file", "downloads/quenrak.deb").empty());

    notices.clear();
    // The 9.9.0 offer still stands in the service, so an empty list here comes from the refusal,
    // not from a lack of anything to offer.
    world->service.script("api", "v1/system/appver", quenrak::testservice::faults::resultCode(1001, "refused"));
    check.checkUpdate("owner@quenrak.example", true);
    ASSERT_TRUE(runBizUntil([&] { return !check.isUpdating(); }));
    EXPECT_TRUE(notices.isEmpty());

    // A version other than 9.9.0 shows that the notice belongs to this third check.
    offer({{"version", "9.9.1"}, {"updateStatus", 1}});
    check.checkUpdate("owner@quenrak.example", true);
    ASSERT_TRUE(runBizUntil([&] { return !check.isUpdating(); }));
    EXPECT_EQ(notices, QStringList{"9.9.1"});
}

}  // namespace biz_system_version_check_test
