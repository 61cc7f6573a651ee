// Start to the first painted main window, warm: a process that shows the
// main window over an inbox of 100,000 mails and paints it, beside a
// process that shows and paints a bare QMainWindow (the floor of any Qt
// Widgets program), in the same run; and the proportional set size (PSS)
// of each once painted. All run offscreen.
//
// The skeleton form (biz::MainWindow) shows the account's live session
// list in its mail page, which needs the SDK: its child starts the SDK
// over the in-process local test service, signs the account in (a fresh
// user database, migrated), stores the 100,000 inbox mails (50,000
// conversations of two) with set-based statements, starts the mail
// module's bridge, shows the window with the session list the shell plugs
// in, tells the page the inbox is chosen (as the sidebar's default
// selection does half a second after the page loads; here at once, and
// without the refresh the sidebar then asks of the service) and stops at
// the first paint of the list's rows. The timed span is the child's whole
// start to that paint, the SDK's start and sign-in included, less the
// storing of the mails, which the child measures and reports (a user's
// database holds them already); the PSS includes what storing left behind
// in the process. The reading pane is the window's stand-in.
//
// The navigator form (biz::NavigatorWindow) is started the same way, with
// the mail page's columns as its panes, and timed the same way.
//
// A first untimed start of each program warms the caches.
// Goals: under 0.5 s to the painted window, under 300 MiB of PSS.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QMainWindow>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Biz/App/main_window.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "Biz/Navigator/Window/navigator_mail_panes.h"
#include "Biz/Navigator/Window/navigator_window.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "attendee.h"
#include "acd/filter_sort_sql_model.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/painted_child.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/stored_mails.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/start.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "src/mail/service/mail_persistent_service.h"
#include "tests/UI/Mail/Session/session_world.h"

