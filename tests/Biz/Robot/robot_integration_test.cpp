// The alarm robot against the local service's webhook: one alarm posts the
// text and body of the fixed form with the token in the query and
// "isAtAll" as the text "false"; settings that are incomplete or name a
// plain-HTTP host elsewhere make no robot.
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
    auto robot = WANRobotImp::make({QString::fromStdString(service.baseUrl("robot") + "/send"),
                                    QString::fromStdString(token), {"13800000000"}});
    ASSERT_TRUE(robot);
    robot->alarm("name", "pt", -1, "", "");
    std::vector<quenrak::testservice::RobotMessage> got;
    ASSERT_TRUE(quenrak::test::runBizUntil([&] {
        got = service.state().with([](quenrak::testservice::StateData& d) { return d.robot.messages; });
        return !got.empty();
    }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].accessToken, token);
    const auto& body = got[0].body;
    EXPECT_EQ(body["msgtype"], "text");
    EXPECT_EQ(body["text"]["content"], "[业务报警]name, MointerPoint: pt, errCode: -1, errMsg: , arg: ");
    EXPECT_EQ(body["at"]["isAtAll"], "false");
    EXPECT_EQ(body["at"]["atMobiles"], nlohmann::json::array({"13800000000"}));
}

TEST(Robot, IncompleteOrUnsafeSettingsMakeNoRobot) {
    const QString token(64, u'a');
    const std::vector<WANRobotImp::Settings> refused{
        {"", token, {"1"}},
        {"https://chat.example/robot/send", "", {"1"}},
        {"https://chat.example/robot/send", token, {}},
        {"http://chat.example/robot/send", token, {"1"}},
        {"ftp://127.0.0.1/robot/send", token, {"1"}},
    };
    for (const auto& settings : refused) EXPECT_FALSE(WANRobotImp::make(settings)) << settings.webhook.toStdString();
    EXPECT_TRUE(WANRobotImp::make({"https://chat.example/robot/send", token, {"1"}}));
    EXPECT_TRUE(WANRobotImp::make({"http://127.0.0.1:9/robot/send", token, {"1"}}));
}

}  // namespace biz_robot_test
