// A password login through the login router (the domain's configuration
// asked of the service, then the account module's login) next to the same
// run's login straight through the account module; and a refresh of 50
// collected mailboxes, all listed and signed in already, next to 50 upserts
// of their Account rows in one transaction. Each figure is printed as the
// ratio to its baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "account.h"
#include "bench/support/recording_reporter.h"
#include "retrieval/collect/retrieval_service_impl.h"
#include "retrieval/login/login_router_impl.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::LoginFailureRecorder;
using quenrak::test::LoginResult;
using quenrak::test::runMainUntil;

// One `World`, built on first use and shared by the four benchmarks, holds a test account service,
// the login router and the retrieval service, with the owner signed in and the collected mailboxes
// in place. Its `login` and `refresh` start an asynchronous call and run the main loop until a
// callback has been counted, so each benchmark iteration covers a whole answer. `main` builds the
// world before the runs and then looks the results up by name to print the ratios.
constexpr int kCollected = 50;
const std::string kOwner = "owner@own.example";

struct World {
    World() {
        zorvel_gen::LoginRouter::InstallIMAPSMTPSupport();
        zorvel_gen::RetrievalService::Install();
        accounts.Start();
        accounts.seed(kOwner);
        // The domain is the part of kOwner after the @, the one whose configuration the router
        // asks for at login.
        accounts.service.state().with([](quenrak::testservice::StateData& d) {
            d.retrieval.domains["own.example"].operatorType = "NIMBRA";
            return 0;
        });
        router = std::dynamic_pointer_cast<wan::LoginRouterImpl>(zorvel_gen::LoginRouter::GetInstance());
        accounts.signIn(kOwner);
        // The owner's collected mailboxes, as the service keeps them once added.
        accounts.service.state().with([](quenrak::testservice::StateData& d) {
            auto* master = d.auth.find(kOwner);
            for (int i = 0; i < kCollected; ++i) {
                const std::string outer = "ext" + std::to_string(i) + "@mail.example";
                quenrak::testservice::CollectedMailbox box;
                box.slaveAccount = "slave" + std::to_string(i) + "." + kOwner;
                box.outerAccount = outer;
                box.receiver = {{"ReceiverAccount", outer}, {"ReceiverServer", "imap.mail.example"}, {"TransMethod", 3}};
                box.sender = {{"SenderAccount", outer}, {"SenderServer", "smtp.mail.example"}, {"TransMethod", 1}};
                d.retrieval.collected[kOwner].push_back(box);
                quenrak::testservice::AccountSeed seed;
                seed.email = outer;
                seed.masterAccount = box.slaveAccount;
                d.auth.seed(seed);
                master->bound.push_back({box.slaveAccount, outer, outer});
            }
            return 0;
        });
        service = zorvel_gen::RetrievalService::GetService(kOwner);
        // The first refresh creates and signs in the rows; the measured
        // ones find them signed in.
        refresh();
        // Lets the refresh's row writes reach the database before the rows are counted.
        flushWrites(accounts.accountDatabase());
        int signedIn = 0;
        for (const auto& row : quenrak::test::storedAccounts(accounts.accountDatabase())) {
            if (row->isRetrievalAccount() && !row->accessToken().empty()) ++signedIn;
        }
        // A shortfall is only reported, and the run goes on; the refresh figure then covers fewer
        // signed-in mailboxes than its label says.
        if (signedIn != kCollected) std::fprintf(stderr, "only %d of %d collected mailboxes signed in\n", signedIn, kCollected);
    }

    bool refresh() {
        // The callback captures these by reference, so `refresh` must not return before it has
        // run. `code` starts at -1, so that only a callback with 0 counts as success.
        int calls = 0;
        int64_t code = -1;
        service->RefreshUsers(std::make_shared<wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t,
                                                               const std::string&, const std::string&>>(
            [&](int64_t c, const std::string&, const std::string&) {
                ++calls;
                code = c;
            }));
        runMainUntil([&] { return calls > 0; });
        return code == 0;
    }

