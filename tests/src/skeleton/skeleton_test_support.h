// A small world for the SDK start-up tests: the local test service with the
// account-area routes, the platform services injected, a fake account module
// that opens and migrates user databases like the accounts kit does, and the
// SDK started in a private folder (and started again over the same folder).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/sql_query.h"
#include "account.h"
#include "account_profile.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "gem/context.h"
#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "platform/linux/main_loop.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/upgrade/database_migrate_helper.h"
#include "tests/service/test_service.h"
#include "tests/src/skeleton/main_loop_wait.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {

inline std::shared_ptr<wan::Account> makeAccount(const std::string& email, const std::string& master = "") {
    auto row = std::make_shared<wan::MutableAccount>();
    row->setEmail(email);
    row->setMasterAccount(master);
    row->setUserID("uid-" + email);
    return row;
}

// What the fake account module was asked to do, and the answers it gives.
class FakeAccountModule : public wan::AccountModule {
public:
    FakeAccountModule(std::shared_ptr<wan::SDKContext> context, wan::SDKRoot* root)
        : context_(std::move(context)), root_(root) {}

    void Setup() override { setupCount++; }
    void AddLoginObserver(const std::shared_ptr<wan::ILoginObserver>& o) override { loginObservers.push_back(o); }
    void AddAccountDBObserver(const std::shared_ptr<wan::IAccountDBObserver>& o) override { dbObservers.push_back(o); }
    void setDatabaseEncryptCallback(const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& cb) override {
        keyCallback = cb;
    }

