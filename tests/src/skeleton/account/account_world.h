// A small world for the accounts kit's tests: the local test service with
// seeded accounts, the platform services injected, the SDK started in a
// private folder with the accounts kit's own module, and helpers that run a
// login to its end on the headless main loop.
//
// Every password and token the tests make carries "QSECRET", so that the
// suite's scan of the logs finds any that leaks.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "driver/error/error.h"
#include "driver/event/notification_center.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "gem/context.h"
#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "platform/linux/main_loop.h"
#include "src/skeleton/account/account_module_impl.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/service/test_service.h"
#include "tests/src/skeleton/main_loop_wait.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {

// The rows of the account table of a database, in table order.
inline std::vector<std::shared_ptr<wan::Account>> storedAccounts(const std::shared_ptr<gem::Context>& context) {
    std::vector<std::shared_ptr<wan::Account>> rows;
    if (!context) return rows;
    flushWrites(context);
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = c->query("SELECT * FROM Account ORDER BY rid");
        while (query && query->next()) rows.push_back(wan::Account::objectFromQuery(query, 0, false));
    });
    return rows;
}

inline std::shared_ptr<wan::Account> storedAccount(const std::shared_ptr<gem::Context>& context,
                                                   const std::string& email) {
    for (const auto& row : storedAccounts(context)) {
        if (row->email() == email) return row;
    }
    return nullptr;
}

// The names of the tables of a database.
inline std::set<std::string> tableNames(const std::shared_ptr<gem::Context>& context) {
    std::set<std::string> names;
    if (!context) return names;
    flushWrites(context);
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = c->query("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (query && query->next()) names.insert(query->stringValueAtIndex(0));
    });
    return names;
}

// Writes a user database at `path` (its folder must exist), keyed with
// `key`, whose set-up cannot succeed: an index holds the name of a table
// the set-up makes. The file itself is sound and opens. Over an existing
// user database it keeps the other tables.
inline void writeUserDatabaseThatCannotBeSetUp(const std::string& path, const std::string& key) {
    auto database = std::make_shared<gem::Context>();
    ASSERT_TRUE(database->setDBPath(path, [key] { return key; }).usable());
    const auto result = database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        c->query("DROP TABLE IF EXISTS PayloadDAO")->execute();
        c->query("CREATE TABLE IF NOT EXISTS Blocker (name TEXT)")->execute();
        c->query("CREATE INDEX PayloadDAO ON Blocker (name)")->execute();
        // A current schema version: an older one would be dropped whole.
        c->query("PRAGMA user_version = 5")->execute();
    });
    ASSERT_TRUE(result.committed()) << result.message;
}

// The main loop's timers on a clock the test moves (MainLoop::runFor jumps
// from one due timer to the next), for as long as the object lives.
class ManualMainClock {
public:
    ManualMainClock() : clock_(std::make_shared<zorvel::platform::ManualClock>()) {
        clock_->set(zorvel::platform::Clock::now());
        zorvel::platform::MainLoop::instance()->setTimeSource(clock_);
    }
    ~ManualMainClock() { zorvel::platform::MainLoop::instance()->setTimeSource(nullptr); }
    ManualMainClock(const ManualMainClock&) = delete;
    ManualMainClock& operator=(const ManualMainClock&) = delete;

    static void runFor(std::chrono::seconds duration) { zorvel::platform::MainLoop::instance()->runFor(duration); }

private:
    std::shared_ptr<zorvel::platform::ManualClock> clock_;
};

// A login's outcome, as the failure callback and the success function see it.
struct LoginResult {
    std::shared_ptr<wan::Account> account;
    wan::ErrorPtr error;
    std::string sessionId;
    std::string faceCertifyParam;
    std::string resultCode;
    std::string questions;
    std::string securityPhone;
    int calls = 0;

    int64_t code() const { return error ? error->error_code() : 0; }
    std::string message() const { return error ? error->error_msg() : std::string(); }
};

