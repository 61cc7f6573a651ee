// One client per account, the per-account configurations and their file,
// and the spreading of identity and server time.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "driver/rpc/rpc_client_factory.h"
#include "tests/driver/rpc/rpc_test_support.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace {

using quenrak::test::ScopedEnvironment;

const wan::RPCStringMap kEnvironmentTable = {{"auth", "https://auth.example.test"},
                                             {"api", "https://api.example.test"}};

std::shared_ptr<wan::RPCConfig> accountConfig(const std::string& api) {
    return std::make_shared<wan::RPCConfig>(wan::RPCStringMap{{"api", api}}, wan::RPCStringMap{});
}

std::shared_ptr<wan::RPCHttpClient> httpClient(const std::shared_ptr<wan::IRPCClient>& client) {
    return std::dynamic_pointer_cast<wan::RPCHttpClient>(client);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class FactoryTest : public ::testing::Test {
protected:
    ScopedEnvironment environment{kEnvironmentTable, false, {}, 0};
    quenrak::test::TempDir dir;
    wan::RPCClientFactory factory;
};

TEST_F(FactoryTest, OneClientPerAccountOnTheEnvironmentUnlessTheAccountHasItsOwn) {
    auto first = factory.get_client("a@example.test");
    EXPECT_EQ(factory.get_client("a@example.test"), first);
    EXPECT_NE(factory.get_client("b@example.test"), first);
    EXPECT_EQ(httpClient(first)->config(), wan::RPCConfig::EnvironmentConfig());
    EXPECT_EQ(factory.GetConfig("a@example.test"), wan::RPCConfig::EnvironmentConfig());

    auto own = accountConfig("https://api.a.test");
    factory.SetConfig("c@example.test", own);
    EXPECT_EQ(httpClient(factory.get_client("c@example.test"))->config(), own);
    EXPECT_EQ(factory.GetConfig("c@example.test"), own);
}

TEST_F(FactoryTest, SetConfigKeepsTheClientAndCopiesTheEnvironmentIdentity) {
    factory.SetAuthInfo("client-9", "secret-9");
    factory.SetAppInfo("Quenrak", "key-9", "9.0");
    auto client = factory.get_client("a@example.test");
    auto own = accountConfig("https://api.a.test");
    factory.SetConfig("a@example.test", own);

    EXPECT_EQ(factory.get_client("a@example.test"), client);
    EXPECT_EQ(httpClient(client)->config(), own);
    EXPECT_EQ(httpClient(client)->signer()->config(), own);
    EXPECT_EQ(client->getServiceUrl("api", false), "https://api.a.test");
    EXPECT_EQ(own->identity().clientSecret, "secret-9");
    EXPECT_EQ(own->appKey(), "key-9");

    factory.SetAuthInfo("client-10", "secret-10");
    EXPECT_EQ(own->clientId(), "client-10");
    EXPECT_EQ(wan::RPCConfig::EnvironmentConfig()->clientId(), "client-10");
}

TEST_F(FactoryTest, ServerTimeAndGatewaySwitchReachExistingClients) {
    auto a = httpClient(factory.get_client("a@example.test"));
    auto b = httpClient(factory.get_client("b@example.test"));
    quenrak::test::ScopedRpcClock clock(1'700'000'000'000);
    factory.setServerTimestamp(1'700'003'600'000);
    EXPECT_EQ(factory.GetServerTimestamp(), 1'700'003'600'000);
    EXPECT_EQ(a->signer()->timeOffset(), 3'600'000);
    EXPECT_EQ(b->signer()->timeOffset(), a->signer()->timeOffset());
    // A client made later signs with the local clock until the next update.
    EXPECT_EQ(httpClient(factory.get_client("c@example.test"))->signer()->timeOffset(), 0);

    factory.SetAServerEnabled(true);
    EXPECT_TRUE(a->aserverEnabled());
    EXPECT_TRUE(b->aserverEnabled());
    EXPECT_FALSE(httpClient(factory.get_client("d@example.test"))->aserverEnabled());
}

TEST_F(FactoryTest, DumpAndLoadRoundTripWithSetConfigWinning) {
    factory.SetConfig("a@example.test", accountConfig("https://api.a.test"));
    factory.SetConfig("b@example.test", accountConfig("https://api.b.test"));
    factory.DumpConfig(dir.path());

    std::string error;
    const auto stored = json11::Json::parse(readFile(dir.file("rpcConfig")), error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(stored["a@example.test"]["api"].string_value(), "https://api.a.test");
    EXPECT_EQ(stored["b@example.test"]["login_method"].int_value(), 0);

    wan::RPCClientFactory restarted;
    auto early = restarted.get_client("a@example.test");
    auto kept = accountConfig("https://api.b-kept.test");
    restarted.SetConfig("b@example.test", kept);
    restarted.LoadConfig(dir.path());
    EXPECT_EQ(early->getServiceUrl("api", false), "https://api.a.test");
    EXPECT_EQ(restarted.GetConfig("b@example.test"), kept);
    EXPECT_EQ(restarted.get_client("b@example.test")->getServiceUrl("api", false), "https://api.b-kept.test");
}

TEST_F(FactoryTest, DumpWithoutConfigurationsWritesAnEmptyObject) {
    quenrak::test::ScopedCaptureLogger log;
    factory.DumpConfig(dir.path() + "/made/on/demand");
    EXPECT_EQ(readFile(dir.path() + "/made/on/demand/rpcConfig"), "{}");
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("DumpConfig finished, reason:dumpConfig success"));
}

TEST_F(FactoryTest, AFailedDumpIsReportedWithItsReason) {
    factory.SetConfig("a@example.test", accountConfig("https://api.a.test"));
    // A directory that cannot be made: its parent is a file.
    writeFile(dir.file("plain"), "x");
    // A file that cannot be replaced: a directory holds its name.
    quenrak::test::TempDir blocked;
    ASSERT_EQ(::mkdir(blocked.file("rpcConfig").c_str(), 0700), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("plain") + "/sub", "reason:Make dir failed"},
        {blocked.path(), "reason:Write file failed"},
    };
    for (const auto& [directory, reason] : cases) {
        quenrak::test::ScopedCaptureLogger log;
        factory.DumpConfig(directory);
        quenrak::test::CaptureLogger::flush();
        EXPECT_TRUE(log->contains(reason)) << directory;
    }
    // The configurations in memory are untouched.
    EXPECT_EQ(factory.GetConfig("a@example.test")->getUrl("api"), "https://api.a.test");
}

