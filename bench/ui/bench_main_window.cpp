// Start to the first painted main window, warm: a process that opens a user
// database whose inbox holds 100,000 mails, shows the main window (the
// skeleton form, and the navigator form) over the inbox model and paints
// it, beside a process that shows and paints a bare QMainWindow (the floor
// of any Qt Widgets program), in the same run; and the proportional set
// size (PSS) of each once painted. Both run offscreen.
// The database is made once, before the runs, with one set-based
// statement; a first untimed start of each program warms the caches.
// Goals: under 0.5 s to the painted window, under 300 MiB of PSS.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "Biz/App/main_window.h"
#include "Biz/Navigator/Window/navigator_window.h"
#include "Biz/Settings/ui_setting_center.h"
#include "acd/filter_sort_sql_model.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/stored_mails.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/start.h"
#include "folder.h"
#include "mail.h"
#include "src/mail/service/mail_persistent_service.h"

namespace {

constexpr int kInboxMails = 100000;
constexpr int64_t kStoredRidBase = 1000;
constexpr const char* kAccount = "bench@quenrak.test";

std::string program;
std::string databasePath;
int64_t inboxRid = 0;

long pssKiB() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
}

void registerMailTables(const std::shared_ptr<gem::Context>& c) { wan::MailPersistentService().RegisterTables(c); }

void makeDatabase() {
    const std::string folder = quenrak::bench::freshBenchFolder("quenrak-bench-main-window");
    databasePath = folder + "/user.sqlite";
    auto context = quenrak::bench::freshMailCommonDatabase(
        databasePath, kAccount, registerMailTables,
        [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            wan::MailPersistentService().SetupTables(c, rw);
            const char* names[] = {"Inbox", "Drafts", "Sent", "Trash", "Spam", "Work", "Projects"};
            for (int i = 0; i < 7; ++i) {
                auto folder = std::make_shared<wan::MutableFolder>(c);
                folder->setFolderID(std::to_string(i + 1));
                folder->setType(i == 0 ? 0 : 200 + i);
                folder->setName(names[i]);
                folder->insertObject(rw);
                if (i == 0) inboxRid = static_cast<int64_t>(folder->rid());
            }
            quenrak::bench::storeFolderMails(rw, kStoredRidBase, kInboxMails, inboxRid, 2, "inbox-");
        });
    context->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
}

// The child programs: show a window, print "painted <PSS KiB>" once its
// list (or the bare window) has painted, and quit.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* target) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, [] {
                std::printf("painted %ld\n", pssKiB());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

int runBare(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(960, 600);
    PaintWatch watch(&window);
    window.show();
    return QApplication::exec();
}

int runFull(int argc, char** argv, const std::string& path, int64_t inbox, bool navigator) {
    QApplication app(argc, argv);
    bridge::Start();
    WANACDLoader::loadClassMap();
    bridge::mail::loadMailClassMap();
    auto context = std::make_shared<gem::Context>();
    context->setName(kAccount);
    context->setDBPath(path, nullptr);
    wan::CommonBizPersistentService().RegisterTables(context);
    registerMailTables(context);
    context->setLatestVersion(1);
    context->setMinimumVersion(1);
    context->setupWithTableMigrationCB([](const std::shared_ptr<gem::ReadWriteConnection>&) {});

    // The window's settings in the run's folder, as a fresh install has them.
    auto store = std::make_shared<QSettings>(QString::fromStdString(path + ".ini"), QSettings::IniFormat);
    biz::UISettingCenter settings(store, QStringLiteral("60"));
    std::unique_ptr<QMainWindow> shown;
    QListView* inboxList = nullptr;
    std::function<void(QAbstractItemModel*)> setFolders, setInbox;
    if (navigator) {
        auto window = std::make_unique<biz::NavigatorWindow>(QString::fromLatin1(kAccount), settings, store,
                                                             biz::NavigatorWindow::Hooks{});
        inboxList = window->inboxList();
        setFolders = [w = window.get()](QAbstractItemModel* model) { w->setFolderModel(model); };
        setInbox = [w = window.get()](QAbstractItemModel* model) { w->setInboxModel(model); };
        shown = std::move(window);
    } else {
        auto window = std::make_unique<biz::MainWindow>(QString::fromLatin1(kAccount), settings, store);
        inboxList = window->inboxList();
        // The mail page's sidebar reads the folders through a presenter of
        // its own.
        setFolders = [](QAbstractItemModel* model) { delete model; };
        setInbox = [w = window.get()](QAbstractItemModel* model) { w->setInboxModel(model); };
        shown = std::move(window);
    }
    QMainWindow& window = *shown;
    auto folders = std::make_shared<acd::FilterSortSQLModel<wan::Folder, wan::Folder>>();
    folders->setup(context, "", "", "", -1, nullptr, nullptr, true, nullptr, acd::ACDVariant(), false);
    auto* folderModel = new bridge::ACDItemModel;
    folderModel->setSourceModel(folders);
    setFolders(folderModel);
    auto* inboxModel = new WANMailSQLModel;
    inboxModel->setup(context, QStringLiteral("folderRID = %1").arg(inbox), QStringLiteral("sendDate:0"), QString(), 200);
    setInbox(inboxModel);
    window.show();
    // The first paint that shows mails.
    PaintWatch* watch = nullptr;
    QObject::connect(inboxModel, &QAbstractItemModel::rowsInserted, &window, [&] {
        if (!watch) {
            watch = new PaintWatch(inboxList->viewport());
            inboxList->viewport()->update();
        }
    });
    QObject::connect(inboxModel, &QAbstractItemModel::modelReset, &window, [&] {
        if (!watch && inboxModel->rowCount() > 0) {
            watch = new PaintWatch(inboxList->viewport());
            inboxList->viewport()->update();
        }
    });
    const int code = QApplication::exec();
    delete watch;
    shown.reset();
    bridge::Stop();
    return code;
}

