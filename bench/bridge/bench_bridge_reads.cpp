// The bridge's cost on two reads the screens make often, each beside its
// baseline measured in the same run:
// - the account list (three signed-in accounts) through the account
//   module's proxy, against the core's own `getAllAccounts`;
// - `data()` with the row role over 2,005 folder rows of a real user
//   database, then the two column reads a delegate makes, against
//   `objectAtACDIP` and the same column reads on the rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "acd/filter_sort_sql_model.h"
#include "bench/support/recording_reporter.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/records/wan_folder.h"
#include "folder.h"
#include "tests/src/mail_common/mail_common_test_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

// One count drives the inserted rows, both read loops and the items they report, so the two sides
// walk the same rows. The ratio label in main spells the number out as text and does not follow a
// change here.
constexpr int kFolders = 2005;

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so the world is a function-local static: the first call builds it and later
// ones reuse it. It is held by pointer and not deleted, so its destructor does not run at exit.
quenrak::test::AccountWorld* accountWorld() {
    static quenrak::test::AccountWorld* const world = [] {
        auto* made = new quenrak::test::AccountWorld;
        made->Start();
        for (const char* email : {"ada@quenrak.test", "bob@quenrak.test", "eve@quenrak.test"}) {
            made->seed(email);
            made->signIn(email);
        }
        return made;
    }();
    return world;
}

void BM_CoreGetAllAccounts(benchmark::State& state) {
    auto module = accountWorld()->module();
    for (auto _ : state) {
        auto accounts = module->getAllAccounts();
        size_t length = 0;
        // Reading each email makes the loop touch every returned account, and DoNotOptimize keeps
        // the compiler from dropping the sum.
        for (const auto& account : accounts) length += account->email().size();
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_CoreGetAllAccounts);

void BM_ProxyGetAllAccounts(benchmark::State& state) {
    // The proxy is wrapped once, before the timed loop, so the figure holds the call and the
    // reading of its list but not the wrapping.
    auto module = WANAccountModule::fromCore(accountWorld()->module());
    for (auto _ : state) {
        const QList<WANAccount> accounts = module->getAllAccounts();
        qsizetype length = 0;
        for (const auto& account : accounts) length += account.email().size();
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_ProxyGetAllAccounts);

// The list is set up on the context of db, so db is declared first: members are constructed in
// that order and destroyed in reverse.
struct FolderList {
    mailcommontest::UserDatabase db;
    std::shared_ptr<acd::FilterSortSQLModel<wan::Folder, wan::Folder>> list;
    FolderList() {
        db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int n = 0; n < kFolders; ++n) {
                auto row = std::make_shared<wan::MutableFolder>(db.context);
                row->setFolderID("f" + std::to_string(n));
                row->setName("Folder " + std::to_string(n));
                // Unread counts cycle through 0 to 6: folder 9 gets 2. Over 2,005 rows that is 286
                // full cycles of 21 plus 0, 1 and 2, so a full pass of either read loop sums to
                // 6009.
                row->setUnreadCount(n % 7);
                row->insertObject(c);
            }
        });
        list = std::make_shared<acd::FilterSortSQLModel<wan::Folder, wan::Folder>>();
        // The first window is read before setup returns.
        list->setup(db.context, "", "", "", -1, nullptr, nullptr, true, nullptr, acd::ACDVariant(), false);
    }
};

FolderList* folderList() {
    static FolderList* const made = new FolderList;
    return made;
}

void BM_DirectFolderReads(benchmark::State& state) {
    auto& list = *folderList()->list;
    for (auto _ : state) {
        size_t length = 0;
        int64_t unread = 0;
        for (uint32_t r = 0; r < kFolders; ++r) {
            // The cast to the concrete row type is inside the loop, so it counts towards the
            // baseline.
            auto row = std::dynamic_pointer_cast<wan::Folder>(list.objectAtACDIP(makeACDIP(0, r)).objectValue());
            length += row->name().size();
            unread += row->unreadCount();
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(unread);
    }
    state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_DirectFolderReads);

void BM_ItemModelFolderReads(benchmark::State& state) {
    bridge::ACDItemModel model;
    // Both folder benchmarks read the same shared list; the model over it is made anew for each
    // run, outside the timing.
    model.setSourceModel(folderList()->list);
    // An error set before the loop makes it run zero iterations, so a partly loaded list yields an
    // error instead of a time.
    if (model.rowCount() != kFolders) state.SkipWithError("the folder list is not loaded");
    for (auto _ : state) {
        qsizetype length = 0;
        qint64 unread = 0;
        for (int r = 0; r < kFolders; ++r) {
            // Unpacking the QVariant into a WANFolder is timed too, as the counterpart of the
            // direct side's cast.
            const WANFolder folder = model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANFolder>();
            length += folder.name().size();
            unread += folder.unreadCount();
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(unread);
    }
    state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_ItemModelFolderReads);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Done before any benchmark runs, as the item model's fixture is first built inside one.
    WANACDLoader::loadClassMap();
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the benchmark functions, since the reporter is keyed by function name;
    // the measured side comes first, its baseline second.
    reporter.printRealTimeRatio("BM_ProxyGetAllAccounts", "BM_CoreGetAllAccounts",
                                "getAllAccounts through the proxy / the core's call (three accounts)", "<= 1.5");
    reporter.printRealTimeRatio("BM_ItemModelFolderReads", "BM_DirectFolderReads",
                                "data() over 2,005 folder rows / objectAtACDIP and the same column reads", "<= 1.2");
    benchmark::Shutdown();
    // The fixtures stay: the SDK they started outlives main's locals.
    return 0;
}
