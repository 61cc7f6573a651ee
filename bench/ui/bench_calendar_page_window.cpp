// The main window with and without its calendar page, each in a child
// process of its own, offscreen, over the SDK and the in-process local test
// service with a signed-in account:
//   - start to the window's first paint, with the calendar page wired in
//     (its docker icons drawn; its folder list and views wait for its first
//     show) beside the window whose calendar slot keeps its stand-in, in the
//     same run; goal: under 20 ms more;
//   - the proportional set size (PSS) once the calendar page shows this
//     week over a user database of 20,000 occurrences spread over two years,
//     beside the same window and database showing the mail page alone;
//     goal: under 40 MiB more.
// The children's storing of the occurrences is taken off (a user's database
// holds them already). A first untimed start of each warms the caches.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "Biz/App/calendar_wiring.h"
#include "Biz/App/main_window.h"
#include "Biz/MainWindow/skeleton_pages.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Calendar/Editor/event_editor_window.h"
#include "UI/Calendar/Grid/week_view.h"
#include "bench/support/calendar_occurrences.h"
#include "bench/support/painted_child.h"
#include "bench/support/recording_reporter.h"
#include "bridge/calendar/calendar_class_map.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace {

std::string program;

long pssKiB() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
}

// A child: `page` wires the calendar page in; `stored` writes the
// occurrences first and, with the page, shows it. Prints "stored <ns>",
// then "painted <PSS KiB>" at the window's first paint (without `stored`)
// or once the shown page settled.
int runChild(int argc, char** argv, bool page, bool stored) {
    QApplication app(argc, argv);
    int64_t storedNs = 0;
    {
        calservicetest::CalendarWorld world;
        auto folder = world.addCalendarFolder("cal");
        if (stored) {
            const auto begin = std::chrono::steady_clock::now();
            quenrak::bench::syncEmptyCalendars(world, quenrak::test::runMainUntil);
            quenrak::bench::storeSpreadOccurrences(world, folder, QDate::currentDate().addDays(-365));
            storedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin)
                           .count();
        }
        std::printf("stored %lld\n", static_cast<long long>(storedNs));
        std::fflush(stdout);
        bridge::Start();
        WANACDLoader::loadClassMap();
        bridge::mail::loadMailClassMap();
        bridge::calendar::loadCalendarClassMap();
        auto store = std::make_shared<QSettings>(QString::fromStdString(world.world.folder.file("settings.ini")),
                                                 QSettings::IniFormat);
        biz::UISettingCenter settings(store, QStringLiteral("60"));
        settings.loadAllSetting();
        kvm::EventEditorWindows windows({});
        biz::MainWindow window(QString::fromStdString(world.account->email()), settings, store);
        if (page) window.setCalendarSeams(biz::makeCalendarSeams([account = WANAccount(world.account)] { return account; }, nullptr, &settings, windows));
        window.resize(1280, 800);

        struct Watch : QObject {
            std::function<void()> painted;
            bool done = false;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint && !done) {
                    done = true;
                    QTimer::singleShot(0, painted);
                }
                return false;
            }
        } watch;
        auto report = [] {
            std::printf("painted %ld\n", pssKiB());
            std::fflush(stdout);
            QCoreApplication::quit();
        };
        watch.painted = [&] {
            if (!stored) return report();
            // As a user does: the docker's calendar button.
            if (page) window.dockerButton(biz::SkeletonPages::Calendar)->click();
            // Settled: the shown week holds its occurrences (or the mail page
            // has had the same time), then a second more.
            auto* poll = new QTimer(&window);
            const auto began = std::chrono::steady_clock::now();
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll, began, report] {
                auto* week = window.findChild<calendarui::KVMCalendarWeeklyViewController*>();
                const bool shown = !page || (week && week->instances().size() > 0);
                if (!shown && std::chrono::steady_clock::now() - began < std::chrono::seconds(60)) return;
                poll->stop();
                std::printf("shown %lld\n", week ? static_cast<long long>(week->instances().size()) : -1LL);
                QTimer::singleShot(1000, report);
            });
            poll->start(20);
        };
        window.installEventFilter(&watch);
        window.show();
        QApplication::exec();
        window.removeEventFilter(&watch);
        bridge::Stop();
    }
    return 0;
}

// Starts a child and answers the seconds to its "painted" line less its
// storing; its PSS in `pss`.
double startChild(const QStringList& arguments, long& pss) {
    const quenrak::bench::PaintedChild child = quenrak::bench::startUntilPainted(program, arguments, 180000);
    pss = child.pss;
    return child.seconds - double(child.storedNs) * 1e-9;
}

void startTimes(benchmark::State& state, const QStringList& args) {
    long pss = 0;
    startChild(args, pss);
    for (auto _ : state) state.SetIterationTime(startChild(args, pss));
    if (pss < 0) state.SkipWithError("the window did not paint");
}

void BM_StartWithoutCalendarPage(benchmark::State& state) { startTimes(state, {"--child", "mail"}); }
void BM_StartWithCalendarPage(benchmark::State& state) { startTimes(state, {"--child", "page"}); }

long mailPss = -1;
long pagePss = -1;

void BM_PssMailPage20kOccurrences(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(startChild({"--child", "mail", "stored"}, mailPss));
    state.counters["PSS_MiB"] = mailPss / 1024.0;
    if (mailPss < 0) state.SkipWithError("the window did not paint");
}

void BM_PssCalendarPage20kOccurrences(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(startChild({"--child", "page", "stored"}, pagePss));
    state.counters["PSS_MiB"] = pagePss / 1024.0;
    if (pagePss < 0) state.SkipWithError("the page did not show");
}

BENCHMARK(BM_StartWithoutCalendarPage)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWithCalendarPage)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PssMailPage20kOccurrences)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PssCalendarPage20kOccurrences)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        const bool page = std::string(argv[2]) == "page";
        const bool stored = argc >= 4 && std::string(argv[3]) == "stored";
        int qtArgc = 1;
        return runChild(qtArgc, argv, page, stored);
    }
    program = quenrak::bench::thisProgram(argv[0]);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto without = reporter.realTime("BM_StartWithoutCalendarPage");
    const auto with = reporter.realTime("BM_StartWithCalendarPage");
    if (without && with) {
        std::printf("start to the painted main window with the calendar page %.1f ms, without it %.1f ms, %.1f ms "
                    "more (goal: under 20 ms more)\n"
                    "  (both include the SDK's start and the sign-in against the in-process local test service)\n",
                    *with, *without, *with - *without);
    }
    if (mailPss > 0 && pagePss > 0) {
        std::printf("PSS over 20,000 occurrences: the calendar page shown %.1f MiB, the mail page alone %.1f MiB, "
                    "%.1f MiB more (goal: under 40 MiB more)\n",
                    pagePss / 1024.0, mailPss / 1024.0, (pagePss - mailPss) / 1024.0);
    }
    benchmark::Shutdown();
    return 0;
}
