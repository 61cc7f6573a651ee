// Cost of one log call on the caller's thread: the front end copies the
// message and posts it to the thread "log". Baseline: the copy alone.
// Also the masking each line gets on the thread "log", by shape alone and
// with the secrets of a few signed-in accounts registered by value.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace {

struct CountingLogger : zorvel::ILogger {
    void log(const std::string&, int32_t) override { lines.fetch_add(1, std::memory_order_relaxed); }
    std::string get_log_archive() override { return {}; }
    std::atomic<int64_t> lines{0};
};

const std::string kMessage = zorvel::GenerateLogPrefix("MailModule", "syncFolder",
                                                       "sync finished folder=1234 items=50 took=12ms", "fp-0001");

void BM_BaselineStringCopy(benchmark::State& state) {
    for (auto _ : state) {
        std::string copy = kMessage;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BaselineStringCopy);

void BM_LogCallDropped(benchmark::State& state) {
    zorvel::Logger::_log_imp = nullptr;
    for (auto _ : state) zorvel::Logger::info(kMessage);
}
BENCHMARK(BM_LogCallDropped);

void BM_LogCallPosted(benchmark::State& state) {
    auto logger = std::make_shared<CountingLogger>();
    zorvel::Logger::_log_imp = logger;
    for (auto _ : state) zorvel::Logger::info(kMessage);
    // Let the log thread catch up outside the timed loop.
    zorvel::Logger::getLogThread()->DispatchSync([] {});
    state.counters["written"] = static_cast<double>(logger->lines.load());
    zorvel::Logger::_log_imp = nullptr;
}
BENCHMARK(BM_LogCallPosted);

void BM_RedactByShape(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zorvel::RedactSecrets(kMessage));
}
BENCHMARK(BM_RedactByShape);

// Each account holds an access and a refresh token and a password; the
// database key is one more.
void BM_RedactWithRegisteredSecrets(benchmark::State& state) {
    std::vector<zorvel::SecretText> held;
    for (int64_t k = 0; k < state.range(0); ++k) {
        held.emplace_back("access-token-" + std::to_string(k) + "-0123456789abcdef0123456789");
        held.emplace_back("refresh-token-" + std::to_string(k) + "-0123456789abcdef0123456789");
        held.emplace_back("password-" + std::to_string(k));
    }
    held.emplace_back(std::string(16, '\x5a'));
    for (auto _ : state) benchmark::DoNotOptimize(zorvel::RedactSecrets(kMessage));
    state.counters["registered"] = static_cast<double>(zorvel::RegisteredSecretCount());
}
BENCHMARK(BM_RedactWithRegisteredSecrets)->Arg(1)->Arg(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
