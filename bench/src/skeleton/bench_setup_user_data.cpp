// Start-up of the signed-in accounts' user databases: the time from
// SetupUserData to its callback with three accounts signed in, one of whose
// user databases has grown to the size given (in MB), next to a bare open of
// that same database in the same run. The difference is mostly the integrity
// check, which reads every page of the file.
//
// The second pair of figures is how free "main" stays meanwhile: a probe
// thread posts a task to "main" every millisecond and the longest time one
// of them waited to run is reported (main_wait_max_ms), during the set-up
// and, as the baseline, during a bare open of the large database on "main".
// The check runs on a queue of its own, so the set-up's figure stays near
// the baseline's instead of the whole length of the check.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "platform/linux/linux_key_chain.h"
#include "platform/linux/linux_rpc_client.h"
#include "platform/linux/linux_security_util.h"
#include "platform/linux/main_loop.h"
#include "src/skeleton/account/account_module_impl.h"
#include "src/skeleton/sdk/database_key.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/service/test_service.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAddresses[] = {"big@quenrak.test", "one@quenrak.test", "two@quenrak.test"};
constexpr int32_t kEnvironment = 1;

bool runMainUntil(const std::function<bool()>& done) {
    return zorvel::platform::MainLoop::instance()->runUntil(done, std::chrono::minutes(5));
}

void drainMain() { zorvel::platform::MainLoop::instance()->runUntilIdle(); }

std::shared_ptr<wan::OpenSDKImp> sdk() {
    return std::static_pointer_cast<wan::OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
}

std::shared_ptr<wan::AccountModuleImpl> module() {
    return std::dynamic_pointer_cast<wan::AccountModuleImpl>(sdk()->root()->entrance()->GetAccountModule());
}

class Answer final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t c, const std::string&, const std::string&) override {
        code = c;
        answered = true;
    }
    std::atomic<bool> answered{false};
    int64_t code = -1;
};

class LoginFailure final : public zorvel_gen::LoginFailureCallBack {
public:
    explicit LoginFailure(std::atomic<int>* ended) : ended_(ended) {}
    void call(const std::string&, const std::string&, const std::shared_ptr<zorvel_gen::Error>& error,
              const std::string&, const std::string&, const std::string&) override {
        std::fprintf(stderr, "sign-in failed: %lld\n", static_cast<long long>(error ? error->error_code() : -1));
        ++*ended_;
    }

private:
    std::atomic<int>* ended_;
};

std::shared_ptr<zorvel::platform::FileKeyChain> sharedKeyChain() {
    static auto* keys = new std::shared_ptr<zorvel::platform::FileKeyChain>(
        std::make_shared<zorvel::platform::FileKeyChain>(fs::temp_directory_path() /
                                                         ("quenrak-bench-userdata-keys-" + std::to_string(getpid()))));
    return *keys;
}

// One folder per database size: the service, the SDK and three accounts
// signed in, the first one's user database filled to the size.
class World {
public:
    explicit World(int megabytes) {
        folder_ = fs::temp_directory_path() /
                  ("quenrak-bench-userdata-" + std::to_string(getpid()) + "-" + std::to_string(megabytes));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        if (!service_.start().ok) std::abort();
        std::unordered_map<std::string, std::string> urls;
        for (const auto& [key, url] : service_.baseUrls()) urls[key] = url;
        wan::RPCConfig::SetEnvironmentTable(kEnvironment, urls, {}, "", true);
        wan::RPCConfig::SetEnvironment(kEnvironment);
        // One key chain for the whole process, as one installation has: the
        // SDK keeps the key it has read for as long as the process lives.
        keys_ = sharedKeyChain();
        zorvel_gen::SDKEntrance::InjectImp(std::make_shared<zorvel::platform::LinuxRpcClient>(), nullptr,
                                           std::make_shared<zorvel::platform::LinuxSecurityUtil>(), nullptr, keys_);
        wan::AccountModule::SetFactory(nullptr);
        wan::AccountModule::SetPasswordCertificate(service_.auth().certificateBase64());
        for (const char* address : kAddresses) {
            quenrak::testservice::AccountSeed seed;
            seed.email = address;
            seed.password = password(address);
            seed.nickname = "bench";
            service_.auth().seedAccount(seed);
        }
        sdk()->Load();
        start();
        std::atomic<int> ended{0};
        for (const char* address : kAddresses) {
            const int before = ended.load();
            module()->login(
                address, password(address), "", "", "", true,
                [&ended](const std::shared_ptr<wan::Account>&) { ++ended; }, std::make_shared<LoginFailure>(&ended));
            if (!runMainUntil([&] { return ended.load() > before; })) std::abort();
        }
        drainMain();
        fill(megabytes);
        stop();
    }