    // Stores the account in the account database, opens and migrates its
    // user database, registers it and tells the observers; returns the
    // stored row once all of that is done.
    std::shared_ptr<wan::Account> SignIn(const std::string& email, const std::string& master = "") {
        auto accounts = context_->rootContext();
        std::shared_ptr<wan::Account> stored;
        accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
            auto row = std::make_shared<wan::MutableAccount>(accounts);
            row->setEmail(email);
            row->setMasterAccount(master);
            row->setUserID("uid-" + email);
            row->setAccessToken("token-" + email);
            row->insertObject(connection);
            stored = row;
        });
        signedIn[email] = stored;
        LoadUserDatabase(stored);
        return stored;
    }

    // Opens the user database of an account that is stored already (the
    // second start of the SDK) and tells the observers.
    void LoadUserDatabase(const std::shared_ptr<wan::Account>& account, int32_t storedVersion = 0) {
        const std::string email = account->email();
        signedIn[email] = account;
        auto database = OpenUserDatabase(email, storedVersion);
        std::atomic<bool> done{false};
        wan::DatabaseMigrateHelper::migrate(database, root_, [&done](bool) { done = true; });
        EXPECT_TRUE(runMainUntil([&] { return done.load(); }));
        context_->SetDataContext(email, database);
        for (auto& o : dbObservers) o->OnAccountDBReady(account);
        for (auto& o : loginObservers) o->OnLoginSuccess(account);
        for (auto& o : dbObservers) o->OnAccountLoad(account);
    }

    std::shared_ptr<gem::Context> OpenUserDatabase(const std::string& email, int32_t storedVersion) {
        auto database = std::make_shared<gem::Context>();
        // As the account module names it: the caches of the account's rows
        // are found by this name.
        database->setName(email);
        const std::string path = context_->GetConfigValue(wan::kConfigDbPath) + "/SDKdb/" +
                                 zorvel::StringUtils::md5(email) + ".sqlite";
        auto cb = keyCallback;
        database->setDBPath(path, [cb] { return cb ? cb->call(1) : std::string(); });
        if (storedVersion > 0) {
            database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
                gem::SQLQuery::prepare(connection, "PRAGMA user_version = " + std::to_string(storedVersion), false)
                    ->execute();
            });
        }
        return database;
    }

    void login(const std::string& email, const std::string&, const std::string&, const std::string&,
               const std::string&, bool, AccountFunction success,
               const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        answerLogin(email, std::move(success), failure);
    }
    void loginWithAuthCode(const std::string&, const std::string& code, AccountFunction success,
                           const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        answerLogin(code, std::move(success), failure);
    }
    void loginWithFaceCert(const std::string& token, AccountFunction success,
                           const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        answerLogin(token, std::move(success), failure);
    }
    void loginWithInternalToken(const std::string& token, AccountFunction success,
                                const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        answerLogin(token, std::move(success), failure);
    }
    void logout(const AccountPtr& account, bool, std::function<void()> success,
                std::function<void(const ErrorPtr&)> failure) override {
        if (account) signedIn.erase(account->email());
        if (logoutError) {
            failure(logoutError);
        } else {
            success();
        }
    }
    std::shared_ptr<zorvel_gen::ICancel> getCaptcha(const std::string&, float, float,
                                                    const std::shared_ptr<zorvel_gen::CaptchaSuccessCallback>& ok,
                                                    const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& bad) override {
        if (captchaError) {
            bad->call(captchaError, "next-session");
        } else {
            ok->call("image-text", nullptr);
        }
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> verifyCaptcha(const std::string&, const std::string&,
                                                       std::function<void()> ok,
                                                       const std::shared_ptr<zorvel_gen::CaptchaFailedCallback>& bad) override {
        if (captchaError) {
            bad->call(captchaError, "next-session");
        } else {
            ok();
        }
        return nullptr;
    }
    void SetAuthProxy(const std::shared_ptr<zorvel_gen::AuthProxy>&) override {}
    void SetupUserData(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& cb) override {
        if (cb) cb->call(0, "", "");
    }
    std::vector<AccountPtr> getAllAccounts() override {
        std::vector<AccountPtr> all;
        for (auto& [email, account] : signedIn) all.push_back(account);
        return all;
    }
    bool HasLogin(const AccountPtr& account) override { return account && signedIn.count(account->email()) != 0; }
    void LoggedWithExResponse(const zorvel_gen::AuthResponse& response, const std::string&,
                              AccountFunction success) override {
        success(SignIn(response.email, response.masterAccount));
    }
    void GetAttachedAccounts(const AccountPtr&, std::function<void(const AccountList&)> done) override { done({}); }
    void SaveBindedAccounts(const std::string&, const AccountList& accounts,
                            std::function<void(const AccountList&)> done) override {
        savedBound = accounts;
        done(accounts);
    }

    // Login answers: an address signs in; a failure is given by these.
    ErrorPtr loginError;
    std::string loginCaptchaId;
    std::string loginFaceCertText;
    ErrorPtr logoutError;
    ErrorPtr captchaError;

    int setupCount = 0;
    std::vector<std::shared_ptr<wan::ILoginObserver>> loginObservers;
    std::vector<std::shared_ptr<wan::IAccountDBObserver>> dbObservers;
    std::shared_ptr<zorvel_gen::DatabaseEncryptCallback> keyCallback;
    std::map<std::string, AccountPtr> signedIn;
    AccountList savedBound;

private:
    void answerLogin(const std::string& email, AccountFunction success,
                     const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) {
        if (loginError) {
            failure->call(loginCaptchaId, loginFaceCertText, loginError, "", "", "");
            return;
        }
        success(SignIn(email));
    }

    std::shared_ptr<wan::SDKContext> context_;
    wan::SDKRoot* root_;
};

// The local test service with the account-area routes this library sends.
inline void addAccountRoutes(testservice::Router& router) {
    using namespace quenrak::testservice;
    router.add(Route{.name = "update_self",
                     .service = "api",
                     .method = "POST",
                     .pattern = "v1/user/personalinfo",
                     .policy = {.signature = SignaturePolicy::Required,
                                .checkTimestamp = true,
                                .tokenRequired = false,
                                .tokenPlace = std::nullopt},
                     .handler = [](const RouteRequest&, ServiceState&) { return Reply::success(); }});
    router.add(Route{.name = "upload_avatar",
                     .service = "content",
                     .method = "POST",
                     .pattern = "v1/avatar",
                     .policy = {.signature = SignaturePolicy::NotChecked,
                                .checkTimestamp = false,
                                .tokenRequired = false,
                                .tokenPlace = std::nullopt},
                     .handler = [](const RouteRequest&, ServiceState&) {
                         return Reply::success({{"fileId", "file-4711"}});
                     }});
}

