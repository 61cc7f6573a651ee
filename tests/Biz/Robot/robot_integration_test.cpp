// The alarm robot against the local service's webhook: one alarm posts the
// text and body of the fixed form with the token in the query and
// "isAtAll" as the text "false", and mentions nobody when the list is
// empty; settings without webhook or token, or naming a plain-HTTP host
// elsewhere, make no robot.
#include <gtest/gtest.h>

#include "Biz/Robot/wan_robot_imp.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/service/test_service.h"

namespace biz_robot_test {

using biz::WANRobotImp;

TEST(Robot, AnAlarmPostsTheFixedMessage) {
    quenrak::test::bizApp();
    quenrak::testservice::TestService service;
    ASSERT_TRUE(service.start().ok);
    const std::string token(64, 'a');
    // A deployment may mention nobody: the alarm still goes, to no one.
    const struct {
        QStringList mentions;
        nlohmann::json atMobiles;
    } cases[] = {{{"13800000000"}, nlohmann::json::array({"13800000000"})}, {{}, nlohmann::json::array()}};
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atMobiles.dump());
        auto robot = WANRobotImp::make(
            {QString::fromStdString(service.baseUrl("robot") + "/send"), QString::fromStdString(token), c.mentions});
        ASSERT_TRUE(robot);
        robot->alarm("name", "pt", -1, "", "");
        std::vector<quenrak::testservice::RobotMessage> got;
        ASSERT_TRUE(quenrak::test::runBizUntil([&] {
            got = service.state().with([](quenrak::testservice::StateData& d) { return d.robot.messages; });
            return got.size() > seen;
        }));
        ASSERT_EQ(got.size(), seen + 1);
        const auto& message = got[seen++];
        EXPECT_EQ(message.accessToken, token);
        const auto& body = message.body;
        EXPECT_EQ(body["msgtype"], "text");
        EXPECT_EQ(body["text"]["content"], "[业务报警]name, MointerPoint: pt, errCode: -1, errMsg: , arg: ");
        EXPECT_EQ(body["at"]["isAtAll"], "false");
        EXPECT_EQ(body["at"]["atMobiles"], c.atMobiles);
    }
}

TEST(Robot, IncompleteOrUnsafeSettingsMakeNoRobot) {
    const QString token(64, u'a');
    const std::vector<WANRobotImp::Settings> refused{
        {"", token, {"1"}},
        {"https://chat.example/robot/send", "", {"1"}},
        {"http://chat.example/robot/send", token, {"1"}},
        {"ftp://127.0.0.1/robot/send", token, {"1"}},
    };
    for (const auto& settings : refused) EXPECT_FALSE(WANRobotImp::make(settings)) << settings.webhook.toStdString();
    EXPECT_TRUE(WANRobotImp::make({"https://chat.example/robot/send", token, {"1"}}));
    EXPECT_TRUE(WANRobotImp::make({"http://127.0.0.1:9/robot/send", token, {"1"}}));
    EXPECT_TRUE(WANRobotImp::make({"https://chat.example/robot/send", token, {}}));
}

}  // namespace biz_robot_test
