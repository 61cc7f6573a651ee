// Start-up of the SDK in a private folder against the local test service.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
    // Closed, the database lets its file go; opening it again finds it.
    std::weak_ptr<gem::Context> open = context->rootContext();
    context->CloseRootContext();
    EXPECT_EQ(context->rootContext(), nullptr);
    EXPECT_TRUE(open.expired()) << "nothing else holds the account database";
    context->InitializeRootContext(folder.path(), key, created);
    EXPECT_FALSE(created);
    EXPECT_TRUE(context->rootMigrated());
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

TEST(SdkStartup, TheVersionThreeUpgradeMakesTheFirstPlainAccountTheCurrentCompanyMaster) {
    TempDir folder;
    auto key = std::make_shared<wan::InstallationKeyCallback>(
        std::make_shared<zorvel::platform::FileKeyChain>(folder.file("keys")), folder.path());
    struct Row {
        const char* email;
        int32_t protocol;
        const char* parent;
    };
    // In table order: only the third is a plain account without a parent,
    // and it comes before the fourth.
    const Row rows[] = {
        {"imap@elsewhere.test", 1, ""},
        {"bound@quenrak.test", 0, "ada@quenrak.test"},
        {"ada@quenrak.test", 0, ""},
        {"bob@quenrak.test", 0, ""},
    };
    {
        // The account database as a version-2 release left it: personal
        // accounts (type 1), none of them master or current.
        std::filesystem::create_directories(folder.path() + "/SDKdb");
        auto older = std::make_shared<gem::Context>();
        ASSERT_TRUE(older->setDBPath(SDKContext::AccountDatabasePath(folder.path()), [key] { return key->call(0); })
                        .usable());
        wan::Account::registerClass(older);
        const auto written = older->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(wan::Account::setupTable(older, c));
            older->loadMaxRIDForClassID(wan::Account::classID(), c);
            for (const Row& r : rows) {
                auto row = std::make_shared<wan::MutableAccount>(older);
                row->setEmail(r.email);
                row->setEmailProtocolType(r.protocol);
                row->setParentEmail(r.parent);
                row->setAccountType(1);
                row->setProviderType(9);
                ASSERT_TRUE(row->insertObject(c));
            }
            ASSERT_TRUE(gem::SQLQuery::prepare(c, "PRAGMA user_version = 2", false)->execute());
        });
        ASSERT_TRUE(written.committed()) << written.message;
    }
    auto context = SDKContext::sharedInstance();
    bool created = false;
    ASSERT_FALSE(context->InitializeRootContext(folder.path(), key, created));
    ASSERT_TRUE(context->rootMigrated());
    EXPECT_EQ(userVersion(context->rootContext()), 3);

    std::map<std::string, std::shared_ptr<wan::Account>> upgraded;
    context->rootContext()->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (const auto& row : wan::Account::allObjects(c)) upgraded[row->email()] = row;
    });
    ASSERT_EQ(upgraded.size(), 4u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.email);
        const auto& row = upgraded[r.email];
        ASSERT_TRUE(row);
        const bool master = std::string(r.email) == "ada@quenrak.test";
        EXPECT_EQ(row->accountType(), master ? 0 : 1);
        EXPECT_EQ(row->isMasterAccount(), master);
        EXPECT_EQ(row->isCurAccount(), master);
        EXPECT_EQ(row->providerType(), master ? 8 : 9);
        EXPECT_EQ(row->emailProtocolType(), r.protocol);
    }
}

TEST(SdkStartup, FacadeOperationsAnswerAFailureWhenThereIsNoAccountModule) {
    SdkWorld world;
    wan::AccountModule::SetFactory(
        [](const std::shared_ptr<wan::SDKContext>&, wan::SDKRoot*) { return std::shared_ptr<wan::AccountModule>(); });
    world.Start();
    ASSERT_FALSE(world.entrance()->GetAccountModule());

    struct Heard {
        int calls = 0;
        bool failed = false;
    };
    struct UserAnswer final : zorvel_gen::UserCallback {
        explicit UserAnswer(Heard* h) : heard(h) {}
        void call(const std::shared_ptr<zorvel_gen::User>& user, const std::string&, const zorvel_gen::FaceCertParams&,
                  int64_t code, const std::string&) override {
            ++heard->calls;
            heard->failed = !user && code != 0;
        }
        Heard* heard;
    };
    struct CaptchaImage final : zorvel_gen::CaptchaSuccessCallback {
        explicit CaptchaImage(Heard* h) : heard(h) {}
        void call(const std::string&, const std::shared_ptr<zorvel_gen::Error>& error) override {
            ++heard->calls;
            heard->failed = error != nullptr;
        }
        Heard* heard;
    };
    struct CaptchaChecked final : zorvel_gen::CaptchaFailedCallback {
        explicit CaptchaChecked(Heard* h) : heard(h) {}
        void call(const std::shared_ptr<zorvel_gen::Error>& error, const std::string&) override {
            ++heard->calls;
            heard->failed = error != nullptr;
        }
        Heard* heard;
    };
    auto sdk = world.sdk();
    using Operation = std::function<void(Heard*)>;
    const std::pair<const char*, Operation> operations[] = {
        {"GetCaptcha", [&](Heard* h) { sdk->GetCaptcha("s", 100, 40, std::make_shared<CaptchaImage>(h)); }},
        {"VerifyCaptcha", [&](Heard* h) { sdk->VerifyCaptcha("s", "1234", std::make_shared<CaptchaChecked>(h)); }},
        {"Login", [&](Heard* h) { sdk->Login("code", std::make_shared<UserAnswer>(h)); }},
        {"LoginWithUser", [&](Heard* h) { sdk->LoginWithUser("ada@example.com", "pw", std::make_shared<UserAnswer>(h)); }},
        {"LoginWithFaceCert", [&](Heard* h) { sdk->LoginWithFaceCert("cert", std::make_shared<UserAnswer>(h)); }},
        {"LoginWithInternalToken",
         [&](Heard* h) { sdk->LoginWithInternalToken("token", std::make_shared<UserAnswer>(h)); }},
        {"ImportUser",
         [&](Heard* h) {
             zorvel_gen::AuthResponse response;
             response.email = "ada@example.com";
             sdk->ImportUser(response, std::make_shared<UserAnswer>(h));
         }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        Heard heard;
        operation(&heard);
        drainMain();
        EXPECT_EQ(heard.calls, 1);
        EXPECT_TRUE(heard.failed);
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
