// The memory the contacts page over 10,000 contacts adds to the program:
// the program's own proportional set size (PSS, /proc/self/smaps_rollup)
// with the navigator window's mail page on the demo's inbox (its newest
// mail in the reader), beside the same process once its Contacts page is
// shown with the 10,000 contacts the service files in the demo's
// "ungrouped" (beside its 40), synced and listed, the first screen
// painted, in the same run. The whole tree (this
// process and the web engine's processes it started) is printed beside it.
// The program is the real one: the launch's steps of the program's main
// over the local test service (started as its own process, and not
// counted), signed in to its demo account, offscreen, in its navigator
// form. Each figure is the median of five samples 200 ms apart, taken once
// the page has settled. Goal: the contacts page adds under 30 MiB.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QTreeView>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <optional>
#include <vector>

#include "Biz/Navigator/Window/navigator_window.h"
#include "Biz/Navigator/navigator_pages.h"
#include "UI/Contacts/contacts_page.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "bench/support/program_memory.h"

namespace {

constexpr int kContacts = 10000;
constexpr int kInboxRows = 20;

using quenrak::bench::pump;
using quenrak::bench::runUntil;

int contactRows(const QAbstractItemModel* model) {
    if (!model) return 0;
    int rows = 0;
    for (int s = 0; s < model->rowCount(); ++s) rows += model->rowCount(model->index(s, 0));
    return rows;
}

long anonymousKiB() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Anonymous:", 0) == 0) return std::stol(line.substr(10));
    }
    return -1;
}

struct Figures {
    quenrak::bench::TreePss tree;
    long selfKiB = 0;
    // This process's anonymous pages (heap, stacks): its own, whatever
    // other processes map the same libraries.
    long anonymousKiB = 0;
    // The allocator's heap: in use, and freed but kept by it (counted in
    // PSS until it gives the pages back).
    long heapInUseKiB = 0;
    long heapFreeKiB = 0;
};

struct Program : quenrak::bench::ProgramOverService {
    Program() { serviceArguments = {QStringLiteral("--seed-contacts"), QString::number(kContacts)}; }

    biz::NavigatorWindow* window() const { return shell ? shell->navigatorWindow() : nullptr; }

    // The navigator form chosen before the shell reads its store.
    bool start() {
        auto store = biz::UISettingCenter::openStore(QStringLiteral("quenrak"));
        store->setValue(QStringLiteral("UISetting.values.mainWindowForm"), QStringLiteral("navigator"));
        store->sync();
        return signIn();
    }