// Starts a child and answers the seconds to its "painted" line; its PSS in
// `pss`.
double startChild(const QStringList& arguments, long& pss) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    const auto begin = std::chrono::steady_clock::now();
    child.start(QString::fromStdString(program), arguments);
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(30000)) line += child.readAll();
    const auto end = std::chrono::steady_clock::now();
    child.waitForFinished(30000);
    pss = line.startsWith("painted ") ? line.mid(8).trimmed().toLong() : -1;
    return std::chrono::duration<double>(end - begin).count();
}

long barePss = -1;
long fullPss = -1;
long navigatorPss = -1;

void BM_BareMainWindow(benchmark::State& state) {
    long pss = 0;
    startChild({"--bare"}, pss);
    for (auto _ : state) state.SetIterationTime(startChild({"--bare"}, pss));
    barePss = pss;
    state.counters["PSS_MiB"] = pss / 1024.0;
}

void BM_MainWindowInbox100k(benchmark::State& state) {
    const QStringList args{"--full", QString::fromStdString(databasePath), QString::number(inboxRid)};
    long pss = 0;
    startChild(args, pss);
    for (auto _ : state) state.SetIterationTime(startChild(args, pss));
    fullPss = pss;
    state.counters["PSS_MiB"] = pss / 1024.0;
    if (pss < 0) state.SkipWithError("the window did not paint");
}

void BM_NavigatorWindowInbox100k(benchmark::State& state) {
    const QStringList args{"--navigator", QString::fromStdString(databasePath), QString::number(inboxRid)};
    long pss = 0;
    startChild(args, pss);
    for (auto _ : state) state.SetIterationTime(startChild(args, pss));
    navigatorPss = pss;
    state.counters["PSS_MiB"] = pss / 1024.0;
    if (pss < 0) state.SkipWithError("the window did not paint");
}

BENCHMARK(BM_BareMainWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowInbox100k)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigatorWindowInbox100k)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--bare") return runBare(argc, argv);
    if (argc >= 4 && std::string(argv[1]) == "--full") return runFull(argc, argv, argv[2], std::stoll(argv[3]), false);
    if (argc >= 4 && std::string(argv[1]) == "--navigator")
        return runFull(argc, argv, argv[2], std::stoll(argv[3]), true);
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    program = n > 0 ? std::string(self, static_cast<size_t>(n)) : argv[0];
    makeDatabase();
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.realTime("BM_BareMainWindow");
    const auto full = reporter.realTime("BM_MainWindowInbox100k");
    const auto navigator = reporter.realTime("BM_NavigatorWindowInbox100k");
    if (bare && full) {
        std::printf("start to painted main window, 100,000 inbox mails: %.1f ms, bare QMainWindow %.1f ms, ratio %.2f "
                    "(goal: under 500 ms)\n",
                    *full, *bare, *full / *bare);
    }
    if (bare && navigator) {
        std::printf("start to painted navigator window, 100,000 inbox mails: %.1f ms, bare QMainWindow %.1f ms, "
                    "ratio %.2f (goal: under 500 ms)\n",
                    *navigator, *bare, *navigator / *bare);
    }
    std::printf("PSS painted: main window %.1f MiB, bare QMainWindow %.1f MiB, ratio %.2f (goal: under 300 MiB)\n",
                fullPss / 1024.0, barePss / 1024.0, barePss > 0 ? double(fullPss) / barePss : 0.0);
    std::printf("PSS painted: navigator window %.1f MiB, bare QMainWindow %.1f MiB, ratio %.2f (goal: under 300 MiB)\n",
                navigatorPss / 1024.0, barePss / 1024.0, barePss > 0 ? double(navigatorPss) / barePss : 0.0);
    benchmark::Shutdown();
    return 0;
}
