// Display names: a batch of 200 addresses known to the contacts, resolved
// to its final answer through the contact module's search of the stored
// contacts, next to the same 200 searches made directly through the contact
// module; and 10,000 memory-cache answers on the GUI thread while the
// resolver's thread fills the caches, next to the same answers with no
// filler (p99 and the slowest call), in rounds of both. Each figure is
// printed beside its baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assistant/displayname/display_name_module.h"
#include "assistant/displayname/display_name_sources.h"
#include "bench/support/recording_reporter.h"
#include "src/contact/module/contact_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/assistant/displayname/personal_contacts.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::runMainUntil;

constexpr int kCalls = 10000;
constexpr int kBatch = 200;
constexpr int kFill = 20000;
constexpr int32_t kContactsOnly = 2;
const std::string kOwner = "owner@quenrak.example";

std::string member(int i) { return "member" + std::to_string(i) + "@quenrak.example"; }
std::string memberName(int i) { return "Member " + std::to_string(i); }

struct World {
    World() {
        zorvel_gen::DisplayNameService::Install();
        accounts.Start();
        accounts.seed(kOwner);
        account = accounts.signIn(kOwner);
        module = std::dynamic_pointer_cast<wan::DisplayNameModule>(zorvel_gen::DisplayNameModule::GetInstance());
        wan::ContactModule::Load(accounts.root().get());
        contacts = wan::ContactModule::GetInstance();
        stored = std::make_unique<quenrak::test::PersonalContacts>(
            wan::SDKContext::sharedInstance()->GetContext(kOwner));
        for (int i = 0; i < kBatch; ++i) {
            addresses.push_back(member(i));
            names.push_back(memberName(i));
            stored->add(addresses.back(), names.back(), "");
        }
    }

    // Resolves the batch to its final answer on the main loop; false when
    // it did not end or answered other names than the stored ones.
    bool resolveBatch() {
        zorvel_gen::DisplayNameMaps input;
        for (const auto& address : addresses) input.push_back({{address, ""}});
        int calls = 0;
        zorvel_gen::DisplayNameMaps last;
        module->matchDisplayNames(input, kContactsOnly, account,
                                  std::make_shared<wan::_cbwrapper<zorvel_gen::MatchDisplayNamesCallback, void,
                                                                   const zorvel_gen::DisplayNameMaps&>>(
                                      [&](const zorvel_gen::DisplayNameMaps& answers) {
                                          ++calls;
                                          last = answers;
                                      }));
        if (!runMainUntil([&] { return calls == 2; })) return false;
        for (int i = 0; i < kBatch; ++i) {
            if (last[i][addresses[i]] != names[i]) return false;
        }
        return true;
    }

    // The contact module's own search, as the resolver makes it, for each
    // of the 200 addresses at once; false unless each found its contact.
    bool searchDirectly() {
        int answered = 0;
        int found = 0;
        for (int i = 0; i < kBatch; ++i) {
            contacts->searchLocalContactsWithCompareOption(
                addresses[i], 3, 8, {100, 104}, 0, 1, false, account,
                [&, i](const wan::ContactModule::Contacts& rows) {
                    ++answered;
                    if (!rows.empty() && rows.front()->displayName() == names[i]) ++found;
                },
                [&](const wan::ErrorPtr&) { ++answered; });
        }
        return runMainUntil([&] { return answered == kBatch; }) && found == kBatch;
    }

    // The round's new addresses, with their (empty) entries in the
    // contacts cache already, as the immediate answers of their batch would
    // make them: the idle figure is then taken on caches of the same size
    // as the filling one that follows.
    zorvel_gen::DisplayNameMaps newRound() {
        static int round = 0;
        zorvel_gen::DisplayNameMaps fill;
        for (int i = 0; i < kFill; ++i) {
            const std::string address = "fill" + std::to_string(round) + "-" + std::to_string(i) + "@quenrak.example";
            benchmark::DoNotOptimize(module->displayNameFromMemoryCache(address, "", kContactsOnly, account));
            fill.push_back({{address, ""}});
        }
        ++round;
        return fill;
    }

    // The latency of each memory-cache answer, in microseconds, sorted; the
    // names of the batch are in the contacts cache by then. With `fill` the
    // resolver resolves those addresses meanwhile. `wrong` counts answers
    // other than the stored names.
    std::vector<double> memoryAnswers(const zorvel_gen::DisplayNameMaps* fill, int& wrong) {
        if (fill) {
            // A search answering on the resolver's own thread at once, so
            // that thread does nothing but fill the caches, the most it can
            // ask of their locks; enough addresses to keep it at that for the
            // whole run, asked before the clock starts, as the screens ask,
            // on this (the GUI) thread.
            wan::DisplayNameContactSeam::SetSearch([](const std::string&, const std::shared_ptr<wan::Account>&,
                                                      wan::DisplayNameContactSeam::Found found,
                                                      wan::DisplayNameContactSeam::Failed) {
                found({{"Filled Name", ""}});
            });
            module->matchDisplayNames(*fill, kContactsOnly, account, nullptr);
        }
        // One untimed pass over the addresses first, so that neither figure
        // holds the first touch of each.
        for (const auto& address : addresses) {
            benchmark::DoNotOptimize(module->displayNameFromMemoryCache(address, "", 255, account));
        }
        std::vector<double> micros;
        micros.reserve(kCalls);
        wrong = 0;
        for (int i = 0; i < kCalls; ++i) {
            const std::string& address = addresses[i % kBatch];
            const auto start = std::chrono::steady_clock::now();
            const std::string answer = module->displayNameFromMemoryCache(address, "", 255, account);
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            if (answer != names[i % kBatch]) ++wrong;
        }
        module->cancelAllMatchOperation();
        settle();
        wan::DisplayNameContactSeam::SetSearch(nullptr);
        std::sort(micros.begin(), micros.end());
        return micros;
    }

