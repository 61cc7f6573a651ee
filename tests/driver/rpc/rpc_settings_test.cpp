// The environments of the settings file, and the file the repository ships.
#include <gtest/gtest.h>

#include "driver/rpc/base_address.h"
#include "driver/rpc/rpc_http_client.h"
#include "driver/rpc/rpc_settings.h"
#include "tests/driver/rpc/rpc_test_support.h"
#include "tests/service/test_service.h"
#include "quenrak_test_paths.h"

namespace {

TEST(RPCSettings, ReadsEnvironmentsAndAppliesThem) {
    quenrak::test::ScopedEnvironment reset({}, false, {}, 0);
    std::string error;
    const auto settings = wan::RPCSettings::Parse(R"({
        "application": {"name": "Quenrak"},
        "rpc": {
          "environment": "preRelease",
          "placeholderToken": "placeholder-2",
          "environments": {
            "preRelease": {"localTest": true, "urls": {"auth": "http://10.1.1.1/auth", "api": "http://10.1.1.1/api"},
                           "aserver": {"api": "http://10.1.1.1/mailapi"}},
            "production": {"urls": {"auth": "https://auth.example.test"}, "locate": "https://locate.example.test"}
          }
        }})",
                                                  error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->environment, 2);
    EXPECT_EQ(settings->placeholderToken, "placeholder-2");
    ASSERT_TRUE(settings->environments[2]);
    EXPECT_TRUE(settings->environments[2]->localTest);
    EXPECT_FALSE(settings->environments[1]);

    settings->Apply();
    EXPECT_EQ(wan::RPCConfig::Environment(), 2);
    EXPECT_TRUE(wan::RPCConfig::IsLocalTestEnvironment());
    auto env = wan::RPCConfig::EnvironmentConfig();
    EXPECT_EQ(env->getUrl("api"), "http://10.1.1.1/api");
    EXPECT_EQ(env->getUrl("Locate"), "http://10.1.1.1/auth");
    EXPECT_EQ(env->getAServerUrl("api"), "http://10.1.1.1/mailapi");
    EXPECT_EQ(wan::RPCConfig::EnvironmentConfigAt(0)->getUrl("Locate"), "https://locate.example.test");
    EXPECT_EQ(wan::RPCHttpClient::PlaceholderToken(), "placeholder-2");
    EXPECT_EQ(wan::RPCHttpClient(env).getToken(), "placeholder-2");
    wan::RPCHttpClient::SetPlaceholderToken(wan::RPCHttpClient::kDefaultPlaceholderToken);
}

TEST(RPCSettings, WithoutRpcMemberGivesDefaults) {
    std::string error;
    const auto settings = wan::RPCSettings::Parse(R"({"application": {}})", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->environment, 0);
    EXPECT_EQ(settings->placeholderToken, "fszznpv");
    for (const auto& environment : settings->environments) EXPECT_FALSE(environment);
}

TEST(RPCSettings, RefusesMalformedSettingsWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "not JSON"},
        {"[]", "JSON object"},
        {R"({"rpc": 1})", "rpc must be an object"},
        {R"({"rpc": {"environment": "staging"}})", "rpc.environment"},
        {R"({"rpc": {"environment": 1}})", "rpc.environment"},
        {R"({"rpc": {"placeholderToken": ""}})", "placeholderToken"},
        {R"({"rpc": {"environments": {"staging": {}}}})", "rpc.environments.staging"},
        {R"({"rpc": {"environments": {"testing": []}}})", "rpc.environments.testing"},
        {R"({"rpc": {"environments": {"testing": {"localTest": "yes"}}}})", "localTest"},
        {R"({"rpc": {"environments": {"testing": {"urls": {"api": 5}}}}})", "urls.api"},
        {R"({"rpc": {"environments": {"testing": {"urls": {"api": "api.example.test"}}}}})", "urls.api"},
        {R"({"rpc": {"environments": {"testing": {"aserver": {"api": "//x"}}}}})", "aserver.api"},
        {R"({"rpc": {"environments": {"testing": {"locate": 3}}}})", "locate"},
    };
    for (const auto& [text, reason] : cases) {
        std::string error;
        EXPECT_FALSE(wan::RPCSettings::Parse(text, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(wan::RPCSettings::Load("/nonexistent/quenrak-settings.json", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(ShippedSettings, PointEveryServiceOfTheLocalTestEnvironmentAtTheTestService) {
    std::string error;
    const auto settings = wan::RPCSettings::Load(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
    ASSERT_TRUE(settings) << error;
    ASSERT_TRUE(settings->environments[static_cast<size_t>(settings->environment)]);
    const auto& current = *settings->environments[static_cast<size_t>(settings->environment)];
    EXPECT_TRUE(current.localTest);
    EXPECT_EQ(settings->placeholderToken, "fszznpv");

    for (const auto& [key, prefix] : quenrak::testservice::servicePrefixes()) {
        const std::string expected = "http://127.0.0.1:18080/" + prefix;
        if (key == "Locate") {
            EXPECT_EQ(current.locateUrl, expected);
        } else {
            ASSERT_TRUE(current.urls.count(key)) << key;
            EXPECT_EQ(current.urls.at(key), expected) << key;
        }
    }
    // Only the local test environment may use plain http for other hosts.
    for (size_t i = 0; i < settings->environments.size(); ++i) {
        if (!settings->environments[i] || settings->environments[i]->localTest) continue;
        for (const auto& [key, url] : settings->environments[i]->urls) {
            EXPECT_TRUE(wan::IsAllowedBaseAddress(url, false)) << wan::RPCSettings::kEnvironmentNames[i] << " " << key;
        }
    }
}

}  // namespace
