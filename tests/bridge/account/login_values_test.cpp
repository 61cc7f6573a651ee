// The start-up and login records cross field by field both ways; null
// texts cross as empty ones, and a login result's description never shows
// its tokens.
#include <gtest/gtest.h>

#include "bridge/account/login_values.h"

namespace bridge_login_values {

TEST(BridgeLoginValues, RecordsCrossBothWaysFieldByField) {
    const WANAppParam param{"Quenrak", "1.2.3", "/d", "/c", "/db", "zh-Hant", "12", "desktop", "/i18n/zh_TW.mo", "",
                            "/cfg.json"};
    EXPECT_EQ(WANAppParam::fromCore(param.toCore()), param);
    EXPECT_EQ(WANAppParam::AppParamWithAppDisplayName("Quenrak", "1.2.3", "/d", "/c", "/db", "zh-Hant", "12", "desktop",
                                                     "/i18n/zh_TW.mo", "", "/cfg.json"),
              param);
    EXPECT_EQ(param.toCore().deviceModel, "desktop");
    EXPECT_EQ(param.toCore().appLogPath, "");

    const WANAuthResponse response{"ada@quenrak.test", "access-QSECRET", "refresh-QSECRET", qint64(1) << 41,
                                   "u1", QString::fromUtf8("艾达"), "", "av", 2};
    EXPECT_EQ(WANAuthResponse::fromCore(response.toCore()), response);
    const QString text = response.description();
    EXPECT_FALSE(text.contains("QSECRET")) << text.toStdString();
    EXPECT_TRUE(text.contains("email:ada@quenrak.test"));

    const WANFaceCertParams face{"app", "sig", "{}"};
    EXPECT_EQ(WANFaceCertParams::fromCore(face.toCore()), face);
    EXPECT_EQ(WANFaceCertParams::FaceCertParamsWithAppId("app", "sig", "{}"), face);
    EXPECT_EQ(WANAuthResponse::authResponseWithEmail("ada@quenrak.test", "access-QSECRET", "refresh-QSECRET",
                                                     qint64(1) << 41, "u1", QString::fromUtf8("艾达"), "", "av", 2),
              response);

    const WANLoginChallengeInput input{3, "ada@quenrak.test", "s-1", "", "https://sign.in/", {"q1", "q2"}};
    EXPECT_EQ(WANLoginChallengeInput::fromCore(input.toCore()), input);
    EXPECT_EQ(input.toCore().questions, (std::vector<std::string>{"q1", "q2"}));
    EXPECT_EQ(WANLoginChallengeInput::LoginChallengeInputWithChallengeType(3, "ada@quenrak.test", "s-1", "",
                                                                          "https://sign.in/", {"q1", "q2"}),
              input);
    // The kind crosses widened with its sign; the core keeps the low 32 bits.
    zorvel_gen::LoginChallengeInput negative;
    negative.challengeType = -2;
    EXPECT_EQ(WANLoginChallengeInput::fromCore(negative).challengeType, qint64(-2));
    const WANLoginChallengeInput wide{.challengeType = (qint64(1) << 32) | 3,
                                      .email = {},
                                      .sessionId = {},
                                      .phoneNumber = {},
                                      .oauth2Url = {},
                                      .questions = {}};
    EXPECT_EQ(wide.toCore().challengeType, 3);

    // Null texts and lists arrive as empty values, never null.
    const WANLoginChallengeInput back = WANLoginChallengeInput::fromCore(zorvel_gen::LoginChallengeInput{});
    EXPECT_FALSE(back.email.isNull());
    EXPECT_TRUE(back.questions.isEmpty());
    EXPECT_EQ(WANAppParam{}.toCore().appDocPath, "");
}

TEST(BridgeLoginValues, AChallengeAnswerReachesTheCoreWithItsAnswers) {
    struct Recorder final : zorvel_gen::LoginChallengeComplete {
        void call(const std::shared_ptr<zorvel_gen::LoginChallengeOutput>& output) override { got = output; }
        std::shared_ptr<zorvel_gen::LoginChallengeOutput> got;
    };
    auto core = std::make_shared<Recorder>();
    auto complete = WANLoginChallengeComplete::fromCore(core);
    ASSERT_TRUE(complete);
    WANLoginChallengeOutput output;
    output.resultStr = "https://back/?code=1";
    output.answers = {{"q1", "blue"}, {"q2", QString::fromUtf8("猫")}};
    complete->call(output);
    ASSERT_TRUE(core->got);
    EXPECT_EQ(core->got->resultStr(), "https://back/?code=1");
    EXPECT_EQ(core->got->answers(), (std::unordered_map<std::string, std::string>{{"q1", "blue"}, {"q2", "猫"}}));
    EXPECT_EQ(core->got->errorCode(), 0);
    complete->callWithoutOutput();
    EXPECT_FALSE(core->got);
    EXPECT_FALSE(WANLoginChallengeComplete::fromCore(nullptr));
    EXPECT_FALSE(WANICancel::fromCore(nullptr));
}

}  // namespace bridge_login_values
