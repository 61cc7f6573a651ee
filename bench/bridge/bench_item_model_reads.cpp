// Reading 2,005 rows through the bridge's item model (`data()` with the row
// role, then the same two column reads a delegate makes on the wrapper)
// against the baseline of reading the list model directly
// (`objectAtACDIP`, then the same two column reads), in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "acd/manual_list_model.h"
#include "acd/values/iacd_kv.h"
#include "bench/support/recording_reporter.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/class_registry.h"

namespace {

constexpr int kRows = 2005;

// Both benchmarks read rows through this valueForKey, so its string compares and copies weigh on
// each side of the ratio alike. A key other than the two gives an empty variant.
class FolderLikeRow final : public acd::IACDKV {
public:
    FolderLikeRow(int64_t id, std::string name) : id_(id), name_(std::move(name)) {}
    acd::ACDVariant valueForKey(const std::string& key) const override {
        if (key == "name") return acd::ACDVariant(name_);
        // Follows the row number in a cycle of 0 to 6; row 9 gives 2.
        if (key == "unread") return acd::ACDVariant(id_ % 7);
        return {};
    }
    // Must stay the same string that main passes to registerClass for BenchFolder.
    std::string className() const override { return "BenchFolderRow"; }

private:
    int64_t id_;
    std::string name_;
};

// The wrapper the registry hands out: a value over the shared row.
struct BenchFolder {
    // QVariant's value<BenchFolder>() needs this constructor: it returns a default-built wrapper,
    // with a null row, when the variant can't give a BenchFolder.
    BenchFolder() = default;
    explicit BenchFolder(std::shared_ptr<FolderLikeRow> shared) : row(std::move(shared)) {}
    std::shared_ptr<FolderLikeRow> row;
};

}  // namespace

// The macro specialises a Qt template, which has to happen at global scope, so the unnamed
// namespace closes before it and opens again after.
Q_DECLARE_METATYPE(BenchFolder)

namespace {

std::shared_ptr<acd::ManualListModel> makeRows() {
    std::vector<acd::ACDVariant> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // The pointer is converted to the IACDKV interface first, so the variant is built from the
        // interface type and not from the concrete row.
        rows.emplace_back(std::shared_ptr<acd::IACDKV>(std::make_shared<FolderLikeRow>(i, "Folder " + std::to_string(i))));
    }
    return std::make_shared<acd::ManualListModel>(std::move(rows));
}

void BM_DirectReads(benchmark::State& state) {
    // Built outside the timed loop, so creating 2,005 rows is not part of the figure.
    auto source = makeRows();
    for (auto _ : state) {
        size_t length = 0;
        int64_t unread = 0;
        for (uint32_t r = 0; r < kRows; ++r) {
            const acd::ACDVariant object = source->objectAtACDIP(makeACDIP(0, r));
            length += object.objectValue()->valueForKey("name").stringValue().size();
            unread += object.objectValue()->valueForKey("unread").longLongValue();
        }
        // Without these uses the compiler could drop the sums, and with them the reads being
        // timed.
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(unread);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DirectReads);

void BM_ItemModelData(benchmark::State& state) {
    auto source = makeRows();
    bridge::ACDItemModel model;
    model.setSourceModel(source);
    for (auto _ : state) {
        size_t length = 0;
        int64_t unread = 0;
        for (int r = 0; r < kRows; ++r) {
            // The wrapper shares ownership of the row, which keeps it alive for both reads below.
            const BenchFolder folder = model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<BenchFolder>();
            length += folder.row->valueForKey("name").stringValue().size();
            unread += folder.row->valueForKey("unread").longLongValue();
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(unread);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ItemModelData);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Has to come before the benchmarks run: BM_ItemModelData dereferences the wrapper's row with
    // no null check.
    ACDVariantUiConvertor::registerClass<BenchFolder, FolderLikeRow>("BenchFolderRow");
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_ItemModelData", "BM_DirectReads", "item model data() over 2,005 rows / direct reads",
                                "<= 1.2");
    benchmark::Shutdown();
    return 0;
}
