// The memory of the program with a compose window open: the proportional
// set size (PSS, /proc/<pid>/smaps_rollup) summed over this process and
// every process it started but the service (the web engine's zygotes,
// renderers and GPU process), with the main window's reader on the demo's
// "Quarterly plan" conversation and a reply to its middle mail open in a
// compose window, beside the same process with the reader alone, in the
// same run. The program is the real one: the launch's steps of the program's
// main over the local test service (started as its own process, and not
// counted), signed in to its demo account, offscreen.
// Each figure is the median of five samples 200 ms apart, taken once the
// pages have settled. PSS shares a library's pages among every process on
// the machine that maps them, so other programs running at once lower it;
// the pages private to these processes are printed beside it for that.
// Goal: under 350 MiB with the compose window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "Biz/App/main_window.h"
#include "bench/support/program_memory.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_view.h"
#include "UI/Mail/Compose/compose_header_view.h"
#include "UI/Mail/Compose/compose_window.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_controller.h"

namespace {

const QString kConversation = QStringLiteral("Quarterly plan");

using quenrak::bench::pump;
using quenrak::bench::runUntil;

struct Program : quenrak::bench::ProgramOverService {
    kvm::KVMMailTableViewController* pane() const {
        biz::MainWindow* window = shell ? shell->mainWindow() : nullptr;
        return window ? window->findChild<kvm::KVMMailTableViewController*>() : nullptr;
    }

    // The reader on the demo conversation, every mail's body loaded.
    bool openReader() {
        auto list = [this]() -> kvm::KVMMailSessionViewController* {
            biz::MainWindow* window = shell ? shell->mainWindow() : nullptr;
            return window ? window->sessionList() : nullptr;
        };
        auto row = [&]() {
            kvm::KVMMailSessionViewController* l = list();
            for (int i = 0; l && i < l->rows()->rowCount(); ++i) {
                const QVariant object = l->objectAtRow(i);
                if (object.canConvert<WANSession>() && object.value<WANSession>().subject().endsWith(kConversation))
                    return i;
            }
            return -1;
        };
        if (!runUntil([&] { return failure.isEmpty() ? row() >= 0 : true; }, 120000) || !failure.isEmpty()) {
            if (failure.isEmpty()) failure = QStringLiteral("the list never showed \"Quarterly plan\"");
            return false;
        }
        shell->mainWindow()->resize(1280, 800);
        list()->sessionTableView()->setCurrentIndex(list()->viewIndex(row()));
        const bool loaded = runUntil(
            [this] {
                kvm::KVMMailTableViewController* p = pane();
                if (!p || !p->isVisible() || !p->controller().title().endsWith(kConversation)) return false;
                kvm::ConversationDetailTable* table = p->stack()->shownColumn()->table();
                if (table->numberOfRows() < 3) return false;
                for (uint32_t at = 0; at < table->numberOfRows(); ++at) {
                    auto* cell = dynamic_cast<kvm::KVMMailComplexCellView*>(table->cachedCellForRow(at));
                    if (!cell || !cell->controller().isInitialed() || cell->controller().isLoading()) return false;
                }
                return true;
            },
            60000);
        if (!loaded) failure = QStringLiteral("the conversation's bodies never loaded");
        return loaded;
    }
};

Program* program = nullptr;
std::optional<quenrak::bench::TreePss> readerAlone;
std::optional<quenrak::bench::TreePss> withCompose;

void BM_ReaderAlone(benchmark::State& state) {
    for (auto _ : state) {
        if (!program->shell && (!program->signIn() || !program->openReader())) {
            state.SkipWithError(program->failure.toStdString().c_str());
            return;
        }
        // The pictures paint and the heights settle.
        pump(5000);
        readerAlone = program->sample();
    }
    quenrak::bench::countTreePss(state, *readerAlone);
}

void BM_ReaderAndComposeWindow(benchmark::State& state) {
    for (auto _ : state) {
        kvm::KVMMailTableViewController* pane = program->pane();
        if (!readerAlone || !pane) {
            state.SkipWithError("the reader is not open");
            return;
        }
        kvm::ConversationDetailTable* table = pane->stack()->shownColumn()->table();
        const WANMail middle = table->mailAtRow(table->numberOfRows() / 2);
        QPointer<compose::ComposeWindow> window =
            compose::ComposeWindow::open(compose::ComposeSource::forReply(middle, false, false));
        window->resize(900, 760);
        if (!runUntil([&] { return window && !window->header()->subject().isEmpty(); }, 60000)) {
            state.SkipWithError("the reply never loaded");
            return;
        }
        // The quote and its chart paint.
        pump(5000);
        withCompose = program->sample();
        // Gone without a close: no question, no draft.
        delete window.data();
        pump(500);
    }
    quenrak::bench::countTreePss(state, *withCompose);
}

BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReaderAndComposeWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quenrak::bench::runOverProgram(argc, argv, program, [] {
        if (!readerAlone || !withCompose) return;
        std::printf("PSS of the program and the web engine's processes: the reader on \"Quarterly plan\" and one "
                    "compose window %.1f MiB (%d processes); the reader alone (baseline) %.1f MiB (%d processes); "
                    "the compose window adds %.1f MiB (goal: under 350 MiB)\n"
                    "their private pages (shared with no other process on the machine): %.1f MiB with the compose "
                    "window, %.1f MiB the reader alone\n",
                    withCompose->kib / 1024.0, withCompose->processes, readerAlone->kib / 1024.0,
                    readerAlone->processes, (withCompose->kib - readerAlone->kib) / 1024.0,
                    withCompose->privateKiB / 1024.0, readerAlone->privateKiB / 1024.0);
    });
}
