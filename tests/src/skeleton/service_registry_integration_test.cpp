// The service registry drives the kits' factories, in registration order,
// through set-up, login, account load, unload and logout, and through the
// user database's migration.
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/skeleton/skeleton_test_support.h"
#include "tests/support/capture_logger.h"

namespace quenrak::test {
namespace {

std::mutex gMutex;
std::vector<std::string> gCalls;

void record(const std::string& call) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.push_back(call);
}

std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gCalls;
}

void clearCalls() {
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.clear();
}

// The calls of one operation, in the order they came.
std::vector<std::string> callsOf(const std::string& operation) {
    std::vector<std::string> out;
    for (const auto& call : calls()) {
        if (call.rfind(operation + ":", 0) == 0) out.push_back(call.substr(operation.size() + 1));
    }
    return out;
}

// Set, every kit's clearing throws, which rolls the reset back.
std::atomic<bool> gClearThrows{false};

class RecordingPersistent : public wan::PersistentService {
public:
    explicit RecordingPersistent(std::string name) : name_(std::move(name)) {}
    void RegisterTables(const std::shared_ptr<gem::Context>&) override { record("register:" + name_); }
    void SetupTables(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&) override {
        record("setup:" + name_);
    }
    void Upgrade(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>&) override {
        record("upgrade:" + std::to_string(version) + name_);
    }
    void PrepareLocalData(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&,
                          const std::shared_ptr<wan::Account>&) override {
        record("prepare:" + name_);
    }
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>&) override {
        record("clear:" + name_);
        if (gClearThrows) throw std::runtime_error("the tables cannot be cleared");
    }

private:
    const std::string name_;
};

class RecordingFactory : public wan::ServiceFactory {
public:
    RecordingFactory(std::string name, bool* destroyed = nullptr)
        : name_(std::move(name)), persistent_(name_), destroyed_(destroyed) {}
    ~RecordingFactory() override {
        if (destroyed_) *destroyed_ = true;
    }
    std::string GetName() override { return name_; }
    wan::PersistentService* GetPersistentService() override { return &persistent_; }
    void LoadAccountIndependentService(wan::SDKRoot* root) override {
        record(std::string("independent:") + name_ + (root ? "" : "(no root)"));
    }
    void CreateService(const std::shared_ptr<wan::User>& user) override {
        record("create:" + name_);
        EXPECT_TRUE(user && user->pool());
    }
    void ReleaseService(wan::User&) override { record("release:" + name_); }
    void ResetService(const std::shared_ptr<wan::User>&) override { record("reset:" + name_); }

private:
    const std::string name_;
    RecordingPersistent persistent_;
    bool* destroyed_;
};

const std::vector<std::string> kOrder = {"alpha", "beta", "gamma"};

void registerFactoriesOnce() {
    static bool done = [] {
        ScopedCaptureLogger log;
        for (const auto& name : kOrder) wan::ServiceManager::RegistServiceFactory(new RecordingFactory(name));
        bool duplicateDestroyed = false;
        wan::ServiceManager::RegistServiceFactory(new RecordingFactory("alpha", &duplicateDestroyed));
        EXPECT_TRUE(duplicateDestroyed) << "a second factory of a name must be destroyed";
        CaptureLogger::flush();
        int installs = 0;
        for (const auto& line : log->lines()) {
            if (line.message.find("alpha Serice Install") != std::string::npos) installs++;
        }
        EXPECT_EQ(installs, 1);
        return true;
    }();
    (void)done;
}

