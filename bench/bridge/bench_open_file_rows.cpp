// The drive table's rows as a list cell reads them, beside their baseline
// of the same run, over a real database of 2,000 rows: the live list
// model's `data()` with the row role, then the wrapper's name, folder and
// size, against the core list's `objectAtACDIP` and the same three column
// reads. Each figure is the median of nine repetitions, run interleaved with
// its baseline's, so that a machine busy with other work shifts both alike.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/recording_reporter.h"
#include "bridge/netdisk/wan_open_file_sql_model.h"
#include "bridge/start.h"
#include "gem/context.h"
#include "open_file.h"

namespace {

constexpr int kRows = 2000;
constexpr int kRepetitions = 9;

struct Fixture {
    std::shared_ptr<gem::Context> context;
    std::unique_ptr<WANOpenFileSQLModel> model;
};

Fixture& fixture() {
    static Fixture* const made = [] {
        auto* f = new Fixture;
        const std::string folder = quenrak::bench::freshBenchFolder("quenrak-bench-open-file-rows");
        const std::string path = folder + "/user.sqlite";
        quenrak::bench::removeDatabaseFiles(path);
        f->context = std::make_shared<gem::Context>();
        f->context->setName("bench@quenrak.test");
        f->context->setDBPath(path, nullptr);
        wan::OpenFile::registerClass(f->context);
        f->context->setLatestVersion(1);
        f->context->setMinimumVersion(1);
        f->context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::OpenFile::setupTable(f->context, c);
        });
        // One transaction for every row.
        f->context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = 0; i < kRows; ++i) {
                auto row = std::make_shared<wan::MutableOpenFile>(f->context);
                row->setName("report-" + std::to_string(10000 + i) + ".pdf");
                row->setDir("/#user/docs/");
                row->setType("file");
                row->setItemId("item" + std::to_string(i));
                row->setSize(1000 + i);
                row->insertObject(c);
            }
        });
        f->model = std::make_unique<WANOpenFileSQLModel>();
        f->model->setup(GemContext(f->context), "dir = '/#user/docs/'", "name:1", "", -1, {}, {}, true);
        while (f->model->rowCount() < kRows) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return f;
    }();
    return *made;
}

void BM_DirectOpenFileReads(benchmark::State& state) {
    const auto& core = fixture().model->imp();
    for (auto _ : state) {
        size_t length = 0;
        int64_t sizes = 0;
        for (uint32_t r = 0; r < kRows; ++r) {
            const auto row = std::dynamic_pointer_cast<wan::OpenFile>(core->objectAtACDIP(makeACDIP(0, r)).objectValue());
            length += row->name().size();
            length += row->dir().size();
            sizes += row->size();
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(sizes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DirectOpenFileReads)->Repetitions(kRepetitions)->MinTime(0.1);

void BM_OpenFileModelData(benchmark::State& state) {
    auto& model = *fixture().model;
    for (auto _ : state) {
        size_t length = 0;
        int64_t sizes = 0;
        for (int r = 0; r < kRows; ++r) {
            const WANOpenFile row =
                model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANOpenFile>();
            length += static_cast<size_t>(row.name().size());
            length += static_cast<size_t>(row.dir().size());
            sizes += row.size();
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(sizes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenFileModelData)->Repetitions(kRepetitions)->MinTime(0.1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bridge::Start();
    // Repetitions of a figure and of its baseline take turns.
    quenrak::bench::initializeInterleaved(argc, argv);
    quenrak::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_OpenFileModelData", "BM_DirectOpenFileReads",
                              "drive list model data() over 2,000 rows (name, folder, size) / objectAtACDIP reads",
                              "<= 1.2");
    benchmark::Shutdown();
    bridge::Stop();
    return 0;
}
