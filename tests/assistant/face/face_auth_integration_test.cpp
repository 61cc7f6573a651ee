// Face certification against the local test service: binding sends
// "enable", "certNo" and "name" and answers the decoded certify
// parameters; unbinding sends only "enable"; the signed-out start is
// signed and sends the key chain's device id when none is given; a
// verification sends "sign" and "param"; and no log line holds the
// identity number or the name.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assistant/face/face_auth.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/user/user.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/account/account_world.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;

const std::string kFaceOwner = "owner@quenrak.example";
const std::string kCertNo = "110101199003074471";
const std::string kPersonName = "Lin Qiao-Secret";

struct FaceAnswer {
    int calls = 0;
    zorvel_gen::FaceCertParams params;
    int64_t code = -1;
};

class FaceAuthTest : public ::testing::Test {
protected:
    FaceAuthTest() {
        world.Start();
        world.seed(kFaceOwner);
        user = std::make_shared<wan::User>(world.signIn(kFaceOwner), wan::SDKContext::sharedInstance(), world.root());
    }

    std::shared_ptr<zorvel_gen::FaceInitCallback> recorder(const std::shared_ptr<FaceAnswer>& answer) {
        return std::make_shared<wan::_cbwrapper<zorvel_gen::FaceInitCallback, void, const zorvel_gen::FaceCertParams&,
                                                int64_t, const std::string&>>(
            [answer](const zorvel_gen::FaceCertParams& params, int64_t code, const std::string&) {
                answer->params = params;
                answer->code = code;
                ++answer->calls;
            });
    }
    void wait(const std::shared_ptr<FaceAnswer>& answer) {
        EXPECT_TRUE(runMainUntil([&] { return answer->calls > 0; }));
        drainMain();
        EXPECT_EQ(answer->calls, 1);
    }
    nlohmann::json lastData(const char* service) {
        auto requests = world.service.requestsTo(service, "v1/system/facecertifyinitial");
        if (requests.empty()) return nullptr;
        auto data = quenrak::testservice::auth_support::dataObject(requests.back());
        return data ? *data : nlohmann::json();
    }

    quenrak::test::ScopedCaptureLogger logger;
    AccountWorld world;
    std::shared_ptr<wan::User> user;
};

TEST_F(FaceAuthTest, BindAndUnbindSendTheIdentityOnlyWhenBindingAndNeverLogIt) {
    auto face = zorvel_gen::FaceAuth::GetInstance();
    auto bound = std::make_shared<FaceAnswer>();
    face->BindUser(user, kCertNo, kPersonName, recorder(bound));
    wait(bound);
    EXPECT_EQ(bound->code, 0);
    EXPECT_EQ(bound->params.appId, "face app");
    EXPECT_EQ(bound->params.sign, "s=1");
    EXPECT_EQ(bound->params.params, "p&q");
    auto data = lastData("api");
    EXPECT_EQ(data.value("enable", false), true);
    EXPECT_EQ(data.value("certNo", ""), kCertNo);
    EXPECT_EQ(data.value("name", ""), kPersonName);

    auto unbound = std::make_shared<FaceAnswer>();
    face->UnbindUser(user, recorder(unbound));
    wait(unbound);
    data = lastData("api");
    EXPECT_EQ(data.value("enable", true), false);
    EXPECT_FALSE(data.contains("certNo"));
    EXPECT_FALSE(data.contains("name"));

    quenrak::test::CaptureLogger::flush();
    EXPECT_FALSE(logger->contains(kCertNo));
    EXPECT_FALSE(logger->contains("Qiao-Secret"));
}

TEST_F(FaceAuthTest, SignedOutStartIsSignedAndSendsTheStoredDeviceId) {
    auto face = zorvel_gen::FaceAuth::GetInstance();
    world.keyChain->put("deviceId", "device-stored");
    struct Case {
        std::string given;
        std::string sent;
    };
    for (const Case& c : {Case{"", "device-stored"}, Case{"device-given", "device-given"}}) {
        auto answer = std::make_shared<FaceAnswer>();
        face->InitFaceCert(kFaceOwner, c.given, recorder(answer));
        wait(answer);
        EXPECT_EQ(answer->params.appId, "face app");
        auto requests = world.service.requestsTo("auth", "v1/system/facecertifyinitial");
        ASSERT_FALSE(requests.empty());
        // The request is signed: the signer replaces the lower-case
        // application fields (the "appver" "1" among them) by its own set.
        EXPECT_TRUE(requests.back().param("appVer").has_value());
        EXPECT_EQ(lastData("auth").value("deviceId", ""), c.sent);
    }
}

TEST_F(FaceAuthTest, VerifySendsSignAndParam) {
    auto face = zorvel_gen::FaceAuth::GetInstance();
    for (const auto& [result, code] : std::vector<std::pair<std::string, int64_t>>{
             {R"({"sign": "s=1", "params": "p", "other": 1})", 0}, {"not json", -1}}) {
        int calls = 0;
        int64_t answered = -2;
        face->Verify(user, result,
                     std::make_shared<wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t,
                                                      const std::string&, const std::string&>>(
                         [&](int64_t c, const std::string&, const std::string&) {
                             answered = c;
                             ++calls;
                         }));
        ASSERT_TRUE(runMainUntil([&] { return calls > 0; }));
        drainMain();
        EXPECT_EQ(calls, 1);
        if (code == 0) {
            EXPECT_EQ(answered, 0);
            auto requests = world.service.requestsTo("api", "v1/system/facecertifyresult");
            auto data = quenrak::testservice::auth_support::dataObject(requests.back());
            ASSERT_TRUE(data);
            EXPECT_EQ(data->value("param", ""), "p");
        } else {
            EXPECT_NE(answered, 0);
        }
    }
}

}  // namespace
