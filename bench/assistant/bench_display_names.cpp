// Display names: 10,000 memory-cache answers on the GUI thread while the
// resolver's thread fills the caches, next to the same answers with no
// filler (p99 and the slowest call); and a batch of 200 addresses known to
// the contacts resolved to its final answer, next to the same 200 contact
// lookups made directly. Each figure is printed beside its baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assistant/displayname/display_name_module.h"
#include "assistant/displayname/display_name_sources.h"
#include "bench/support/recording_reporter.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::runMainUntil;

constexpr int kCalls = 10000;
constexpr int kBatch = 200;
const std::string kOwner = "owner@quenrak.example";

std::string member(int i) { return "member" + std::to_string(i) + "@quenrak.example"; }

struct World {
    World() {
        zorvel_gen::DisplayNameService::Install();
        accounts.Start();
        accounts.seed(kOwner);
        account = accounts.signIn(kOwner);
        module = std::dynamic_pointer_cast<wan::DisplayNameModule>(zorvel_gen::DisplayNameModule::GetInstance());
        for (int i = 0; i < kBatch; ++i) contacts[member(i)] = "Member " + std::to_string(i);
        wan::DisplayNameContactSeam::SetSearch([this](const std::string& address, const std::shared_ptr<wan::Account>&,
                                                      wan::DisplayNameContactSeam::Found found,
                                                      wan::DisplayNameContactSeam::Failed) { found(lookUp(address)); });
    }

    std::vector<wan::ContactDisplayName> lookUp(const std::string& address) {
        std::vector<wan::ContactDisplayName> hits;
        if (auto it = contacts.find(address); it != contacts.end()) hits.push_back({it->second, ""});
        return hits;
    }

    // Resolves the batch to its final answer on the main loop.
    bool resolveBatch() {
        zorvel_gen::DisplayNameMaps input;
        for (int i = 0; i < kBatch; ++i) input.push_back({{member(i), ""}});
        int calls = 0;
        module->matchDisplayNames(
            input, 2, account,
            std::make_shared<wan::_cbwrapper<zorvel_gen::MatchDisplayNamesCallback, void,
                                             const zorvel_gen::DisplayNameMaps&>>(
                [&](const zorvel_gen::DisplayNameMaps&) { ++calls; }));
        return runMainUntil([&] { return calls == 2; });
    }

    // The latency of each memory-cache answer, in microseconds, sorted.
    std::vector<double> memoryAnswers(bool withFiller) {
        static int round = 0;
        if (withFiller) {
            // Enough new addresses to keep the resolver's thread inserting
            // into the caches for the whole run; asked before the clock
            // starts, as the screens ask, on this (the GUI) thread.
            zorvel_gen::DisplayNameMaps input;
            for (int i = 0; i < 20000; ++i) {
                input.push_back({{"fill" + std::to_string(round) + "-" + std::to_string(i) + "@quenrak.example", ""}});
            }
            ++round;
            module->matchDisplayNames(input, 2, account, nullptr);
        }
        std::vector<double> micros;
        micros.reserve(kCalls);
        for (int i = 0; i < kCalls; ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(module->displayNameFromMemoryCache(member(i % kBatch), "", 255, account));
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        module->cancelAllMatchOperation();
        quenrak::test::drainMain();
        std::sort(micros.begin(), micros.end());
        return micros;
    }

    AccountWorld accounts;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<wan::DisplayNameModule> module;
    std::unordered_map<std::string, std::string> contacts;
};

World& world() {
    static auto* shared = new World();
    return *shared;
}

void BM_BatchOf200Contacts(benchmark::State& state) {
    for (auto _ : state) {
        world().module->setExpired(2, world().account);
        if (!world().resolveBatch()) state.SkipWithError("the batch did not end");
    }
}

void BM_200DirectContactLookups(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(world().lookUp(member(i)));
    }
}

BENCHMARK(BM_BatchOf200Contacts)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_200DirectContactLookups)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void printLatencies() {
    const auto quiet = world().memoryAnswers(false);
    const auto busy = world().memoryAnswers(true);
    auto p99 = [](const std::vector<double>& v) { return v[v.size() * 99 / 100]; };
    std::printf("memory-cache answer p99: %.2f us while filling / %.2f us idle = %.2f (goal at most 2)\n", p99(busy),
                p99(quiet), p99(busy) / std::max(p99(quiet), 0.01));
    std::printf("memory-cache answer slowest: %.2f us while filling, %.2f us idle (goal: none over 1000 us)\n",
                busy.back(), quiet.back());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_BatchOf200Contacts/iterations:20/real_time",
                                "BM_200DirectContactLookups/iterations:20/real_time",
                                "batch of 200 contacts to its final answer / 200 direct contact lookups",
                                "at most 1.5");
    printLatencies();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