TEST(ServiceRegistry, FactoriesAreDrivenInRegistrationOrderThroughTheLifeOfAnAccount) {
    registerFactoriesOnce();
    // Other tests of the program may have registered kits of their own.
    std::vector<std::string> recording;
    for (auto* factory : wan::ServiceManager::Factories()) {
        const std::string name = factory->GetName();
        if (std::find(kOrder.begin(), kOrder.end(), name) != kOrder.end()) recording.push_back(name);
    }
    EXPECT_EQ(recording, kOrder) << "the duplicate name is dropped";
    SdkWorld world;
    clearCalls();
    world.Start();
    EXPECT_EQ(callsOf("independent"), kOrder);

    clearCalls();
    auto account = world.module->SignIn("ada@example.com");
    flushWrites(wan::SDKContext::sharedInstance()->GetContext("ada@example.com"));
    EXPECT_EQ(callsOf("register"), kOrder);
    EXPECT_EQ(callsOf("setup"), kOrder);
    EXPECT_EQ(callsOf("prepare"), kOrder);
    EXPECT_EQ(callsOf("create"), kOrder);
    EXPECT_TRUE(callsOf("upgrade").empty()) << "a new user database runs no upgrade step";

    // A second load of the same account creates nothing again, and an
    // account already loaded writes no local data.
    clearCalls();
    auto manager = world.root()->serviceManager();
    manager->OnLoginSuccess(account);
    manager->OnAccountLoad(account);
    flushWrites(wan::SDKContext::sharedInstance()->GetContext("ada@example.com"));
    EXPECT_TRUE(calls().empty());

    auto user = world.root()->userCache()->GetUser("ada@example.com", false);
    ASSERT_NE(user, nullptr);
    clearCalls();
    // The completion says whether the tables were reset: 1 yes, 2 no.
    std::atomic<int> reset{0};
    const auto resetWith = [&](const std::shared_ptr<wan::User>& who) {
        reset = 0;
        manager->ResetServiceDatabase(who, [&](bool done) {
            EXPECT_TRUE(zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->IsCurrentThread());
            reset = done ? 1 : 2;
        });
        return runMainUntil([&] { return reset.load() != 0; });
    };
    ASSERT_TRUE(resetWith(user));
    EXPECT_EQ(reset.load(), 1);
    const std::vector<std::string> resetOrder = {"reset:alpha",   "reset:beta",   "reset:gamma",
                                                 "clear:alpha",   "clear:beta",   "clear:gamma",
                                                 "prepare:alpha", "prepare:beta", "prepare:gamma"};
    EXPECT_EQ(calls(), resetOrder);

    // A reset that rolls back, or finds no database, is answered as not done.
    gClearThrows = true;
    ASSERT_TRUE(resetWith(user));
    gClearThrows = false;
    EXPECT_EQ(reset.load(), 2);
    ASSERT_TRUE(resetWith(nullptr));
    EXPECT_EQ(reset.load(), 2);

    clearCalls();
    std::atomic<int64_t> code{-1};
    struct Answer : zorvel_gen::UserCallback {
        explicit Answer(std::atomic<int64_t>* code) : code(code) {}
        void call(const std::shared_ptr<zorvel_gen::User>& u, const std::string&, const zorvel_gen::FaceCertParams&,
                  int64_t c, const std::string&) override {
            EXPECT_EQ(u, nullptr);
            *code = c;
        }
        std::atomic<int64_t>* code;
    };
    world.sdk()->Logout("ada@example.com", std::make_shared<Answer>(&code));
    ASSERT_TRUE(runMainUntil([&] { return code.load() != -1; }));
    EXPECT_EQ(code.load(), 0);
    EXPECT_EQ(callsOf("release"), kOrder);
    EXPECT_EQ(world.root()->userCache()->GetUser("ada@example.com", false), nullptr);
    EXPECT_FALSE(manager->IsLoaded("ada@example.com"));

    // After the unload, loading the account again creates its services again.
    clearCalls();
    manager->OnAccountLoad(account);
    EXPECT_EQ(callsOf("create"), kOrder);
}

TEST(ServiceRegistry, AUserDatabaseStoredAtVersionThreeRunsTheKitsUpgradesToFive) {
    registerFactoriesOnce();
    TempDir folder;
    auto database = std::make_shared<gem::Context>();
    database->setDBPath(folder.file("user.sqlite"), [] { return std::string(16, 'k'); });
    database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        gem::SQLQuery::prepare(connection, "PRAGMA user_version = 3", false)->execute();
    });
    clearCalls();
    std::atomic<int> done{0};
    wan::DatabaseMigrateHelper::migrate(database, nullptr, [&](bool committed) { done = committed ? 1 : 2; });
    ASSERT_TRUE(runMainUntil([&] { return done.load() != 0; }));
    EXPECT_EQ(done.load(), 1);
    const std::vector<std::string> upgrades = {"4alpha", "4beta", "4gamma", "5alpha", "5beta", "5gamma"};
    EXPECT_EQ(callsOf("upgrade"), upgrades);

    std::vector<std::string> tables;
    int32_t version = 0;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto query = gem::SQLQuery::prepare(connection, "SELECT name FROM sqlite_master WHERE type = 'table'", false);
        while (query && query->next()) tables.push_back(query->stringValueAtIndex(0));
        auto pragma = gem::SQLQuery::prepare(connection, "PRAGMA user_version", false);
        if (pragma && pragma->next()) version = pragma->int32ValueAtIndex(0);
    });
    EXPECT_EQ(version, 5);
    for (const char* table : {"PayloadDAO", "Account", "AccountProfile"}) {
        EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << table;
    }
}

}  // namespace
}  // namespace quenrak::test
