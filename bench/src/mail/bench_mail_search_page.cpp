// One 50-mail server search page stored and delivered into a database that
// holds 50,000 mails (the global unread list's page: request, answer, the
// mails stored through the search engine, the conversations rebuilt, the
// task's completion on "main"), next to the item sync of the same 50 mails
// in the same folder in the same run (request, answer, apply, rebuild, final
// report). Both go through the local test service on the loopback, so both
// include one round trip. After every iteration the 50 mails, their
// conversations and the folder's sync key are taken away again, untimed.
// The ratio of the times is printed after the figures.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/src/mail/stored_mails.h"
#include "bench/support/recording_reporter.h"
#include "src/mail/task/refresh_list_search_tasks.h"
#include "tests/src/mail/mail_world.h"

namespace {

constexpr int kPage = 50;
constexpr int kStored = 50000;
constexpr const char* kFolderId = "5";

struct World {
    World() {
        world.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            quenrak::bench::storeMails(c, kStored);
        });
        for (int i = 0; i < kPage; ++i) {
            auto mail = mailworld::serverMail("page" + std::to_string(i), "a@example.com",
                                              1700000000000 + int64_t{i} * 60000);
            mail["sessionId"] = "bench-s" + std::to_string(i / 3);
            world.file(kFolderId, mail);
        }
    }

    bool searchPage() {
        auto task = std::make_shared<wan::RefreshGlobalUnreadMailTask>(wan::SDKContext::sharedInstance(),
                                                                       world.account, kPage, false);
        // From no edge, so that every run asks for the same page.
        task->storedStartTime = 0;
        const auto outcome = world.run(task);
        return outcome.ok && task->items.size() == static_cast<size_t>(kPage);
    }
    bool syncFolder() {
        const auto report = world.sync(kFolderId);
        return report.ok && report.created.size() == static_cast<size_t>(kPage);
    }
    int64_t pageMails() { return std::stoll(world.value("SELECT COUNT(*) FROM Mail WHERE subject LIKE 'page%'")); }
    void forgetPage() {
        world.exec("DELETE FROM Mail WHERE subject LIKE 'page%'");
        world.exec("DELETE FROM Session WHERE sessionID LIKE 'bench-%'");
        world.exec(std::string("UPDATE Folder SET syncKey = '' WHERE folderID = '") + kFolderId + "'");
    }

    mailworld::MailWorld world;
};

World& world() {
    static auto* instance = new World();  // lives as long as the program
    return *instance;
}

template <bool kSearch>
void runPage(benchmark::State& state) {
    auto& w = world();
    w.forgetPage();
    for (auto _ : state) {
        const bool ok = kSearch ? w.searchPage() : w.syncFolder();
        state.PauseTiming();
        if (!ok || w.pageMails() != kPage) {
            state.SkipWithError("the page's mails are not all stored");
            break;
        }
        w.forgetPage();
        state.ResumeTiming();
    }
    state.counters["stored"] = kStored;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPage);
}

void BM_SearchPage50_50k(benchmark::State& state) { runPage<true>(state); }
void BM_SyncApply50_50k(benchmark::State& state) { runPage<false>(state); }
BENCHMARK(BM_SearchPage50_50k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SyncApply50_50k)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    // Made before the runs, so that neither pays for the set-up.
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_SearchPage50_50k", "BM_SyncApply50_50k",
                                "a 50-mail search page beside 50,000 mails, search / item sync", "at most 1.5");
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
