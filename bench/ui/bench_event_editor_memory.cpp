// The memory of the program with an event editor window open: the
// proportional set size (PSS, /proc/<pid>/smaps_rollup) summed over this
// process and every process it started but the service (the web engine's
// zygotes, renderers and GPU process), signed in with the main window on the
// demo's inbox, beside the same process with a new event's window open
// (through "quenrak://calendar/create", as the calendar page's New opens
// it), in the same run. The program is the real one: the launch's steps of
// the program's main over the local test service (started as its own
// process, and not counted), signed in to its demo account, offscreen.
// Each figure is the median of five samples 200 ms apart, taken once the
// windows have settled. PSS shares a library's pages among every process on
// the machine that maps them, so other programs running at once lower it;
// the pages private to these processes are printed beside it for that.
// Goal: the editor window adds under 60 MiB.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "Biz/App/main_window.h"
#include "bench/support/program_memory.h"
#include "Infrastructure/Shell/page_router.h"
#include "UI/Calendar/Editor/event_editor_window.h"
#include "UI/Mail/Session/session_list_controller.h"

namespace {

const QString kConversation = QStringLiteral("Quarterly plan");

using quenrak::bench::pump;
using quenrak::bench::runUntil;

struct Program : quenrak::bench::ProgramOverService {
    // The main window's list showing the demo's inbox.
    bool openInbox() {
        auto listed = [this] {
            biz::MainWindow* window = shell ? shell->mainWindow() : nullptr;
            kvm::KVMMailSessionViewController* l = window ? window->sessionList() : nullptr;
            for (int i = 0; l && i < l->rows()->rowCount(); ++i) {
                const QVariant object = l->objectAtRow(i);
                if (object.canConvert<WANSession>() && object.value<WANSession>().subject().endsWith(kConversation))
                    return true;
            }
            return false;
        };
        if (!runUntil([&] { return failure.isEmpty() ? listed() : true; }, 120000) || !failure.isEmpty()) {
            if (failure.isEmpty()) failure = QStringLiteral("the list never showed \"Quarterly plan\"");
            return false;
        }
        shell->mainWindow()->resize(1280, 800);
        return true;
    }
};

Program* program = nullptr;
std::optional<quenrak::bench::TreePss> alone;
std::optional<quenrak::bench::TreePss> withEditor;

kvm::EventEditorWindow* shownEditor() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<kvm::EventEditorWindow*>(top);
        if (window && window->isVisible()) return window;
    }
    return nullptr;
}

void BM_SignedInWithoutEditor(benchmark::State& state) {
    for (auto _ : state) {
        if (!program->shell && (!program->signIn() || !program->openInbox())) {
            state.SkipWithError(program->failure.toStdString().c_str());
            return;
        }
        pump(5000);
        alone = program->sample();
    }
    quenrak::bench::countTreePss(state, *alone);
}

void BM_SignedInWithAnEventEditorWindow(benchmark::State& state) {
    for (auto _ : state) {
        biz::MainWindow* main = program->shell ? program->shell->mainWindow() : nullptr;
        biz::PageRouter* router = main ? main->pageRouter() : nullptr;
        if (!alone || !router) {
            state.SkipWithError("the program is not signed in");
            return;
        }
        router->open(QString::fromLatin1(biz::PageRouter::kCalendarCreate));
        if (!runUntil([] { return shownEditor() != nullptr; }, 30000)) {
            state.SkipWithError("no event editor window opened");
            return;
        }
        // The description's page loads and paints.
        pump(5000);
        withEditor = program->sample();
        if (kvm::EventEditorWindow* window = shownEditor()) window->closeDirectly();
        pump(500);
    }
    quenrak::bench::countTreePss(state, *withEditor);
}

BENCHMARK(BM_SignedInWithoutEditor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SignedInWithAnEventEditorWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quenrak::bench::runOverProgram(argc, argv, program, [] {
        if (!alone || !withEditor) return;
        std::printf("PSS of the program and the web engine's processes: signed in with a new event's editor "
                    "window %.1f MiB (%d processes); without it (baseline) %.1f MiB (%d processes); the editor "
                    "window adds %.1f MiB (goal: under 60 MiB)\n"
                    "their private pages (shared with no other process on the machine): %.1f MiB with the "
                    "editor window, %.1f MiB without\n",
                    withEditor->kib / 1024.0, withEditor->processes, alone->kib / 1024.0, alone->processes,
                    (withEditor->kib - alone->kib) / 1024.0, withEditor->privateKiB / 1024.0,
                    alone->privateKiB / 1024.0);
    });
}
