// Start-up time to OnSDKSetup with 10 stored accounts and 12 registered
// factories, next to a bare open of the same account database in the same
// run (report the ratio of the two).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "account.h"
#include "gem/context.h"
#include "platform/linux/linux_key_chain.h"
#include "platform/linux/main_loop.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/database_key.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/upgrade/database_migrate_helper.h"

namespace {

class QuietFactory : public wan::ServiceFactory {
public:
    explicit QuietFactory(std::string name) : name_(std::move(name)) {}
    std::string GetName() override { return name_; }
    wan::PersistentService* GetPersistentService() override { return nullptr; }
    void LoadAccountIndependentService(wan::SDKRoot*) override {}
    void CreateService(const std::shared_ptr<wan::User>&) override {}
    void ReleaseService(wan::User&) override {}
    void ResetService(const std::shared_ptr<wan::User>&) override {}

private:
    const std::string name_;
};

struct Setup {
    std::string folder;
    std::shared_ptr<zorvel::platform::FileKeyChain> keys;
    std::shared_ptr<wan::InstallationKeyCallback> key;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("quenrak-bench-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        keys = std::make_shared<zorvel::platform::FileKeyChain>(folder + "/keys");
        key = std::make_shared<wan::InstallationKeyCallback>(keys);
        zorvel_gen::SDKEntrance::InjectImp(nullptr, nullptr, nullptr, nullptr, keys);
        for (int i = 0; i < 12; ++i) wan::ServiceManager::RegistServiceFactory(new QuietFactory("kit" + std::to_string(i)));
        // The account database with 10 stored accounts.
        bool created = false;
        auto context = wan::SDKContext::sharedInstance();
        context->InitializeRootContext(folder + "/db", key, created);
        context->rootContext()->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = 0; i < 10; ++i) {
                auto row = std::make_shared<wan::MutableAccount>(context->rootContext());
                row->setEmail("user" + std::to_string(i) + "@example.com");
                row->insertObject(c);
            }
        });
    }
    ~Setup() { std::filesystem::remove_all(folder); }

    zorvel_gen::AppParam param() const {
        zorvel_gen::AppParam p;
        p.appVersion = "1.0";
        p.appDocPath = folder + "/doc";
        p.appCachePath = folder + "/cache";
        p.appDbPath = folder + "/db";
        p.appLanguage = "en";
        return p;
    }
};

Setup& setup() {
    static Setup* s = new Setup();
    return *s;
}

class Listener : public zorvel_gen::SDKListener {
public:
    void OnSDKSetup() override { done = true; }
    bool done = false;
};

void BM_StartupToOnSDKSetup(benchmark::State& state) {
    auto& s = setup();
    auto sdk = std::static_pointer_cast<wan::OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
    for (auto _ : state) {
        state.PauseTiming();
        sdk->Unload();
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        sdk->Load();
        auto listener = std::make_shared<Listener>();
        state.ResumeTiming();
        auto entrance = sdk->root()->entrance();
        entrance->AddSDKListener(listener);
        entrance->InitWithAppParam(s.param(), s.key);
        entrance->SetupSDK("Bench", "bench-key");
        benchmark::DoNotOptimize(listener->done);
    }
}
BENCHMARK(BM_StartupToOnSDKSetup)->Unit(benchmark::kMillisecond);

// The baseline: opening and setting up the same encrypted account database.
void BM_BareAccountDatabaseOpen(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        auto context = std::make_shared<gem::Context>();
        auto key = s.key;
        context->setDBPath(wan::SDKContext::AccountDatabasePath(s.folder + "/db"), [key] { return key->call(0); });
        benchmark::DoNotOptimize(wan::DatabaseMigrateHelper::MigrateMasterDB(context));
    }
}
BENCHMARK(BM_BareAccountDatabaseOpen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