namespace {

constexpr int kInboxMails = 100000;
constexpr int64_t kStoredRidBase = 1000;
constexpr const char* kAccount = "bench@quenrak.test";

std::string program;

long pssKiB() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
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

// The inbox's conversations for `count` stored mails, `perSession` to a
// conversation, as storeFolderMails numbers them: each dated by its newest
// mail, unread (its first mail is), from one of eight senders, and linked to
// the inbox.
void storeInboxSessions(const std::shared_ptr<gem::ReadWriteConnection>& c, int64_t firstRid, int64_t count,
                        int64_t perSession, int64_t inbox, const std::string& prefix) {
    constexpr int kSenders = 8;
    const std::string first = std::to_string(firstRid);
    const std::string n = std::to_string(perSession);
    const std::string total = std::to_string(count);
    const std::string newest = "(MIN((i + 1) * " + n + ", " + total + ") - 1)";
    quenrak::bench::execOrAbort(
        c, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
               std::to_string((count + perSession - 1) / perSession) +
               " - 1) INSERT INTO Session (rid, sessionID, parentSessionID, mailCount, isRead, sendDate, subject, "
               "brief, bizType, sortIndex) SELECT " +
               first + " + i, '" + prefix + "session-' || i, '', MIN(" + n + ", " + total + " - i * " + n +
               "), 0, 1600000000 + " + newest + ", 'stored mail ' || " + newest + ", 'brief ' || " + newest +
               ", 0, 0 FROM k");
    // The sender columns hold serialised rows: eight conversations written
    // through the row class carry them, the stored ones copy theirs, and the
    // eight go.
    std::vector<int64_t> senderRids;
    for (int i = 0; i < kSenders; ++i) {
        auto sender = std::make_shared<wan::MutableAttendee>();
        sender->setName("Sender " + std::to_string(i));
        sender->setEmail("sender" + std::to_string(i) + "@example.com");
        auto row = std::make_shared<wan::MutableSession>(c->getContext());
        row->setSessionID(prefix + "sender-" + std::to_string(i));
        row->setSenders({sender});
        row->setSender(sender);
        row->insertObject(c);
        senderRids.push_back(static_cast<int64_t>(row->rid()));
    }
    std::string senderCase;
    for (int i = 0; i < kSenders; ++i) {
        senderCase += " WHEN " + std::to_string(i) + " THEN " + std::to_string(senderRids[static_cast<size_t>(i)]);
    }
    const std::string own = "CASE Session.rid % " + std::to_string(kSenders) + senderCase + " END";
    quenrak::bench::execOrAbort(c, "UPDATE Session SET senders = (SELECT S.senders FROM Session S WHERE S.rid = " +
                                       own + "), sender = (SELECT S.sender FROM Session S WHERE S.rid = " + own +
                                       ") WHERE rid >= " + first + " AND sessionID LIKE '" + prefix + "session-%'");
    quenrak::bench::execOrAbort(c, "DELETE FROM Session WHERE sessionID LIKE '" + prefix + "sender-%'");
    quenrak::bench::execOrAbort(c, "INSERT INTO SessionFolderRelation (sessionRid, folderRid) SELECT rid, " +
                                       std::to_string(inbox) + " FROM Session WHERE rid >= " + first);
}

// Either form over a signed-in account: prints "stored <ns>" once the mails
// are stored, then "painted <PSS KiB>" once the session list's rows have
// painted. The navigator shows the mail page's columns as its panes, as the
// program makes them.
int runForm(bool navigator) {
    int64_t storedNs = 0;
    {
        sessionworld::SessionWorld world([&](sessionworld::SessionWorld& w) {
            const auto inbox = static_cast<int64_t>(w.w.world.folder("1")->rid());
            // From the statements' start (not the wait for the writes before
            // them) to their commit.
            std::chrono::steady_clock::time_point begin;
            w.w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                begin = std::chrono::steady_clock::now();
                quenrak::bench::storeFolderMails(c, kStoredRidBase, kInboxMails, inbox, 2, "inbox-");
                storeInboxSessions(c, 3000000, kInboxMails, 2, inbox, "inbox-");
            });
            storedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin)
                           .count();
        });
        std::printf("stored %lld\n", static_cast<long long>(storedNs));
        std::fflush(stdout);

        // The window's settings in the world's folder, as a fresh install has
        // them.
        auto store = std::make_shared<QSettings>(
            QString::fromStdString(world.w.world.world.folder.file("settings.ini")), QSettings::IniFormat);
        biz::UISettingCenter settings(store, QStringLiteral("60"));
        settings.loadAllSetting();
        mailsession::MailPageSeams seams;
        seams.sessionList = [&](const mailsession::SessionListHooks& hooks, QWidget* parent) {
            return biz::makeSessionList(world.account, &settings, hooks, parent);
        };
        // The page in the navigator reaches its core until the window goes.
        std::unique_ptr<mailsession::MailPageCore> core;
        std::unique_ptr<QMainWindow> shown;
        kvm::KVMMailSessionViewController* list = nullptr;
        if (navigator) {
            core = std::make_unique<mailsession::MailPageCore>(&settings);
            auto* page = new mailsession::KVMMailPageViewController(*core, settings, std::move(seams));
            biz::NavigatorWindow::Hooks hooks;
            hooks.makePane = biz::navigatorMailPanes(*page);
            auto made = std::make_unique<biz::NavigatorWindow>(world.account.email(), settings, store, std::move(hooks));
            page->setParent(made.get());
            page->hide();
            list = qobject_cast<kvm::KVMMailSessionViewController*>(page->sessionListView());
            shown = std::move(made);
        } else {
            auto made = std::make_unique<biz::MainWindow>(world.account.email(), settings, store, nullptr, std::move(seams));
            list = made->sessionList();
            shown = std::move(made);
        }
        if (!list) return 1;
        QMainWindow& window = *shown;
        QWidget* viewport = list->sessionTableView()->viewport();
        // The first paint that shows conversations.
        std::unique_ptr<PaintWatch> watch;
        auto watchIfRows = [&] {
            if (watch || list->rows()->rowCount() == 0) return;
            watch = std::make_unique<PaintWatch>(viewport);
            viewport->update();
        };
        QObject::connect(list->rows(), &QAbstractItemModel::rowsInserted, &window, watchIfRows);
        QObject::connect(list->rows(), &QAbstractItemModel::modelReset, &window, watchIfRows);
        window.show();
        // The sidebar's choice of the inbox, as its default selection tells
        // the page, without the refresh it then asks of the service (which
        // holds none of the stored mails).
        biz::NotificationBus::shared().post(QStringLiteral("kFolderSelected"),
                                            {{QStringLiteral("folder"), QVariant::fromValue(world.folder("1"))}});
        watchIfRows();
        QApplication::exec();
        watch.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}

