// A drive folder view of 2,000 stored rows rebuilding its entities after
// one row changed (the list's re-read, then one entity per row), next to a
// plain read of the same 2,000 rows after the same change, measured in the
// same run (goal: at most 2x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/recording_reporter.h"
#include "netdisk/presenter/cfile_list_presenter.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/netdisk/drive_world.h"

namespace {

using netdisktest::DriveWorld;
// Also the size the view must reach. It has to stay above 1000, because touch() updates the row
// id1000.
constexpr int kRows = 2000;

// Counts list updates, which is how the rebuild benchmark learns that the view has caught up; the
// other notifications are ignored.
class CountingScreen final : public zorvel_gen::CFileListInterface {
public:
    void onListUpdate() override { updates++; }
    void onListItemUpdate(int32_t, int32_t) override {}
    void onPartitionInfoUpdate() override {}
    void onSelectionUpdate(int32_t, int32_t) override {}
    void onLoadingFinished(bool, int64_t, const std::string&, const std::string&) override {}
    void onPermissionLoad() override {}
    void onActionFailure(const std::string&, int64_t, const std::string&) override {}
    void onBatchActionFailure(const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {}
    void onActionSuccess(const std::string&, const std::vector<std::shared_ptr<zorvel_gen::CFile>>&) override {}
    void onListDataExpired() override {}
    int updates = 0;
};

struct Bench {
    Bench() {
        w.database->executeReadWriteAndWait([&](const auto& c) {
            for (int i = 0; i < kRows; ++i) {
                auto row = std::make_shared<wan::MutableOpenFile>(w.database);
                // Starting at 10000 gives the names five digits throughout, f10000 to f11999, so
                // their text order is also their numeric order.
                row->setName("f" + std::to_string(10000 + i));
                // The view and the plain read both select by this exact folder path.
                row->setDir("/#user/docs/");
                row->setPartition("");
                row->setItemId("id" + std::to_string(i));
                row->setType("file");
                row->insertObject(c);
            }
        });
        user = w.world.root()->userCache()->GetUser(netdisktest::kEmail, false);
        view = zorvel_gen::CFileListUI::CreateFileList(user, {"", "/#user/docs/", 0, "", "name:1", false, false});
        // The first load must be complete before the screen is attached, otherwise its update
        // would be counted as well.
        quenrak::test::runMainUntil([&] { return view->fileList().size() == static_cast<size_t>(kRows); });
        // Attached only now: the refresh it starts finds no folder row and
        // changes nothing.
        view->AddInterface(screen);
        // Lets pending main-thread work finish, so that a late update does not end the first
        // measured wait too early.
        quenrak::test::drainMain();
    }
    // Renames one row in one write job.
    void touch() {
        // A new value each time, so that every update really changes the stored row.
        ++generation;
        w.database->executeReadWriteAndWait([&](const auto& c) {
            // Only the size changes, which neither sort order uses: the row keeps its place and
            // the list its length.
            auto query = gem::SQLQuery::prepare(c, "UPDATE OpenFile SET size = ? WHERE itemId = 'id1000'", true);
            query->bind(generation);
            query->execute();
        });
    }

    DriveWorld w;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<zorvel_gen::CFileListUI> view;
    std::shared_ptr<CountingScreen> screen = std::make_shared<CountingScreen>();
    int64_t generation = 0;
};

Bench& bench() {
    // Never deleted, so no destructor runs at exit. Both benchmarks work on this one database.
    static auto* shared = new Bench();
    return *shared;
}

void BM_FolderViewRebuild(benchmark::State& state) {
    auto& b = bench();
    for (auto _ : state) {
        // Read before the write, so that an update arriving early still counts as newer.
        const int before = b.screen->updates;
        b.touch();
        quenrak::test::runMainUntil([&] { return b.screen->updates > before; });
    }
    const size_t shown = b.view->fileList().size();
    // Checked once after the loop, outside the timing: a view with missing rows would make the
    // figure meaningless.
    if (shown != static_cast<size_t>(kRows)) state.SkipWithError(("the view shows " + std::to_string(shown)).c_str());
}

void BM_PlainRead(benchmark::State& state) {
    auto& b = bench();
    for (auto _ : state) {
        // The write is timed here just as in the rebuild, so the ratio compares change plus
        // rebuild with change plus read.
        b.touch();
        size_t rows = 0;
        b.w.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = wan::OpenFile::queryWithCondition("dir = '/#user/docs/' ORDER BY uploadFlag DESC, name", c);
            rows = wan::OpenFile::objectsFromQuery(query).size();
        });
        benchmark::DoNotOptimize(rows);
    }
}

// Both sides run a fixed 30 iterations, and so make the same number of changes.
BENCHMARK(BM_FolderViewRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    // Builds the shared data up front, before any benchmark starts.
    bench();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_FolderViewRebuild", "BM_PlainRead",
                                "2,000-row folder view rebuilt after one change / plain read of the rows",
                                "at most 2");
    benchmark::Shutdown();
    // With an error code the removal does not throw, and leftover files do not change the exit
    // status.
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