class LoginFailureRecorder final : public zorvel_gen::LoginFailureCallBack {
public:
    explicit LoginFailureRecorder(std::shared_ptr<LoginResult> result) : result_(std::move(result)) {}
    void call(const std::string& sessionId, const std::string& faceCertifyParam,
              const std::shared_ptr<zorvel_gen::Error>& error, const std::string& resultCode,
              const std::string& questions, const std::string& securityPhone) override {
        result_->error = error;
        result_->sessionId = sessionId;
        result_->faceCertifyParam = faceCertifyParam;
        result_->resultCode = resultCode;
        result_->questions = questions;
        result_->securityPhone = securityPhone;
        ++result_->calls;
    }

private:
    std::shared_ptr<LoginResult> result_;
};

// A login observer and account-database observer that writes down what it
// is told, in order.
class RecordingObserver final : public wan::ILoginObserver, public wan::IAccountDBObserver {
public:
    void OnLoginSuccess(const std::shared_ptr<wan::Account>& a) override { events.push_back("login:" + a->email()); }
    void OnLogout(const std::shared_ptr<wan::Account>& a) override { events.push_back("logout:" + a->email()); }
    void OnAccountDBReady(const std::shared_ptr<wan::Account>& a) override {
        events.push_back("ready:" + a->email());
    }
    void OnAccountLoad(const std::shared_ptr<wan::Account>& a) override { events.push_back("load:" + a->email()); }

    std::vector<std::string> events;
};

// Counts the posts of a notification name, with the last payload.
class NotificationCounter {
public:
    explicit NotificationCounter(const std::string& name) {
        registration_ = wan::NotificationCenter::defaultCenter()->addObserver(
            name, [this](const std::shared_ptr<wan::Notification>& n) {
                ++count;
                last = n->userInfo;
            });
    }
    ~NotificationCounter() {
        if (auto center = wan::NotificationCenter::defaultCenter()) center->removeObserver(registration_);
    }

    std::atomic<int> count{0};
    json11::Json::object last;

private:
    wan::NotificationCenter::RegistrationPtr registration_;
};

struct SeedOptions {
    std::string nickname = "Ada";
    std::optional<std::string> masterAccount;
    std::string securityPhone;
    std::vector<testservice::SecurityQuestion> questions;

    static SeedOptions named(const std::string& nickname) {
        SeedOptions options;
        options.nickname = nickname;
        return options;
    }
};

class AccountWorld {
public:
    static constexpr int32_t kEnvironment = 1;

    AccountWorld() {
        auto started = service.start();
        EXPECT_TRUE(started.ok) << started.message;
        std::unordered_map<std::string, std::string> urls;
        for (const auto& [key, url] : service.baseUrls()) urls[key] = url;
        wan::RPCConfig::SetEnvironmentTable(kEnvironment, urls, {}, "", true);
        wan::RPCConfig::SetEnvironment(kEnvironment);
        keyChain = std::make_shared<zorvel::platform::FileKeyChain>(folder.file("keys"));
        rpcClient = std::make_shared<zorvel::platform::LinuxRpcClient>();
        security = std::make_shared<zorvel::platform::LinuxSecurityUtil>();
        zorvel_gen::SDKEntrance::InjectImp(rpcClient, nullptr, security, nullptr, keyChain);
        // The accounts kit's own module.
        wan::AccountModule::SetFactory(nullptr);
        wan::AccountModule::SetPasswordCertificate(service.auth().certificateBase64());
        sdk()->Load();
        wan::RPCClientFactory::sharedInstance()->ClearConfig(folder.file("doc"));
    }

    ~AccountWorld() {
        Stop();
        // Its connections' threads would otherwise run until the process
        // ends, where a leak check at exit may fail to stop some of them
        // and report what only they point to.
        wan::SDKContext::sharedInstance()->CloseRootContext();
        wan::RPCClientFactory::sharedInstance()->ClearConfig(folder.file("doc"));
        wan::AccountModule::SetPasswordCertificate("");
        zorvel_gen::SDKEntrance::InjectImp(nullptr, nullptr, nullptr, nullptr, nullptr);
        sdk()->Load();
        drainMain();
    }