// Starts a child and answers the seconds to its "painted" line; its PSS in
// `pss`, and the nanoseconds its "stored" line reports (0 without one) in
// `storedNs`.
double startChild(const QStringList& arguments, long& pss, int64_t* storedNs = nullptr) {
    const quenrak::bench::PaintedChild child = quenrak::bench::startUntilPainted(program, arguments, 30000);
    pss = child.pss;
    if (storedNs) *storedNs = child.storedNs;
    return child.seconds;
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

// The child's start less its storing of the mails (a user's database holds
// them already).
double storedMs = 0;

void BM_MainWindowInbox100k(benchmark::State& state) {
    const QStringList args{"--full"};
    long pss = 0;
    int64_t stored = 0;
    startChild(args, pss, &stored);
    int64_t storedTotal = 0;
    for (auto _ : state) {
        const double seconds = startChild(args, pss, &stored);
        storedTotal += stored;
        state.SetIterationTime(seconds - static_cast<double>(stored) * 1e-9);
    }
    storedMs = state.iterations() > 0 ? static_cast<double>(storedTotal) * 1e-6 / state.iterations() : 0;
    fullPss = pss;
    state.counters["PSS_MiB"] = pss / 1024.0;
    state.counters["stored_ms"] = storedMs;
    if (pss < 0) state.SkipWithError("the window did not paint");
}

// The navigator's start less its storing of the mails, as for the skeleton.
double navigatorStoredMs = 0;

void BM_NavigatorWindowInbox100k(benchmark::State& state) {
    const QStringList args{"--navigator"};
    long pss = 0;
    int64_t stored = 0;
    startChild(args, pss, &stored);
    int64_t storedTotal = 0;
    for (auto _ : state) {
        const double seconds = startChild(args, pss, &stored);
        storedTotal += stored;
        state.SetIterationTime(seconds - static_cast<double>(stored) * 1e-9);
    }
    navigatorStoredMs = state.iterations() > 0 ? static_cast<double>(storedTotal) * 1e-6 / state.iterations() : 0;
    navigatorPss = pss;
    state.counters["PSS_MiB"] = pss / 1024.0;
    state.counters["stored_ms"] = navigatorStoredMs;
    if (pss < 0) state.SkipWithError("the window did not paint");
}

BENCHMARK(BM_BareMainWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowInbox100k)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigatorWindowInbox100k)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--bare") return runBare(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--full") return runForm(false);
    if (argc >= 2 && std::string(argv[1]) == "--navigator") return runForm(true);
    program = quenrak::bench::thisProgram(argv[0]);
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.realTime("BM_BareMainWindow");
    const auto full = reporter.realTime("BM_MainWindowInbox100k");
    const auto navigator = reporter.realTime("BM_NavigatorWindowInbox100k");
    if (bare && full) {
        std::printf("start to painted main window, 100,000 inbox mails: %.1f ms, bare QMainWindow %.1f ms, ratio %.2f "
                    "(goal: under 500 ms)\n"
                    "  (includes the SDK's start and the account's sign-in against the in-process local test "
                    "service and the first paint of the session list's rows; the child's storing of the mails, "
                    "%.1f ms, is taken off)\n",
                    *full, *bare, *full / *bare, storedMs);
    }
    if (bare && navigator) {
        std::printf("start to painted navigator window, 100,000 inbox mails: %.1f ms, bare QMainWindow %.1f ms, "
                    "ratio %.2f (goal: under 500 ms)\n"
                    "  (the same start and sign-in as the main window's, its storing of the mails, %.1f ms, taken "
                    "off)\n",
                    *navigator, *bare, *navigator / *bare, navigatorStoredMs);
    }
    std::printf("PSS painted: main window %.1f MiB, bare QMainWindow %.1f MiB, ratio %.2f (goal: under 300 MiB)\n",
                fullPss / 1024.0, barePss / 1024.0, barePss > 0 ? double(fullPss) / barePss : 0.0);
    std::printf("PSS painted: navigator window %.1f MiB, bare QMainWindow %.1f MiB, ratio %.2f (goal: under 300 MiB)\n",
                navigatorPss / 1024.0, barePss / 1024.0, barePss > 0 ? double(navigatorPss) / barePss : 0.0);
    benchmark::Shutdown();
    return 0;
}
