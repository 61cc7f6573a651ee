// Switching the session list between two folders of 50,000 stored mails
// each (single-mail mode), from the folder notice to the first rows painted
// through the list's delegate, beside the same run's presenter switching
// the same folders alone (`ChangeFolder` until the screen hears the list is
// shown). Both come back to lists the presenter keeps, as switching back
// and forth does. Goal: the list's switch under 50 ms; the ratio to the
// presenter alone is printed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/stored_mails.h"
#include "presenters/session_list/session_list_presenter.h"
#include "tests/UI/Mail/Session/session_world.h"
#include "tests/presenters/list_screen.h"

namespace {

constexpr int64_t kMails = 50000;
constexpr int kFirstWindow = 50;

struct World {
    World()
        : world([](sessionworld::SessionWorld& w) {
              const int64_t a = static_cast<int64_t>(w.w.world.folder("5")->rid());
              const int64_t b = static_cast<int64_t>(w.w.world.folder("1")->rid());
              w.w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                  quenrak::bench::storeFolderMails(c, 1000000, kMails, a, 4, "a-");
                  quenrak::bench::storeFolderMails(c, 2000000, kMails, b, 4, "b-");
              });
          }) {
        first = world.folder("5");
        second = world.folder("1");
        world.settle();
    }
    sessionworld::SessionWorld world;
    WANFolder first, second;
};

World& world() {
    static auto* shared = new World();
    return *shared;
}

// The list shows `folder`'s newest mail on top and has painted its rows.
bool showsFolder(kvm::KVMMailSessionViewController& list, const WANFolder& folder) {
    if (list.rows()->rowCount() < kFirstWindow) return false;
    const QVariant top = list.objectAtRow(0);
    return top.metaType() == QMetaType::fromType<WANMail>() && top.value<WANMail>().folderRID() == folder.rid();
}

void switchList(kvm::KVMMailSessionViewController& list, const WANFolder& folder) {
    biz::NotificationBus::shared().post(QStringLiteral("kFolderSelected"), {{"folder", QVariant::fromValue(folder)}});
    sessionworld::runUntil([&] { return showsFolder(list, folder); });
    // The first rows on screen, painted.
    list.sessionTableView()->viewport()->grab();
}

void BM_SessionListSwitch(benchmark::State& state) {
    kvm::KVMMailSessionViewController list(world().world.account, biz::NotificationBus::shared(), nullptr);
    list.presenter()->SessionDisplayModeChanged(1);
    list.resize(380, 800);
    list.show();
    switchList(list, world().first);
    switchList(list, world().second);
    bool toFirst = true;
    for (auto _ : state) {
        const WANFolder& folder = toFirst ? world().first : world().second;
        switchList(list, folder);
        if (!showsFolder(list, folder)) {
            state.SkipWithError("the folder's rows were not shown");
            break;
        }
        toFirst = !toFirst;
    }
    sessionworld::drain();
}

void BM_PresenterChangeFolder(benchmark::State& state) {
    auto screen = std::make_shared<presenterworld::ListScreen>();
    auto presenter = zorvel_gen::SessionListPresenter::CreateInstance(world().world.account.toCore(), screen);
    presenter->SessionDisplayModeChanged(1);
    auto show = [&](const WANFolder& folder) {
        const size_t before = screen->journal.count("HideLoading");
        presenter->ChangeFolder(folder.toCore());
        sessionworld::runUntil([&] { return screen->journal.count("HideLoading") > before; });
    };
    show(world().first);
    show(world().second);
    bool toFirst = true;
    for (auto _ : state) {
        show(toFirst ? world().first : world().second);
        if (presenter->proxyModel()->numberOfObjects() < kFirstWindow) {
            state.SkipWithError("not 50 rows shown");
            break;
        }
        toFirst = !toFirst;
    }
    presenter.reset();
    sessionworld::drain();
}

BENCHMARK(BM_SessionListSwitch)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_PresenterChangeFolder)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    // Made before the runs, so that none pays for the set-up.
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* measured = "BM_SessionListSwitch/iterations:30/real_time";
    if (const auto ms = reporter.realTime(measured)) {
        std::printf("\nswitching the list between two folders of 50,000 mails: %.2f ms (goal: under 50 ms)\n", *ms);
    }
    reporter.printRealTimeRatio(measured, "BM_PresenterChangeFolder/iterations:30/real_time",
                                "list switch to the first painted rows / presenter's ChangeFolder alone");
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