    ~World() {
        stop();
        zorvel_gen::SDKEntrance::InjectImp(nullptr, nullptr, nullptr, nullptr, nullptr);
        fs::remove_all(folder_);
    }

    void start() {
        zorvel_gen::AppParam param;
        param.appVersion = "1.0";
        param.appDocPath = folder_ + "/doc";
        param.appCachePath = folder_ + "/cache";
        param.appDbPath = folder_ + "/db";
        param.appLanguage = "en";
        auto entrance = sdk()->root()->entrance();
        entrance->InitWithAppParam(param, nullptr);
        entrance->SetupSDK("Quenrak", "bench-app-key");
        entrance->SetAuthInfo(service_.clientId(), service_.clientSecret());
    }

    void stop() {
        drainMain();
        sdk()->Unload();
        drainMain();
        sdk()->Load();
    }

    const std::string& bigDatabase() const { return bigDatabase_; }
    const gem::KeyProvider& bigKey() const { return bigKey_; }

private:
    static std::string password(const std::string& address) { return "bench-" + address; }

    // Rows shaped like stored mail summaries, with an index, until the file
    // holds the size asked for.
    void fill(int megabytes) {
        const std::string address = kAddresses[0];
        bigDatabase_ = module()->UserDatabasePath(address);
        auto context = wan::SDKContext::sharedInstance()->GetContext(address);
        if (!context) std::abort();
        context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            c->query("CREATE TABLE IF NOT EXISTS BenchMail(id INTEGER PRIMARY KEY, folder INTEGER, subject TEXT, "
                     "summary TEXT, received INTEGER)")
                ->execute();
            c->query("CREATE INDEX IF NOT EXISTS BenchMailFolder ON BenchMail(folder, received)")->execute();
        });
        constexpr int kRowsPerBatch = 20000;  // about 20 MB
        for (int written = 0; written < megabytes; written += 20) {
            context->executeReadWriteAndWaitInTransaction([](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                             bool&) {
                auto insert = c->query(
                    "INSERT INTO BenchMail(folder, subject, summary, received) VALUES (?, ?, hex(randomblob(440)), ?)");
                for (int i = 0; i < kRowsPerBatch; ++i) {
                    insert->reset();
                    insert->bind(static_cast<int64_t>(i % 40));
                    insert->bind("Quarterly figures and the plan for the next meeting " + std::to_string(i));
                    insert->bind(static_cast<int64_t>(1700000000 + i));
                    insert->execute();
                }
            });
        }
        context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            c->query("PRAGMA wal_checkpoint(TRUNCATE)")->execute();
        });
        // The installation's key, read from the key chain as the SDK reads it.
        auto key = std::make_shared<wan::InstallationKeyCallback>(keys_);
        bigKey_ = [key] { return key->call(0); };
    }

    std::string folder_;
    quenrak::testservice::TestService service_;
    std::shared_ptr<zorvel::platform::FileKeyChain> keys_;
    std::string bigDatabase_;
    gem::KeyProvider bigKey_;
};

std::map<int, std::unique_ptr<World>>& worlds() {
    static auto* all = new std::map<int, std::unique_ptr<World>>();
    return *all;
}