// The SDK started in a private folder over the local test service.
class SdkWorld {
public:
    static constexpr int32_t kEnvironment = 1;

    SdkWorld() {
        addAccountRoutes(service.router());
        auto started = service.start();
        EXPECT_TRUE(started.ok) << started.message;
        std::unordered_map<std::string, std::string> urls;
        for (const auto& [key, url] : service.baseUrls()) urls[key] = url;
        wan::RPCConfig::SetEnvironmentTable(kEnvironment, urls, {}, "", true);
        wan::RPCConfig::SetEnvironment(kEnvironment);
        keyChain = std::make_shared<zorvel::platform::FileKeyChain>(folder.file("keys"));
        rpcClient = std::make_shared<zorvel::platform::LinuxRpcClient>();
        zorvel_gen::SDKEntrance::InjectImp(rpcClient, nullptr, std::make_shared<zorvel::platform::LinuxSecurityUtil>(),
                                           nullptr, keyChain);
        wan::AccountModule::SetFactory([this](const std::shared_ptr<wan::SDKContext>& context, wan::SDKRoot* root) {
            module = std::make_shared<FakeAccountModule>(context, root);
            return module;
        });
        // The SDK loads itself the first time anything in the process asks
        // for it, with the real account module: loaded again, it takes the
        // fake one whatever an earlier test touched. Unloading drops the
        // installed logger, which a test's capture set up before this world
        // must outlive.
        const auto logger = zorvel::Logger::_log_imp.load();
        sdk()->Unload();
        zorvel::Logger::_log_imp = logger;
        sdk()->Load();
        wan::RPCClientFactory::sharedInstance()->ClearConfig(folder.path());
    }

    ~SdkWorld() {
        Stop();
        // An unload keeps the account database open for the next start; the
        // world is done with it, and its connections' threads would
        // otherwise run until the process ends, where the leak check at
        // exit may fail to stop some of them and report what only they
        // point to.
        wan::SDKContext::sharedInstance()->CloseRootContext();
        wan::RPCClientFactory::sharedInstance()->ClearConfig(folder.path());
        wan::AccountModule::SetFactory(nullptr);
        zorvel_gen::SDKEntrance::InjectImp(nullptr, nullptr, nullptr, nullptr, nullptr);
        sdk()->Load();
        drainMain();
    }

    static std::shared_ptr<wan::OpenSDKImp> sdk() {
        return std::static_pointer_cast<wan::OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
    }
    std::shared_ptr<wan::SDKRoot> root() { return sdk()->root(); }
    std::shared_ptr<wan::SDKEntrance> entrance() { return root()->entrance(); }

    zorvel_gen::AppParam Param() const {
        zorvel_gen::AppParam param;
        param.appDisplayName = "Quenrak Test";
        param.appVersion = "1.2.3";
        param.appDocPath = folder.file("doc");
        param.appCachePath = folder.file("cache");
        param.appDbPath = folder.file("db");
        param.appLanguage = "en";
        param.osVersion = "Debian 12";
        param.deviceModel = "test-box";
        param.appConfigPath = folder.file("folder_names.json");
        return param;
    }

    void Start(const std::shared_ptr<zorvel_gen::DatabaseEncryptCallback>& key = nullptr) {
        entrance()->InitWithAppParam(Param(), key);
        entrance()->SetupSDK("QuenrakTest", "test-app-key");
        entrance()->SetAuthInfo(service.clientId(), service.clientSecret());
    }

    // Unloads the SDK (as at the end of a process) and loads it again, with
    // the files left as they are.
    void Stop() {
        drainMain();
        sdk()->Unload();
        drainMain();
    }
    void Restart() {
        Stop();
        sdk()->Load();
        Start();
    }

    TempDir folder;
    testservice::TestService service;
    std::shared_ptr<zorvel::platform::FileKeyChain> keyChain;
    std::shared_ptr<zorvel::platform::LinuxRpcClient> rpcClient;
    std::shared_ptr<FakeAccountModule> module;
};

}  // namespace quenrak::test