    std::shared_ptr<LoginResult> login(bool throughRouter) {
        // Shared with both callbacks, which keep it alive for as long as they exist. `account`
        // stays null unless the success callback sets it, and that is what the benchmarks test.
        auto result = std::make_shared<LoginResult>();
        auto success = [result](const std::shared_ptr<wan::Account>& account) {
            result->account = account;
            ++result->calls;
        };
        auto failure = std::make_shared<LoginFailureRecorder>(result);
        // Both paths log in the same account with the same password, so the difference between
        // them is the router's own work.
        if (throughRouter) {
            router->Login(kOwner, AccountWorld::passwordOf(kOwner), "", true, success, failure);
        } else {
            accounts.module()->login(kOwner, AccountWorld::passwordOf(kOwner), "", "", "", true, success, failure);
        }
        runMainUntil([&] { return result->calls > 0; });
        // Work still queued on the main loop is finished within the timed part, for both paths
        // alike.
        drainMain();
        return result;
    }

    AccountWorld accounts;
    std::shared_ptr<wan::LoginRouterImpl> router;
    std::shared_ptr<zorvel_gen::RetrievalService> service;
};

// Created on the first call and never deleted, so its destructor doesn't run among the static ones
// at exit.
World& world() {
    static auto* shared = new World();
    return *shared;
}

void BM_LoginThroughRouter(benchmark::State& state) {
    for (auto _ : state) {
        if (!world().login(true)->account) {
            state.SkipWithError("the router's login failed");
            break;
        }
    }
}

void BM_LoginThroughAccountModule(benchmark::State& state) {
    for (auto _ : state) {
        if (!world().login(false)->account) {
            state.SkipWithError("the module's login failed");
            break;
        }
    }
}

void BM_RefreshFiftySignedIn(benchmark::State& state) {
    for (auto _ : state) {
        if (!world().refresh()) {
            state.SkipWithError("the refresh failed");
            break;
        }
        // The timed part ends with the refresh's callback. Remaining writes and main loop work are
        // cleared with the clock stopped, so that they don't slow the next iteration.
        state.PauseTiming();
        flushWrites(world().accounts.accountDatabase());
        drainMain();
        state.ResumeTiming();
    }
}

// The baseline for the refresh: for each mailbox one lookup, one mutable copy and one update, all
// in a single transaction.
void BM_UpsertFiftyRowsInOneTransaction(benchmark::State& state) {
    auto database = world().accounts.accountDatabase();
    for (auto _ : state) {
        int written = 0;
        database->executeReadWriteAndWaitInTransaction([&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&) {
            for (int i = 0; i < kCollected; ++i) {
                auto query = wan::Account::queryWithCondition("email = ?", c);
                query->bind("ext" + std::to_string(i) + "@mail.example");
                // A missing row is skipped, which leaves `written` below 50 and ends the benchmark
                // with an error.
                if (!query->next()) continue;
                auto row = wan::Account::objectFromQuery(query, 0, false)->mutableCopy();
                // Switches between 0 and 1 from one iteration to the next, so that each update has
                // a changed value to write.
                row->setRetrievalStatus(row->retrievalStatus() == 0 ? 1 : 0);
                if (row->updateObject(c)) ++written;
            }
        });
        if (written != kCollected) {
            state.SkipWithError("not 50 rows upserted");
            break;
        }
    }
}

// The iteration count and real time become part of the reported name, as in
// "BM_LoginThroughRouter/iterations:30/real_time". A change here must be repeated in the names
// `main` looks up.
BENCHMARK(BM_LoginThroughRouter)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_LoginThroughAccountModule)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_RefreshFiftySignedIn)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_UpsertFiftyRowsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    // Built now, so that the first benchmark doesn't pay for the sign-ins and the first refresh.
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_LoginThroughRouter/iterations:30/real_time",
                                "BM_LoginThroughAccountModule/iterations:30/real_time",
                                "password login, through the login router / the account module's own", "at most 1.3");
    reporter.printRealTimeRatio("BM_RefreshFiftySignedIn/iterations:20/real_time",
                                "BM_UpsertFiftyRowsInOneTransaction/iterations:20/real_time",
                                "refresh of 50 signed-in collected mailboxes / 50 row upserts in one transaction",
                                "at most 2");
    benchmark::Shutdown();
    // With an error code passed, `remove_all` doesn't throw on a file error, and a failed clean-up
    // leaves the exit code at 0.
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
