// Request signing: which requests are signed, with what, and that the
// service's own check (independent code) accepts the signature.
#include <gtest/gtest.h>

#include "driver/rpc/oauth_request_signer.h"
#include "tests/driver/rpc/rpc_test_support.h"
#include "tests/service/signature_check.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::ScopedPlatform;
using quenrak::test::ScopedRpcClock;

constexpr int64_t kNowMillis = 1'700'000'000'500;
constexpr int64_t kNowSeconds = 1'700'000'000;

class MapSignable : public wan::ISignable {
public:
    MapSignable(std::string service, std::unordered_map<std::string, std::string> values)
        : params(std::move(values)), service_(std::move(service)) {}
    std::string getService() override { return service_; }
    std::unordered_map<std::string, std::string> getParams() override { return params; }
    void setParam(const std::string& key, const std::string& value) override { params[key] = value; }
    void removeParam(const std::string& key) override { params.erase(key); }
    const std::string* findParam(const std::string& key) override {
        auto it = params.find(key);
        return it == params.end() ? nullptr : &it->second;
    }

    quenrak::testservice::ParamList list() const { return {params.begin(), params.end()}; }
    std::string at(const std::string& key) const {
        auto it = params.find(key);
        return it == params.end() ? std::string() : it->second;
    }

    std::unordered_map<std::string, std::string> params;

private:
    std::string service_;
};

// Records what it is asked to digest.
class RecordingSecurity : public zorvel_gen::SecurityUtil {
public:
    std::string GetCipherDataWithTimestamp(const std::string&, const std::string&) override { return ""; }
    std::string RSAEncrypt(const std::string&, const std::string&) override { return ""; }
    std::string HMacSHA1(const std::string& data, const std::string& key) override {
        texts.push_back(data);
        keys.push_back(key);
        return real_.HMacSHA1(data, key);
    }
    std::string SHA256Hash(const std::string&) override { return ""; }
    std::string GetSecurityToken() override { return ""; }
    std::string Encrypt(const std::string&, const std::string&) override { return ""; }
    std::string Decrypt(const std::string&, const std::string&) override { return ""; }

    std::vector<std::string> texts;
    std::vector<std::string> keys;

private:
    zorvel::platform::LinuxSecurityUtil real_;
};

class SignerTest : public ::testing::Test {
protected:
    SignerTest() {
        config->setIdentity({"client-1", "secret-1", "Quenrak", "app-key", "1.2.3"});
        platform.security = security;
        wan::PlatformImpHolder::sharedInstance()->security_util = security;
    }

    quenrak::testservice::SignatureCheck check(const MapSignable& request, int64_t serviceSeconds = kNowSeconds) {
        return quenrak::testservice::checkSignature(request.list(), "client-1", "secret-1", serviceSeconds,
                                                    std::chrono::seconds(300));
    }

    ScopedPlatform platform;
    ScopedRpcClock clock{kNowMillis};
    std::shared_ptr<RecordingSecurity> security = std::make_shared<RecordingSecurity>();
    std::shared_ptr<wan::RPCConfig> config = std::make_shared<wan::RPCConfig>(wan::RPCStringMap{}, wan::RPCStringMap{});
    wan::OAuthRequestSigner signer{config};
};

TEST_F(SignerTest, SignsTheAuthenticatingServicesOnly) {
    const std::pair<const char*, bool> services[] = {
        {"auth", true},     {"sso", true},      {"api", true},   {"Locate", true}, {"webmail", true},
        {"content", false}, {"file", false},    {"preview", false}, {"push", false}, {"help", false},
        {"stream", false},  {"locate", false},  {"API", false},
    };
    for (const auto& [service, signed_] : services) {
        auto request = std::make_shared<MapSignable>(service, std::unordered_map<std::string, std::string>{
                                                                  {"data", "{}"}, {"appname", "x"}, {"fp", "f"}});
        signer.sign(request);
        EXPECT_EQ(request->params.count("sign") == 1, signed_) << service;
        EXPECT_EQ(request->params.count("appname") == 0, signed_) << service;
        if (signed_) {
            EXPECT_EQ(check(*request).verdict, quenrak::testservice::SignatureVerdict::Valid)
                << service << ": " << check(*request).detail;
        }
    }
}