// One installation at a time, as on a real machine.
World& world(int megabytes) {
    if (!worlds().count(megabytes)) worlds().clear();
    auto& slot = worlds()[megabytes];
    if (!slot) slot = std::make_unique<World>(megabytes);
    return *slot;
}

void BM_SetupUserDataToCallback(benchmark::State& state) {
    auto& w = world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.stop();
        w.start();
        auto answer = std::make_shared<Answer>();
        state.ResumeTiming();
        module()->SetupUserData(answer);
        if (!runMainUntil([&] { return answer->answered.load(); }) || answer->code != 0) {
            state.SkipWithError("SetupUserData did not answer");
            break;
        }
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(w.bigDatabase())) / (1024.0 * 1024.0);
}

// Posts a task to "main" every millisecond, one at a time, and keeps the
// longest time one waited before it ran.
class MainProbe {
public:
    MainProbe() : state_(std::make_shared<State>()) {
        thread_ = std::thread([state = state_] {
            while (!state->stop) {
                const auto posted = std::chrono::steady_clock::now();
                auto ran = std::make_shared<std::atomic<bool>>(false);
                zorvel::platform::MainLoop::instance()->post([state, posted, ran] {
                    const double waited =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted).count();
                    double seen = state->maxWaitMs.load();
                    while (waited > seen && !state->maxWaitMs.compare_exchange_weak(seen, waited)) {
                    }
                    *ran = true;
                });
                while (!*ran && !state->stop) std::this_thread::sleep_for(std::chrono::microseconds(100));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~MainProbe() {
        state_->stop = true;
        thread_.join();
    }
    double maxWaitMs() const { return state_->maxWaitMs.load(); }

private:
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<double> maxWaitMs{0.0};
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

void BM_MainWaitDuringSetupUserData(benchmark::State& state) {
    auto& w = world(static_cast<int>(state.range(0)));
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.stop();
        w.start();
        auto answer = std::make_shared<Answer>();
        state.ResumeTiming();
        {
            MainProbe probe;
            module()->SetupUserData(answer);
            if (!runMainUntil([&] { return answer->answered.load(); }) || answer->code != 0) {
                state.SkipWithError("SetupUserData did not answer");
                break;
            }
            worst = std::max(worst, probe.maxWaitMs());
        }
        drainMain();
    }
    state.counters["main_wait_max_ms"] = worst;
}

// The baseline: how long "main" keeps a posted task waiting while it opens
// the large database itself.
void BM_MainWaitDuringBareOpen(benchmark::State& state) {
    auto& w = world(static_cast<int>(state.range(0)));
    double worst = 0;
    for (auto _ : state) {
        MainProbe probe;
        // Give the probe a task in flight before "main" is busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto context = std::make_shared<gem::Context>();
        benchmark::DoNotOptimize(context->setDBPath(w.bigDatabase(), w.bigKey()).usable());
        runMainUntil([&] { return probe.maxWaitMs() > 0; });
        worst = std::max(worst, probe.maxWaitMs());
    }
    drainMain();
    state.counters["main_wait_max_ms"] = worst;
}

// The baseline: opening the large user database alone, without its check.
void BM_BareUserDatabaseOpen(benchmark::State& state) {
    auto& w = world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto context = std::make_shared<gem::Context>();
        benchmark::DoNotOptimize(context->setDBPath(w.bigDatabase(), w.bigKey()).usable());
    }
}
// Size by size, each world is made once and both figures are read from it.
BENCHMARK(BM_SetupUserDataToCallback)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareUserDatabaseOpen)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWaitDuringSetupUserData)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWaitDuringBareOpen)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetupUserDataToCallback)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareUserDatabaseOpen)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWaitDuringSetupUserData)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWaitDuringBareOpen)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases are large: nothing is left behind in the temporary folder.
    worlds().clear();
    fs::remove_all(fs::temp_directory_path() / ("quenrak-bench-userdata-keys-" + std::to_string(getpid())));
    return 0;
}