TEST_F(FactoryTest, ACorruptOrMissingFileChangesNothing) {
    auto own = accountConfig("https://api.a.test");
    factory.SetConfig("a@example.test", own);
    for (const char* text : {"{not json", "[1, 2]"}) {
        writeFile(dir.file("rpcConfig"), text);
        factory.LoadConfig(dir.path());
        EXPECT_EQ(factory.GetConfig("a@example.test"), own) << text;
        EXPECT_EQ(factory.GetConfig("z@example.test"), wan::RPCConfig::EnvironmentConfig()) << text;
    }
    quenrak::test::TempDir empty;
    factory.LoadConfig(empty.path());
    EXPECT_EQ(factory.GetConfig("a@example.test"), own);
}

TEST_F(FactoryTest, TheOlderSingleFormIsAppliedPerAccountOnlyUntilTheCurrentFormLoads) {
    writeFile(dir.file("rpcConfig"), R"({"auth": "https://auth.old.test", "api": "https://api.old.test"})");
    factory.LoadConfig(dir.path());
    EXPECT_EQ(factory.GetConfig("a@example.test"), wan::RPCConfig::EnvironmentConfig());

    auto client = factory.get_client("a@example.test");
    factory.LoadAccountConfig(dir.path(), "a@example.test");
    EXPECT_EQ(client->getServiceUrl("api", false), "https://api.old.test");
    EXPECT_EQ(factory.GetConfig("a@example.test")->getUrl("auth"), "https://auth.old.test");

    // Once the current form has been read, the older one is never applied.
    quenrak::test::TempDir current;
    writeFile(current.file("rpcConfig"), R"({"x@example.test": {"api": "https://api.x.test"}})");
    factory.LoadConfig(current.path());
    factory.LoadAccountConfig(dir.path(), "b@example.test");
    EXPECT_EQ(factory.GetConfig("b@example.test"), wan::RPCConfig::EnvironmentConfig());
    factory.ClearConfig(current.path());
    factory.LoadAccountConfig(dir.path(), "b@example.test");
    EXPECT_EQ(factory.GetConfig("b@example.test"), wan::RPCConfig::EnvironmentConfig());
}

TEST_F(FactoryTest, ClearConfigRemovesTheFileAndDetachesEveryClient) {
    factory.SetConfig("a@example.test", accountConfig("https://api.a.test"));
    auto client = httpClient(factory.get_client("a@example.test"));
    factory.DumpConfig(dir.path());
    factory.ClearConfig(dir.path());

    EXPECT_FALSE(std::ifstream(dir.file("rpcConfig")).good());
    EXPECT_EQ(client->config(), nullptr);
    EXPECT_EQ(client->signer()->config(), nullptr);
    EXPECT_EQ(client->getServiceUrl("api", false), "");
    EXPECT_NE(factory.get_client("a@example.test"), client);
    EXPECT_EQ(factory.GetConfig("a@example.test"), wan::RPCConfig::EnvironmentConfig());
}

TEST_F(FactoryTest, TheLogNamesHostsAndPathsOnly) {
    quenrak::test::ScopedCaptureLogger log;
    factory.SetConfig("a@example.test", accountConfig("https://api.a.test/v?accesstoken=secret-token"));
    factory.DumpConfig(dir.path());
    factory.LoadConfig(dir.path());
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("https://api.a.test/v"));
    EXPECT_FALSE(log->contains("secret-token"));
}

}  // namespace