TEST_F(SignerTest, SetsTheSigningParametersAndDigestsTheFixedKeyOrder) {
    auto request = std::make_shared<MapSignable>(
        "api", std::unordered_map<std::string, std::string>{{"accessToken", "tok"},
                                                            {"accesstoken", "lower"},
                                                            {"data", "{\"a\": 1}"},
                                                            {"appkey", "k"},
                                                            {"appver", "v"},
                                                            {"zzz", "not signed"}});
    signer.sign(request);

    EXPECT_EQ(request->at("clientId"), "client-1");
    EXPECT_EQ(request->at("appName"), "Quenrak");
    EXPECT_EQ(request->at("appVer"), "1.2.3");
    EXPECT_EQ(request->at("sdkVer"), "0.0.1");
    EXPECT_EQ(request->at("signVer"), "1");
    EXPECT_EQ(request->at("timestamp"), std::to_string(kNowSeconds));
    const std::string nonce = request->at("nonce");
    EXPECT_EQ(nonce.size(), 32u);
    EXPECT_EQ(nonce.find('-'), std::string::npos);
    EXPECT_EQ(request->params.count("appkey") + request->params.count("appver"), 0u);

    ASSERT_EQ(security->texts.size(), 1u);
    EXPECT_EQ(security->texts[0], "accessTokentokappNameQuenrakappVer1.2.3clientIdclient-1data{\"a\": 1}nonce" + nonce +
                                      "sdkVer0.0.1signVer1timestamp" + std::to_string(kNowSeconds));
    EXPECT_EQ(security->keys[0], nonce + "secret-1" + std::to_string(kNowSeconds));
    EXPECT_EQ(request->at("sign").size(), 28u);
    EXPECT_EQ(check(*request).verdict, quenrak::testservice::SignatureVerdict::Valid);

    // The camel-case token is covered by the signature, the lower-case one is not.
    MapSignable lowerChanged = *request;
    lowerChanged.params["accesstoken"] = "other";
    EXPECT_EQ(check(lowerChanged).verdict, quenrak::testservice::SignatureVerdict::Valid);
    MapSignable camelChanged = *request;
    camelChanged.params["accessToken"] = "other";
    EXPECT_EQ(check(camelChanged).verdict, quenrak::testservice::SignatureVerdict::BadSignature);
    MapSignable dataChanged = *request;
    dataChanged.params["data"] = "{\"a\": 2}";
    EXPECT_EQ(check(dataChanged).verdict, quenrak::testservice::SignatureVerdict::BadSignature);
}

TEST_F(SignerTest, EmptyFieldsDropOutOfTheSignedText) {
    config->setAppInfo("", "", "");
    auto request = std::make_shared<MapSignable>("auth", std::unordered_map<std::string, std::string>{});
    signer.sign(request);
    ASSERT_EQ(security->texts.size(), 1u);
    EXPECT_EQ(security->texts[0], "clientIdclient-1nonce" + request->at("nonce") + "sdkVer0.0.1signVer1timestamp" +
                                      std::to_string(kNowSeconds));
    EXPECT_EQ(check(*request).verdict, quenrak::testservice::SignatureVerdict::Valid);
}

TEST_F(SignerTest, WithoutACompleteIdentityNothingIsAdded) {
    const wan::RPCIdentity identities[] = {
        {"client-1", "", "Quenrak", "k", "1"},
        {"", "secret-1", "Quenrak", "k", "1"},
    };
    for (const auto& identity : identities) {
        config->setIdentity(identity);
        const std::unordered_map<std::string, std::string> before = {{"appname", "n"}, {"appkey", "k"}, {"data", "{}"}};
        auto request = std::make_shared<MapSignable>("api", before);
        signer.sign(request);
        EXPECT_EQ(request->params, before);
    }
    wan::OAuthRequestSigner detached(nullptr);
    auto request = std::make_shared<MapSignable>("api", std::unordered_map<std::string, std::string>{});
    detached.sign(request);
    EXPECT_TRUE(request->params.empty());
}

TEST_F(SignerTest, ServerTimeMovesTheTimestampTruncatingTowardZero) {
    struct Case {
        int64_t offsetMillis;
        int64_t expectedShift;
    };
    const Case cases[] = {{-1500, -1}, {-999, 0}, {1999, 1}, {3'600'000, 3600}, {-3'600'400, -3600}};
    for (const auto& c : cases) {
        // The offset is taken against whole local seconds.
        signer.setServerTime(kNowSeconds * 1000 + c.offsetMillis);
        EXPECT_EQ(signer.timeOffset(), c.offsetMillis);
        auto request = std::make_shared<MapSignable>("api", std::unordered_map<std::string, std::string>{});
        signer.sign(request);
        EXPECT_EQ(request->at("timestamp"), std::to_string(kNowSeconds + c.expectedShift)) << c.offsetMillis;
        EXPECT_EQ(check(*request, kNowSeconds + c.expectedShift).verdict,
                  quenrak::testservice::SignatureVerdict::Valid);
    }
}

TEST_F(SignerTest, SigningAgainReplacesNonceTimestampAndSign) {
    auto request = std::make_shared<MapSignable>("api", std::unordered_map<std::string, std::string>{{"data", "{}"}});
    signer.sign(request);
    const MapSignable first = *request;
    clock.advance(2000);
    signer.sign(request);
    EXPECT_NE(request->at("nonce"), first.at("nonce"));
    EXPECT_NE(request->at("timestamp"), first.at("timestamp"));
    EXPECT_NE(request->at("sign"), first.at("sign"));
    EXPECT_EQ(check(*request, kNowSeconds + 2).verdict, quenrak::testservice::SignatureVerdict::Valid);
}

TEST_F(SignerTest, WithoutASecurityUtilityTheRequestGoesWithoutSign) {
    quenrak::test::ScopedCaptureLogger log;
    wan::PlatformImpHolder::sharedInstance()->security_util = nullptr;
    auto request = std::make_shared<MapSignable>("api", std::unordered_map<std::string, std::string>{});
    signer.sign(request);
    EXPECT_EQ(request->params.count("sign"), 0u);
    EXPECT_EQ(request->at("clientId"), "client-1");
    quenrak::test::CaptureLogger::flush();
    bool bare = false;
    for (const auto& line : log->lines()) bare = bare || line.message == "Encrypt Method Unimplemented";
    EXPECT_TRUE(bare) << "the bare error text";
    // The key is never logged.
    for (const auto& line : log->lines()) EXPECT_EQ(line.message.find("secret-1"), std::string::npos);
}

}  // namespace
