// The contacts page's list over an account of 10,000 contacts (one personal
// folder, "ungrouped", beside an empty "all"), stored in the account's
// database, the contact module the real one, each figure beside its
// baseline measured in the same run:
// - choosing "all" until the list's first screen is painted, beside the
//   contact module's live model of the same filter alone until it has
//   loaded every row (goal: under 50 ms over it);
// - the list scrolled from top to bottom one screen at a time, each screen
//   painted through the list's delegate, beside as many screens of the
//   same contact texts drawn with plain QPainter calls (goal: at most 2x);
// - a keystroke in the search field until the drop-down's rows are
//   painted, beside the contact module's search for the same key alone
//   until its first answer;
// - the memory the 10,000 contacts add to this process's proportional set
//   size (PSS, /proc/self/smaps_rollup) once "all" is chosen and painted,
//   beside the same list column shown with no folder chosen, measured
//   first (goal: under 30 MiB more); and once every screen was painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Mail/Session/search_drop_down.h"
#include "UI/Contacts/contact_list.h"
#include "UI/Contacts/contacts_page.h"
#include "bench/support/painting_bench.h"
#include "bench/support/plain_contact_row.h"
#include "bench/support/recording_reporter.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/start.h"
#include "contact.h"
#include "tests/src/contact/contact_world.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kContacts = 10000;
constexpr int kWidth = 300;
constexpr int kHeight = 800;
const QString kSort = QStringLiteral("pinYinName:1,displayName:1");
const QString kGroup = QStringLiteral("groupName:1");

class BenchContext final : public kvm::KVMSDKContext {
public:
    explicit BenchContext(WANAccount account) : account_(std::move(account)) {}
    std::optional<WANAccount> firstAccount() override { return account_; }
    std::optional<bool> checkEmailInFriendDomain(const QString&) override { return std::nullopt; }

private:
    WANAccount account_;
};

// A signed-in account whose "ungrouped" holds 10,000 contacts, under 26
// initial letters; made before the bridge takes "main".
struct Contacts {
    contacttest::ContactWorld world{false};
    std::shared_ptr<wan::Folder> ungrouped;
    std::shared_ptr<wan::Folder> all;
    Contacts() {
        ungrouped = world.addContactFolder(100, "9", "ungrouped");
        all = world.addContactFolder(100, "8", "all");
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = 0; i < kContacts; ++i) {
                const char letter = static_cast<char>('A' + i % 26);
                const std::string name = std::string(1, letter) + "lex Person " + std::to_string(i);
                auto row = std::make_shared<wan::MutableContact>(world.database);
                row->setName(name);
                row->setDisplayName(name);
                std::string pinyin = name;
                for (char& ch : pinyin) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                row->setPinYinName(pinyin);
                row->setEmail("person" + std::to_string(i) + "@example.com");
                row->setGroupName(std::string(1, letter));
                row->setFolderRID(ungrouped->rid());
                row->insertObject(c);
            }
        });
    }
};

Contacts* contacts() {
    static Contacts* const made = new Contacts;  // outlives main's locals, as the SDK it started
    return made;
}

WANAccount account() { return WANAccount(contacts()->world.account); }

bool runUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

int contactRows(const QAbstractItemModel* model) {
    if (!model) return 0;
    int rows = 0;
    for (int s = 0; s < model->rowCount(); ++s) rows += model->rowCount(model->index(s, 0));
    return rows;
}

QList<WANFolder> personalFolders() { return {WANFolder(contacts()->all), WANFolder(contacts()->ungrouped)}; }

kvm::ContactListSource listSource(QObject* receiver) {
    kvm::ContactListSource source = kvm::bridgeContactListSource(receiver, {});
    source.personalFolders = personalFolders;
    return source;
}

// The page's list column shown, with its controller.
struct ListScreen {
    kvm::ContactListWidget widget;
    kvm::ContactListController controller;
    ListScreen() : controller(widget, listSource(&widget)) {
        widget.setController(&controller);
        widget.resize(kWidth, kHeight);
        widget.show();
    }
    QTreeView& tree() { return *widget.tree(); }
    // "all" chosen and its rows loaded.
    bool showAll() {
        controller.showFolder(WANFolder(contacts()->all));
        return runUntil([&] { return contactRows(tree().model()) == kContacts; });
    }
};