    // Waits until the resolver's thread has run every step queued so far
    // (the cancelled filler's too), so that the next idle figure is idle: a
    // lookup asking no source passes that serial thread once, after them.
    void settle() {
        bool passed = false;
        int answers = 0;
        module->matchDisplayName(
            addresses[0], "", 0, account,
            std::make_shared<wan::_cbwrapper<zorvel_gen::MatchDisplayNameCallback, void, const std::string&,
                                             const std::string&>>(
                [&](const std::string&, const std::string&) { passed = ++answers == 2; }));
        runMainUntil([&] { return passed; });
        quenrak::test::drainMain();
    }

    AccountWorld accounts;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<wan::DisplayNameModule> module;
    std::shared_ptr<wan::ContactModule> contacts;
    std::unique_ptr<quenrak::test::PersonalContacts> stored;
    std::vector<std::string> addresses;
    std::vector<std::string> names;
};

World& world() {
    static auto* shared = new World();
    return *shared;
}

void BM_BatchOf200Contacts(benchmark::State& state) {
    for (auto _ : state) {
        world().module->setExpired(kContactsOnly, world().account);
        if (!world().resolveBatch()) {
            state.SkipWithError("the batch did not end with the stored names");
            break;
        }
    }
}

void BM_200DirectContactSearches(benchmark::State& state) {
    for (auto _ : state) {
        if (!world().searchDirectly()) {
            state.SkipWithError("a direct search did not find its contact");
            break;
        }
    }
}

BENCHMARK(BM_BatchOf200Contacts)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_200DirectContactSearches)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// The batch and its baseline in alternating rounds, so that the machine's
// load of the moment weighs on both alike: the two runs above, one after the
// other, moved the ratio by a third between runs on a loaded machine. The
// ratio is of the medians of the rounds.
void printAlternatingBatchRatio() {
    constexpr int kBatchRounds = 9;
    constexpr int kPerRound = 10;
    auto milliseconds = [](auto&& body) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPerRound; ++i) body();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
               kPerRound;
    };
    std::vector<double> batch;
    std::vector<double> direct;
    bool answered = true;
    for (int round = 0; round < kBatchRounds; ++round) {
        batch.push_back(milliseconds([&] {
            world().module->setExpired(kContactsOnly, world().account);
            answered = world().resolveBatch() && answered;
        }));
        direct.push_back(milliseconds([&] { answered = world().searchDirectly() && answered; }));
    }
    std::sort(batch.begin(), batch.end());
    std::sort(direct.begin(), direct.end());
    const double batchMedian = batch[batch.size() / 2];
    const double directMedian = direct[direct.size() / 2];
    std::printf("batch of 200 contacts to its final answer / 200 direct contact-module searches, medians of %d "
                "alternating rounds: %.2f ms / %.2f ms = %.3f (goal: at most 1.5)%s\n",
                kBatchRounds, batchMedian, directMedian, batchMedian / directMedian,
                answered ? "" : "; SOME ANSWERS WERE WRONG");
}

// Rounds of the two, one after the other, so that the machine's load of
// the moment weighs on both figures of a round alike; each round adds its
// new addresses to the caches before either figure.
constexpr int kRounds = 5;

void printLatencies() {
    // The batch leaves the stored names in the contacts cache.
    if (!world().resolveBatch()) std::printf("the batch did not resolve; latencies not measured\n");
    auto p99 = [](const std::vector<double>& v) { return v[v.size() * 99 / 100]; };
    std::vector<double> ratios;
    double slowestBusy = 0;
    double slowestQuiet = 0;
    int wrong = 0;
    // Round 0 warms up and is printed, not counted: the process's first
    // filling (its first thousands of steps on the resolver's thread) is
    // slower on the GUI thread than any later one.
    for (int round = 0; round <= kRounds; ++round) {
        int wrongQuiet = 0;
        int wrongBusy = 0;
        const auto fill = world().newRound();
        const auto quiet = world().memoryAnswers(nullptr, wrongQuiet);
        const auto busy = world().memoryAnswers(&fill, wrongBusy);
        wrong += wrongQuiet + wrongBusy;
        const double ratio = p99(busy) / std::max(p99(quiet), 0.01);
        std::printf("%s %d: memory-cache answer p99 %.2f us while filling / %.2f us idle = %.2f; median %.2f / "
                    "%.2f us; slowest %.2f / %.2f us\n",
                    round == 0 ? "warm-up round" : "round", round, p99(busy), p99(quiet), ratio,
                    busy[busy.size() / 2], quiet[quiet.size() / 2], busy.back(), quiet.back());
        if (round == 0) continue;
        ratios.push_back(ratio);
        slowestBusy = std::max(slowestBusy, busy.back());
        slowestQuiet = std::max(slowestQuiet, quiet.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("memory-cache answer p99 while filling / idle, median of %d rounds: %.2f (range %.2f to %.2f; goal at "
                "most 2)\n",
                kRounds, ratios[ratios.size() / 2], ratios.front(), ratios.back());
    std::printf("memory-cache answer slowest of %d rounds: %.2f us while filling, %.2f us idle (goal: none over 1000 "
                "us)\n",
                kRounds,
                slowestBusy, slowestQuiet);
    std::printf("answers other than the stored names: %d\n", wrong);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printAlternatingBatchRatio();
    printLatencies();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