    // The mail page's list showing the demo's inbox, its newest mail read.
    bool openInbox() {
        auto list = [this]() -> kvm::KVMMailSessionViewController* {
            biz::NavigatorWindow* w = window();
            return w ? w->findChild<kvm::KVMMailSessionViewController*>() : nullptr;
        };
        auto rows = [&] { return list() && list()->rows() ? list()->rows()->rowCount() : 0; };
        if (!runUntil([&] { return failure.isEmpty() ? rows() >= kInboxRows : true; }, 120000) || !failure.isEmpty()) {
            if (failure.isEmpty()) failure = QStringLiteral("the navigator's inbox listed %1 mails").arg(rows());
            return false;
        }
        window()->resize(1280, 800);
        QAbstractItemView* table = list()->sessionTableView();
        const QRect first = table->visualRect(list()->viewIndex(0));
        QMouseEvent press(QEvent::MouseButtonPress, first.center(), table->viewport()->mapToGlobal(first.center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, first.center(), table->viewport()->mapToGlobal(first.center()),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &press);
        QApplication::sendEvent(table->viewport(), &release);
        auto shown = [this] {
            for (auto* reader : window()->findChildren<zorvel::KVMMailReaderView*>()) {
                if (reader->isVisible()) return true;
            }
            return false;
        };
        if (!runUntil(shown, 30000)) {
            failure = QStringLiteral("the navigator's reader showed nothing");
            return false;
        }
        // The body's page loads and paints.
        runUntil([] { return false; }, 2000);
        return true;
    }

    // The Contacts page with the 10,000 contacts listed and painted.
    bool openContacts() {
        window()->pages().showPage(biz::NavigatorPages::Contacts);
        // "all" ("All contacts") chosen in the folder column, as a click
        // chooses it.
        auto allRow = [this]() -> QModelIndex {
            auto* folders = window()->findChild<kvm::ContactFolderListWidget*>();
            if (!folders) return {};
            return folders->indexOfRow(static_cast<int>(folders->rowTexts().indexOf(QStringLiteral("All contacts"))));
        };
        if (!runUntil([&] { return allRow().isValid(); }, 20000)) {
            auto* folders = window()->findChild<kvm::ContactFolderListWidget*>();
            const QStringList texts = folders ? folders->rowTexts() : QStringList();
            failure = QStringLiteral("the contacts page's folders never listed \"all\" (page %1, %2: %3)")
                          .arg(window()->pages().current())
                          .arg(folders ? QStringLiteral("shown") : QStringLiteral("none"), texts.join(QLatin1Char(',')));
            return false;
        }
        window()->findChild<kvm::ContactFolderListWidget*>()->setCurrentIndex(allRow());
        auto tree = [this]() -> QTreeView* {
            auto* list = window()->findChild<kvm::ContactListWidget*>();
            return list && list->isVisible() ? list->tree() : nullptr;
        };
        if (!runUntil([&] { return tree() && contactRows(tree()->model()) >= kContacts; }, 240000)) {
            failure = QStringLiteral("the contacts page listed %1 contacts")
                          .arg(tree() ? contactRows(tree()->model()) : -1);
            return false;
        }
        tree()->viewport()->grab();
        return true;
    }

    // The medians of five samples 200 ms apart.
    Figures figures() {
        Figures out;
        out.tree = sample();
        std::vector<long> self, anonymous;
        for (int i = 0; i < 5; ++i) {
            self.push_back(quenrak::bench::rollupOf(getpid()).pss);
            anonymous.push_back(anonymousKiB());
            pump(200);
        }
        std::sort(self.begin(), self.end());
        std::sort(anonymous.begin(), anonymous.end());
        out.selfKiB = self[2];
        out.anonymousKiB = anonymous[2];
        const struct mallinfo2 heap = mallinfo2();
        out.heapInUseKiB = static_cast<long>(heap.uordblks / 1024);
        out.heapFreeKiB = static_cast<long>(heap.fordblks / 1024);
        return out;
    }
};

Program* program = nullptr;
std::optional<Figures> mailAlone;
std::optional<Figures> withContacts;

void BM_MailPageAlone(benchmark::State& state) {
    for (auto _ : state) {
        if (!program->shell && (!program->start() || !program->openInbox())) {
            state.SkipWithError(program->failure.toStdString().c_str());
            return;
        }
        pump(5000);
        mailAlone = program->figures();
    }
    quenrak::bench::countTreePss(state, mailAlone->tree);
}

void BM_ContactsPageOver10000Contacts(benchmark::State& state) {
    for (auto _ : state) {
        if (!mailAlone || !program->window()) {
            state.SkipWithError("the mail page is not shown");
            return;
        }
        if (!program->openContacts()) {
            state.SkipWithError(program->failure.toStdString().c_str());
            return;
        }
        pump(5000);
        withContacts = program->figures();
    }
    quenrak::bench::countTreePss(state, withContacts->tree);
}

BENCHMARK(BM_MailPageAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ContactsPageOver10000Contacts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quenrak::bench::runOverProgram(argc, argv, program, [] {
        if (!mailAlone || !withContacts) return;
        std::printf("PSS of the program: the Contacts page over %d contacts %.1f MiB; the mail page alone (baseline) "
                    "%.1f MiB; the page adds %.1f MiB (goal: under 30 MiB)\n"
                    "with the web engine's processes: %.1f MiB (%d processes) against %.1f MiB (%d processes), "
                    "%.1f MiB more\n",
                    kContacts, withContacts->selfKiB / 1024.0, mailAlone->selfKiB / 1024.0,
                    (withContacts->selfKiB - mailAlone->selfKiB) / 1024.0, withContacts->tree.kib / 1024.0,
                    withContacts->tree.processes, mailAlone->tree.kib / 1024.0, mailAlone->tree.processes,
                    (withContacts->tree.kib - mailAlone->tree.kib) / 1024.0);
        std::printf("anonymous pages: %.1f MiB against %.1f MiB, %.1f MiB more\n", withContacts->anonymousKiB / 1024.0,
                    mailAlone->anonymousKiB / 1024.0, (withContacts->anonymousKiB - mailAlone->anonymousKiB) / 1024.0);
        std::printf("the allocator's heap: in use %.1f MiB against %.1f MiB (%.1f MiB more), freed but kept %.1f MiB "
                    "against %.1f MiB\n",
                    withContacts->heapInUseKiB / 1024.0, mailAlone->heapInUseKiB / 1024.0,
                    (withContacts->heapInUseKiB - mailAlone->heapInUseKiB) / 1024.0, withContacts->heapFreeKiB / 1024.0,
                    mailAlone->heapFreeKiB / 1024.0);
    });
}