    static std::shared_ptr<wan::OpenSDKImp> sdk() {
        return std::static_pointer_cast<wan::OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
    }
    std::shared_ptr<wan::SDKRoot> root() { return sdk()->root(); }
    std::shared_ptr<wan::SDKEntrance> entrance() { return root()->entrance(); }
    std::shared_ptr<wan::AccountModuleImpl> module() {
        return std::dynamic_pointer_cast<wan::AccountModuleImpl>(entrance()->GetAccountModule());
    }
    std::shared_ptr<gem::Context> accountDatabase() { return wan::SDKContext::sharedInstance()->rootContext(); }

    zorvel_gen::AppParam Param() const {
        zorvel_gen::AppParam param;
        param.appDisplayName = "Quenrak Test";
        param.appVersion = "1.2.3";
        param.appDocPath = folder.file("doc");
        param.appCachePath = folder.file("cache");
        param.appDbPath = databaseFolder.empty() ? folder.file("db") : databaseFolder;
        param.appLanguage = "en";
        param.osVersion = "Debian 12";
        param.deviceModel = "test-box";
        param.appConfigPath = folder.file("folder_names.json");
        return param;
    }

    // The application name is the OAuth client the sign-in page knows.
    void Start() {
        entrance()->InitWithAppParam(Param(), nullptr);
        entrance()->SetupSDK("Quenrak", "test-app-key");
        entrance()->SetAuthInfo(service.clientId(), service.clientSecret());
        ASSERT_TRUE(module()) << "the accounts kit's module was not made";
    }

    void Stop() {
        drainMain();
        sdk()->Unload();
        drainMain();
    }

    // Unloads the SDK (as at the end of a process) and loads it again over
    // the same files.
    void Restart() {
        Stop();
        sdk()->Load();
        Start();
    }

    static std::string passwordOf(const std::string& email) { return "pw-QSECRET-" + email; }

    void seed(const std::string& email, const SeedOptions& options = {}) {
        testservice::AccountSeed seed;
        seed.email = email;
        seed.password = passwordOf(email);
        seed.nickname = options.nickname;
        seed.masterAccount = options.masterAccount;
        seed.securityPhone = options.securityPhone;
        seed.questions = options.questions;
        service.auth().seedAccount(seed);
    }

    // Runs the password login to its end.
    std::shared_ptr<LoginResult> login(const std::string& email, const std::string& password,
                                       const std::string& sessionId = "", const std::string& dynamicCode = "",
                                       const std::string& answers = "", bool relocate = true) {
        auto result = std::make_shared<LoginResult>();
        module()->login(
            email, password, sessionId, dynamicCode, answers, relocate,
            [result](const std::shared_ptr<wan::Account>& account) {
                result->account = account;
                ++result->calls;
            },
            std::make_shared<LoginFailureRecorder>(result));
        EXPECT_TRUE(runMainUntil([&] { return result->calls > 0; })) << "the login did not answer";
        drainMain();
        return result;
    }

    std::shared_ptr<LoginResult> login(const std::string& email) { return login(email, passwordOf(email)); }

    // Signs an account in, expecting success.
    std::shared_ptr<wan::Account> signIn(const std::string& email) {
        auto result = login(email);
        EXPECT_TRUE(result->account) << email << ": " << result->code() << " " << result->message();
        return result->account;
    }

    TempDir folder;
    std::string databaseFolder;
    testservice::TestService service;
    std::shared_ptr<zorvel::platform::FileKeyChain> keyChain;
    std::shared_ptr<zorvel::platform::LinuxRpcClient> rpcClient;
    std::shared_ptr<zorvel::platform::LinuxSecurityUtil> security;
};

}  // namespace quenrak::test
