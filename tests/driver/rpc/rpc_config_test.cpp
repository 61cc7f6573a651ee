// Where base addresses come from: per-account tables, the environments'
// tables and their fall-backs, and which addresses requests may go to.
#include <gtest/gtest.h>

#include "driver/rpc/base_address.h"
#include "driver/rpc/rpc_config.h"
#include "tests/driver/rpc/rpc_test_support.h"

namespace {

using quenrak::test::ScopedEnvironment;

const wan::RPCStringMap kRpcConfigEnvironmentTable = {
    {"auth", "https://auth.example.test"},       {"api", "https://api.example.test"},
    {"content", "https://content.example.test"}, {"webmail", "https://mail.example.test"},
    {"help", "https://help.example.test"},
};
const wan::RPCStringMap kEnvironmentGateway = {{"auth", "https://gw.example.test/mailauth"},
                                               {"api", "https://gw.example.test/mailapi"}};

TEST(RPCServiceKeyName, NamesTheElevenKeys) {
    const std::vector<std::string> expected = {"",     "auth",   "api",     "stream", "content", "preview",
                                               "file", "push",   "Locate",  "webmail", "help",   "sso", ""};
    for (int32_t i = 0; i <= 12; ++i) EXPECT_EQ(wan::RPCServiceKeyName(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(wan::RPCServiceKeyName(-1), "");
}

TEST(RPCConfigTables, AnAccountTableDefersToTheEnvironmentForWhatItLacks) {
    ScopedEnvironment environment(kRpcConfigEnvironmentTable, false, kEnvironmentGateway, 0);
    auto account = std::make_shared<wan::RPCConfig>(
        wan::RPCStringMap{{"api", "https://api.account.test"}, {"webmail", ""}},
        wan::RPCStringMap{{"content", "https://gw.account.test/content"}});
    auto env = wan::RPCConfig::EnvironmentConfig();

    struct Case {
        std::shared_ptr<wan::RPCConfig> config;
        const char* key;
        bool gateway;
        std::string expected;
    };
    const Case cases[] = {
        {account, "api", false, "https://api.account.test"},
        // An entry present but empty is answered as it is.
        {account, "webmail", false, ""},
        {account, "auth", false, "https://auth.example.test"},
        {account, "help", false, "https://help.example.test"},
        {account, "stream", false, ""},
        {account, "Locate", false, "https://auth.example.test"},
        {account, "content", true, "https://gw.account.test/content"},
        {account, "api", true, "https://api.account.test"},
        {env, "stream", false, ""},
        {env, "Locate", false, "https://auth.example.test"},
        {env, "api", true, "https://gw.example.test/mailapi"},
        {env, "content", true, "https://content.example.test"},
        {env, "sso", false, ""},
    };
    for (const auto& c : cases) {
        const std::string got = c.gateway ? c.config->getAServerUrl(c.key) : c.config->getUrl(c.key);
        EXPECT_EQ(got, c.expected) << c.key << (c.gateway ? " (gateway)" : "");
    }
}

TEST(RPCConfigTables, AnEnvironmentWithoutHelpAnswersEmptyInsteadOfAskingItself) {
    ScopedEnvironment environment({{"auth", "https://auth.example.test"}}, false, {}, 0);
    EXPECT_EQ(wan::RPCConfig::EnvironmentConfig()->getUrl("help"), "");
    auto account = std::make_shared<wan::RPCConfig>(wan::RPCStringMap{}, wan::RPCStringMap{});
    EXPECT_EQ(account->getUrl("help"), "");
}

TEST(RPCConfigTables, LocateIsTakenFromTheEnvironmentWhenTheTableIsMade) {
    ScopedEnvironment environment(kRpcConfigEnvironmentTable, false, {}, 0);
    auto account = std::make_shared<wan::RPCConfig>(wan::RPCStringMap{}, wan::RPCStringMap{});
    wan::RPCConfig::SetEnvironmentTable(0, {{"auth", "https://other.example.test"}}, {}, "", false);
    EXPECT_EQ(account->getUrl("Locate"), "https://auth.example.test");
    EXPECT_EQ(account->getUrl("auth"), "https://other.example.test");
}

TEST(RPCConfigJson, RoundTripsTablesAndLoginMethodButNotTheIdentity) {
    ScopedEnvironment environment(kRpcConfigEnvironmentTable, false, {}, 0);
    std::string error;
    const json11::Json stored = json11::Json::parse(
        R"({"api": "https://api.account.test", "webmail": "", "push": 5,
            "aserver": {"api": "https://gw.account.test/mailapi"}, "login_method": 2})",
        error);
    auto config = std::make_shared<wan::RPCConfig>(stored);
    config->setIdentity({"id", "secret", "n", "k", "v"});
    EXPECT_EQ(config->loginMethod(), 2);
    EXPECT_EQ(config->getUrl("push"), "");
    EXPECT_EQ(config->getAServerUrl("api"), "https://gw.account.test/mailapi");

    const json11::Json written = config->ToJson();
    EXPECT_EQ(written["api"].string_value(), "https://api.account.test");
    // Empty addresses are left out.
    EXPECT_EQ(written.object_items().count("webmail"), 0u);
    EXPECT_EQ(written.object_items().count("push"), 0u);
    EXPECT_EQ(written["aserver"]["api"].string_value(), "https://gw.account.test/mailapi");
    EXPECT_EQ(written["login_method"].int_value(), 2);
    EXPECT_EQ(written.dump().find("secret"), std::string::npos);

    const wan::RPCConfig copy(*config);
    EXPECT_EQ(copy.ToJson(), written);
    EXPECT_EQ(copy.clientId(), "");
    EXPECT_EQ(copy.clientSecret(), "");
    EXPECT_EQ(copy.requestTimeout, 150);
    EXPECT_EQ(copy.contentTimeout, 300);

    EXPECT_TRUE(wan::RPCConfig(json11::Json("not an object")).urls().empty());
    const wan::RPCConfig badGateway(json11::Json::parse(R"({"aserver": "x", "api": "https://a.test"})", error));
    EXPECT_TRUE(badGateway.aserverUrls().empty());
    EXPECT_EQ(badGateway.urls().size(), 1u);
}

TEST(RPCEnvironment, IndexSelectsTheTableAndOthersMeanProduction) {
    ScopedEnvironment environment({}, false, {}, 0);
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& [index, slot] : cases) {
        wan::RPCConfig::SetEnvironment(index);
        EXPECT_EQ(wan::RPCConfig::EnvironmentConfig(), wan::RPCConfig::EnvironmentConfigAt(slot)) << index;
    }
    wan::RPCConfig::SetEnvironment(2);
    EXPECT_FALSE(wan::RPCConfig::SetEnvironment(2));
    EXPECT_TRUE(wan::RPCConfig::SetEnvironment(3));
    EXPECT_EQ(wan::RPCConfig::Environment(), 3);
}

TEST(BaseAddressPolicy, HttpsEverywhereButLoopbackAndLocalTestEnvironments) {
    struct Case {
        const char* url;
        bool localTest;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.example.test", false, true},
        {"HTTPS://api.example.test:8443/mailapi", false, true},
        {"http://api.example.test", false, false},
        {"http://10.0.0.1:8080", false, false},
        {"http://10.0.0.1:8080", true, true},
        {"http://127.0.0.1:18080/api", false, true},
        {"http://127.10.0.3/api", false, true},
        {"http://localhost:80", false, true},
        {"http://[::1]:8080/x", false, true},
        {"http://user:pw@127.0.0.1/", false, true},
        // A loopback name in the user information is not the host.
        {"http://127.0.0.1@evil.example.test/", false, false},
        {"http://127.0.0.1.evil.example.test/", false, false},
        {"ftp://127.0.0.1/", true, false},
        {"127.0.0.1:8080", true, false},
        {"", true, false},
        {"https://", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(wan::IsAllowedBaseAddress(c.url, c.localTest), c.allowed) << c.url;
}

TEST(BaseAddressPolicy, LogsHostAndPathOnly) {
    EXPECT_EQ(wan::LoggableAddress("https://user:pw@api.example.test:8443/mailapi?token=abc#x"),
              "https://api.example.test:8443/mailapi");
    EXPECT_EQ(wan::LoggableAddress("http://[::1]:80/p?q"), "http://[::1]:80/p");
    EXPECT_EQ(wan::LoggableAddress("garbage"), "(invalid address)");
    std::string error;
    const auto json = json11::Json::parse(
        R"({"a@b.test": {"api": "https://h.test/p?accesstoken=t", "login_method": 1, "aserver": {"api": "https://g.test/x?k=v"}}})",
        error);
    const std::string logged = wan::LoggableAddresses(json).dump();
    EXPECT_EQ(logged.find("accesstoken"), std::string::npos);
    EXPECT_EQ(logged.find("k=v"), std::string::npos);
    EXPECT_NE(logged.find("https://h.test/p"), std::string::npos);
    EXPECT_NE(logged.find("a@b.test"), std::string::npos);
}

}  // namespace
