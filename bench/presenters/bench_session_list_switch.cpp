// Showing the first 50 rows of a folder of 50,000 stored mails through the
// mail list presenter (single-mail mode), cold (a new presenter, so the
// mail module builds the live list and reads its first window) and cached
// (coming back to a folder whose list the presenter keeps), next to the
// same run's prepared read of those 50 rows into mail rows. Each iteration
// ends when the screen was told the list is shown (`HideLoading`). The
// presenter's times are printed as ratios to the raw read's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/recording_reporter.h"
#include "bench/support/stored_mails.h"
#include "tests/presenters/session_list/session_list_world.h"

namespace {

constexpr int64_t kMails = 50000;
constexpr int64_t kFirstRid = 1000000;

struct World {
    World() {
        auto folder = lw.folder("5");
        lw.w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            quenrak::bench::storeFolderMails(c, kFirstRid, kMails, static_cast<int64_t>(folder->rid()), 4, "b-");
        });
        lw.settle();
    }
    sessionlistworld::ListWorld lw;
};

World& world() {
    static auto* shared = new World();
    return *shared;
}

std::shared_ptr<wan::SessionListPresenter> newPresenter(const std::shared_ptr<sessionlistworld::Screen>& screen) {
    auto presenter = std::static_pointer_cast<wan::SessionListPresenter>(
        zorvel_gen::SessionListPresenter::CreateInstance(world().lw.w.world.account, screen));
    presenter->SessionDisplayModeChanged(1);
    return presenter;
}

// Shows `folder` and waits until the screen hears it is shown.
void show(const std::shared_ptr<wan::SessionListPresenter>& presenter, const std::shared_ptr<sessionlistworld::Screen>& screen,
          const std::shared_ptr<wan::Folder>& folder) {
    const size_t before = screen->journal.count("HideLoading");
    presenter->ChangeFolder(folder);
    quenrak::test::runMainUntil([&] { return screen->journal.count("HideLoading") > before; });
}

void BM_ChangeFolder_Cold(benchmark::State& state) {
    auto folder = world().lw.folder("5");
    for (auto _ : state) {
        auto screen = std::make_shared<sessionlistworld::Screen>();
        auto presenter = newPresenter(screen);
        show(presenter, screen, folder);
        if (presenter->proxyModel()->numberOfObjects() != 50) {
            state.SkipWithError("not 50 rows shown");
            break;
        }
        state.PauseTiming();
        presenter.reset();
        quenrak::test::drainMain();
        state.ResumeTiming();
    }
}

void BM_ChangeFolder_Cached(benchmark::State& state) {
    auto screen = std::make_shared<sessionlistworld::Screen>();
    auto presenter = newPresenter(screen);
    auto big = world().lw.folder("5");
    auto other = world().lw.folder("1");
    show(presenter, screen, big);
    show(presenter, screen, other);
    for (auto _ : state) {
        show(presenter, screen, big);
        state.PauseTiming();
        show(presenter, screen, other);
        state.ResumeTiming();
    }
    presenter.reset();
    quenrak::test::drainMain();
}

void BM_RawFirstWindowRead(benchmark::State& state) {
    auto database = world().lw.w.world.database;
    const int64_t folderRid = static_cast<int64_t>(world().lw.folder("5")->rid());
    for (auto _ : state) {
        size_t rows = 0;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = gem::SQLQuery::prepare(c, "SELECT * FROM Mail WHERE folderRID = ? ORDER BY sendDate DESC LIMIT 50",
                                                false);
            query->bind(folderRid);
            while (query->next()) {
                if (wan::Mail::objectFromQuery(query, 0, false)) ++rows;
            }
        });
        if (rows != 50) {
            state.SkipWithError("not 50 rows read");
            break;
        }
    }
}

BENCHMARK(BM_ChangeFolder_Cold)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_ChangeFolder_Cached)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_RawFirstWindowRead)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    // Made before the runs, so that none pays for the set-up.
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_ChangeFolder_Cold/iterations:30/real_time",
                                "BM_RawFirstWindowRead/iterations:30/real_time",
                                "first 50 rows of 50,000, cold ChangeFolder / raw prepared read", "at most 2");
    reporter.printRealTimeRatio("BM_ChangeFolder_Cached/iterations:30/real_time",
                                "BM_RawFirstWindowRead/iterations:30/real_time",
                                "first 50 rows of 50,000, cached ChangeFolder / raw prepared read", "at most 0.5");
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