void BM_LiveModelFirstLoad(benchmark::State& state) {
    const QString filter = kvm::contactListFilter(WANFolder(contacts()->all), personalFolders());
    auto module = WANContactModule::GetInstance();
    for (auto _ : state) {
        std::unique_ptr<WANContactSQLModel> live = module->contactModel(filter, kSort, kGroup, account());
        if (!runUntil([&] { return live->imp()->numberOfObjects() == uint32_t(kContacts); })) {
            state.SkipWithError("the live model did not load its rows");
            break;
        }
        state.PauseTiming();
        live.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_AllToPaintedRows(benchmark::State& state) {
    ListScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.controller.showFolder(WANFolder());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!screen.showAll()) {
            std::fprintf(stderr, "the list shows %d contacts\n", contactRows(screen.tree().model()));
            state.SkipWithError("the list did not show the 10,000 contacts");
            break;
        }
        screen.tree().viewport()->grab();
    }
}

// Every screen from the top to the bottom, painted into one image.
int scrollEndToEnd(QTreeView& tree) {
    QScrollBar* bar = tree.verticalScrollBar();
    QImage image(tree.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int screens = 0;
    for (int value = 0;; value += bar->pageStep()) {
        bar->setValue(std::min(value, bar->maximum()));
        image.fill(Qt::white);
        tree.viewport()->render(&image);
        ++screens;
        if (value >= bar->maximum()) break;
    }
    return screens;
}

int& scrolledScreens() {
    static int screens = 0;
    return screens;
}

void BM_ScrollEndToEnd(benchmark::State& state) {
    ListScreen screen;
    if (!screen.showAll()) {
        state.SkipWithError("the list did not show the 10,000 contacts");
        return;
    }
    for (auto _ : state) scrolledScreens() = scrollEndToEnd(screen.tree());
    state.counters["screens"] = scrolledScreens();
}

struct PlainRow {
    bool header = false;
    QString initial, name, email;
};

// As many screens as the list scrolled, of the same texts in the same
// order (section letters and contacts), drawn with plain QPainter calls.
void BM_SameScreensWithQPainter(benchmark::State& state) {
    const quenrak::bench::PlainContactFonts fonts;
    QFont headerFont;
    headerFont.setPixelSize(12);
    std::vector<PlainRow> rows;
    {
        ListScreen screen;
        if (!screen.showAll()) {
            state.SkipWithError("the list did not show the 10,000 contacts");
            return;
        }
        const QAbstractItemModel* model = screen.tree().model();
        const int width = kWidth - 56 - 8;
        for (int s = 0; s < model->rowCount(); ++s) {
            const QModelIndex section = model->index(s, 0);
            rows.push_back({true, {}, section.data().toString(), {}});
            for (int r = 0; r < model->rowCount(section); ++r) {
                const WANContact c = kvm::ContactListController::contactAt(model->index(r, 0, section));
                rows.push_back({false, c.displayName().left(1).toUpper(),
                                QFontMetrics(fonts.name).elidedText(c.displayName(), Qt::ElideRight, width),
                                QFontMetrics(fonts.email).elidedText(c.email(), Qt::ElideRight, width)});
            }
        }
    }
    const int screens = std::max(1, scrolledScreens());
    const size_t perScreen = rows.size() / size_t(screens) + 1;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int s = 0; s < screens; ++s) {
            image.fill(Qt::white);
            QPainter painter(&image);
            int y = 0;
            for (size_t i = size_t(s) * perScreen; i < rows.size() && y < kHeight; ++i) {
                const PlainRow& row = rows[i];
                if (row.header) {
                    painter.fillRect(QRect(0, y, kWidth, 18), QColor(245, 245, 245));
                    painter.setFont(headerFont);
                    painter.setPen(QColor(153, 153, 153));
                    painter.drawText(QRect(12, y, kWidth - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, row.name);
                    y += 18;
                    continue;
                }
                quenrak::bench::drawPlainContactRow(painter, QRect(0, y, kWidth, 60), true, row.initial, row.name,
                                                    row.email, fonts);
                y += 60;
            }
        }
    }
    state.counters["screens"] = screens;
}

// The keys typed: each a keystroke on the key before ("person1" then
// "person12" ...), after the field was cleared.
const QStringList& keys() {
    static const QStringList made{QStringLiteral("person1"), QStringLiteral("person12"), QStringLiteral("person123"),
                                  QStringLiteral("alex"), QStringLiteral("person99")};
    return made;
}

