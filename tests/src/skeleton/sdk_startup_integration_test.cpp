// Start-up of the SDK in a private folder against the local test service.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "driver/rpc/rpc_client_factory.h"
#include "gem/sql_query.h"
#include "src/skeleton/biz/account_requests.h"
#include "src/skeleton/sdk/database_key.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace quenrak::test {
namespace {

using wan::SDKContext;

class CountingListener : public zorvel_gen::SDKListener {
public:
    void OnSDKSetup() override { calls++; }
    int calls = 0;
};

std::string readHead(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

int32_t userVersion(const std::shared_ptr<gem::Context>& context) {
    int32_t version = -1;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto query = gem::SQLQuery::prepare(connection, "PRAGMA user_version", false);
        if (query && query->next()) version = query->int32ValueAtIndex(0);
    });
    return version;
}

TEST(SdkStartup, FillsSlotsOpensTheEncryptedAccountDatabaseAndAsksForSwitchConfig) {
    SdkWorld world;
    world.service.setSwitchConfigNp(1);
    auto listener = std::make_shared<CountingListener>();
    auto removed = std::make_shared<CountingListener>();
    world.entrance()->AddSDKListener(listener);
    world.entrance()->AddSDKListener(listener);
    world.entrance()->AddSDKListener(removed);
    world.entrance()->RemoveSDKListener(removed);

    world.Start();

    auto context = SDKContext::sharedInstance();
    const auto param = world.Param();
    const std::pair<int32_t, std::string> slots[] = {
        {wan::kConfigAppName, "QuenrakTest"},     {wan::kConfigAppKey, "test-app-key"},
        {wan::kConfigAppVersion, "1.2.3"},        {wan::kConfigDocPath, param.appDocPath},
        {wan::kConfigCachePath, param.appCachePath}, {wan::kConfigDbPath, param.appDbPath},
        {wan::kConfigOsVersion, "Debian 12"},     {wan::kConfigDeviceModel, "test-box"},
        {wan::kConfigDisplayName, "Quenrak Test"}, {wan::kConfigLanguage, "en"},
        {wan::kConfigAuthName, world.service.clientId()}, {wan::kConfigAuthSecret, world.service.clientSecret()},
        {wan::kConfigDeviceToken, ""},            {wan::kConfigDeviceName, ""},
    };
    for (const auto& [slot, value] : slots) EXPECT_EQ(context->GetConfigValue(slot), value) << "slot " << slot;
    EXPECT_EQ(world.entrance()->currentLanguage(), "en");

    const std::string path = param.appDbPath + "/SDKdb/" + zorvel::StringUtils::md5("bizsdk_account") + ".sqlite";
    EXPECT_EQ(path, SDKContext::AccountDatabasePath(param.appDbPath));
    EXPECT_EQ(zorvel::StringUtils::md5("bizsdk_account").size(), 32u);
    ASSERT_NE(context->rootContext(), nullptr);
    EXPECT_TRUE(world.entrance()->IsMigrated());
    EXPECT_EQ(userVersion(context->rootContext()), 3);
    flushWrites(context->rootContext());
    const std::string head = readHead(path, 16);
    ASSERT_EQ(head.size(), 16u) << "no account database at " << path;
    EXPECT_NE(head, std::string("SQLite format 3\0", 16)) << "the account database is not encrypted";
    // The key is the installation's own, kept in the key chain.
    EXPECT_EQ(world.keyChain->get(wan::InstallationKeyCallback::kKeyChainKey).size(), 32u);

    EXPECT_TRUE(world.service.waitForRequests(1, std::chrono::seconds(10)));
    EXPECT_TRUE(runMainUntil([&] { return !world.service.requestsTo("auth", "v1/system/switchconfig").empty(); }));
    const auto switchConfig = world.service.requestsTo("auth", "v1/system/switchconfig");
    ASSERT_EQ(switchConfig.size(), 1u);
    EXPECT_EQ(switchConfig[0].param("appkey"), "test-app-key");
    EXPECT_EQ(switchConfig[0].param("appname"), "QuenrakTest");
    EXPECT_EQ(switchConfig[0].param("appver"), "1.2.3");
    EXPECT_TRUE(runMainUntil([&] {
        auto client = std::dynamic_pointer_cast<wan::RPCHttpClient>(
            wan::RPCClientFactory::sharedInstance()->get_client("root"));
        return client && client->aserverEnabled();
    }));

    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(removed->calls, 0);
    EXPECT_EQ(world.rpcClient != nullptr, true);
    ASSERT_NE(world.module, nullptr);
    EXPECT_EQ(world.module->setupCount, 1);
    EXPECT_EQ(world.module->keyCallback, world.entrance()->keyCallback());
}

TEST(SdkStartup, ASecondStartOverTheSameFolderFindsTheDatabaseAlreadyThere) {
    TempDir folder;
    auto key = std::make_shared<wan::InstallationKeyCallback>(
        std::make_shared<zorvel::platform::FileKeyChain>(folder.file("keys")));
    auto context = SDKContext::sharedInstance();
    bool created = false;
    context->InitializeRootContext(folder.path(), key, created);
    EXPECT_TRUE(created);
    ASSERT_TRUE(context->rootMigrated());
    created = false;
    context->InitializeRootContext(folder.path(), key, created);
    EXPECT_FALSE(created);
    EXPECT_TRUE(context->rootMigrated()) << "the same key opens the database again";
}

TEST(SdkStartup, TheAccountDatabaseIsNeverOpenedWithoutAKey) {
    struct NoKey : zorvel_gen::DatabaseEncryptCallback {
        std::string call(int32_t) override { return ""; }
    };
    const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback> keys[] = {nullptr, std::make_shared<NoKey>()};
    for (const auto& key : keys) {
        TempDir folder;
        bool created = false;
        SDKContext::sharedInstance()->InitializeRootContext(folder.path(), key, created);
        EXPECT_EQ(SDKContext::sharedInstance()->rootContext(), nullptr);
        std::ifstream file(SDKContext::AccountDatabasePath(folder.path()));
        EXPECT_FALSE(file.good()) << "a database file was made without a key";
    }
}

TEST(SdkStartup, AfterSetAuthInfoApiRequestsAreSignedAndTheServiceVerifiesThem) {
    SdkWorld world;
    world.Start();
    std::atomic<int> answered{0};
    auto request = std::make_shared<wan::ApiUpdatePersonalInfoRequest>("Ada");
    request->onSuccess = [&](const std::shared_ptr<wan::ApiBaseResponse>&) { answered = 200; };
    request->onFailure = [&](const std::shared_ptr<wan::ApiBaseResponse>& r) { answered = r ? r->resultCode : -1; };
    wan::RPCClientFactory::sharedInstance()->get_client("ada@example.com")->send(request, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return answered.load() != 0; }));
    EXPECT_EQ(answered.load(), 200);
    const auto sent = world.service.requestsTo("api", "v1/user/personalinfo");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].signature.verdict, testservice::SignatureVerdict::Valid)
        << testservice::toString(sent[0].signature.verdict) << ": " << sent[0].signature.detail;
}

TEST(SdkStartup, EveryRequestOfTheLibraryResolvesByName) { EXPECT_TRUE(wan::EnsureAccountRequestDefinitions()); }

}  // namespace
}  // namespace quenrak::test