void BM_SearchModuleAnswer(benchmark::State& state) {
    auto module = WANContactModule::GetInstance();
    QObject receiver;
    int n = 0;
    for (auto _ : state) {
        const QString key = keys()[n++ % keys().size()];
        bool answered = false;
        module->searchContacts(key, 255, {kvm::kContactGroupType, kvm::kPersonalFolderType}, {}, 0, 50, true,
                               account(), &receiver, [&](const QList<WANContact>& found) {
                                   if (!found.isEmpty()) answered = true;
                               }, {}, {});
        if (!runUntil([&] { return answered; })) state.SkipWithError("the search did not answer");
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_KeystrokeToPaintedDropDown(benchmark::State& state) {
    ListScreen screen;
    if (!screen.showAll()) {
        state.SkipWithError("the list did not show the 10,000 contacts");
        return;
    }
    QLineEdit& field = *screen.widget.searchField();
    kvm::ContactSearchResults& results = screen.widget.searchResults();
    int n = 0;
    for (auto _ : state) {
        const QString key = keys()[n++ % keys().size()];
        state.PauseTiming();
        field.setText(key.left(key.size() - 1));
        runUntil([&] { return results.searchKey() == field.text() && results.rowCount() > 0; }, 5000);
        // The key before's search has ended on the module's worker.
        QElapsedTimer settle;
        settle.start();
        runUntil([&] { return settle.elapsed() > 400; });
        state.ResumeTiming();
        field.insert(key.right(1));
        if (!runUntil([&] {
                return results.searchKey() == key && results.rowCount() > 0 && screen.widget.dropDown().isShown();
            })) {
            state.SkipWithError("the drop-down did not show the key's contacts");
            break;
        }
        if (QListView* list = screen.widget.dropDown().tableView()) list->viewport()->grab();
    }
}

// This process's PSS in KiB.
long pssKiB() {
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Memory {
    long without = -1;
    long with = -1;
    long scrolled = -1;
};

Memory& memory() {
    static Memory m;
    return m;
}

// The whole page (folders, list, detail) over the 10,000 contacts, "all"
// chosen and its first screen painted, measured once settled.
void BM_PageMemory(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The list column shown and painted with no folder chosen: the
        // widgets' own memory is in both figures.
        auto page = std::make_unique<ListScreen>();
        page->tree().viewport()->grab();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        memory().without = pssKiB();
        state.ResumeTiming();
        if (!page->showAll()) {
            state.SkipWithError("the list did not show the 10,000 contacts");
            break;
        }
        page->tree().viewport()->grab();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        memory().with = pssKiB();
        scrollEndToEnd(page->tree());
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        memory().scrolled = pssKiB();
    }
}

BENCHMARK(BM_PageMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LiveModelFirstLoad)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_AllToPaintedRows)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ScrollEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SameScreensWithQPainter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SearchModuleAnswer)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_KeystrokeToPaintedDropDown)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto setUp = [] {
        WANContact::registerListClass();
        // The memory without the page is measured after the fixture exists.
        contacts();
        bridge::Start();
        kvm::setSDKContext(std::make_shared<BenchContext>(account()));
    };
    const int status =
        quenrak::bench::runPaintingBenchmarks(argc, argv, setUp, [](const quenrak::bench::RecordingReporter& reporter) {
            const auto load = reporter.realTime("BM_LiveModelFirstLoad");
            const auto all = reporter.realTime("BM_AllToPaintedRows");
            if (load && all) {
                std::printf("\n10,000 contacts, \"all\" to painted rows: %.1f ms, the live model's first load alone "
                            "%.1f ms, %.1f ms over it (goal: under 50 ms over it)\n",
                            *all, *load, *all - *load);
            }
            const auto scroll = reporter.realTime("BM_ScrollEndToEnd");
            const auto plain = reporter.realTime("BM_SameScreensWithQPainter");
            if (scroll && plain) {
                std::printf("scrolled end to end, %d screens painted: %.1f ms, as many QPainter screens %.1f ms, "
                            "ratio %.2f (goal: at most 2)\n",
                            scrolledScreens(), *scroll, *plain, *scroll / *plain);
            }
            const auto key = reporter.realTime("BM_KeystrokeToPaintedDropDown");
            const auto search = reporter.realTime("BM_SearchModuleAnswer");
            if (key && search) {
                std::printf("a keystroke to the painted drop-down: %.2f ms, the contact module's answer alone "
                            "%.2f ms, ratio %.2f\n",
                            *key, *search, *key / *search);
            }
            if (memory().with > 0 && memory().without > 0) {
                std::printf("PSS with the page over 10,000 contacts: %.1f MiB, without it %.1f MiB, %.1f MiB more "
                            "(goal: under 30 MiB more)\n",
                            memory().with / 1024.0, memory().without / 1024.0,
                            (memory().with - memory().without) / 1024.0);
                std::printf("PSS once every screen was painted: %.1f MiB, %.1f MiB more than without the contacts\n",
                            memory().scrolled / 1024.0, (memory().scrolled - memory().without) / 1024.0);
            }
        });
    kvm::setSDKContext(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return status;
}
