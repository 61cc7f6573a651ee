// The program quenrak: the mail client's window over the SDK.
#include <QApplication>
#include <cstring>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QFont>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "UI/Components/Common/accessible_names.h"
#include "UI/Components/Common/accessible_scroll_areas.h"
#include "UI/Components/Common/kvm_heap_trim.h"
#include "Biz/App/app_delegate.h"
#include "Biz/App/tool_tip_delay.h"
#include "Biz/App/app_shell.h"
#include "Biz/CrashReporter/crash_reporter.h"
#include "Biz/CrashReporter/Upload/crash_handler.h"
#include "Biz/Launch/command_line.h"
#include "Biz/Launch/settings_file.h"
#include "Biz/Launch/quit_signals.h"
#include "Biz/Launch/single_instance.h"
#include "Biz/System/system_util.h"
#include "Biz/Preferences/interface_language.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/H5/idle_page_collector.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/Login/login_callback_scheme.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "platform/linux/main_loop.h"

namespace {

// Whether OpenGL here is a rasterizer in software (or missing).
bool openGLIsSoftware() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return true;
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name = renderer ? QByteArray(renderer).toLower() : QByteArray();
    context.doneCurrent();
    return name.isEmpty() || name.contains("llvmpipe") || name.contains("softpipe") || name.contains("software") ||
           name.contains("swrast");
}

// Whether the machine has a GPU an OpenGL driver could use: a render node
// of the kernel's display drivers, or the device of the vendor driver that
// has none. Without one, OpenGL can only be a rasterizer in software.
bool hasGpuDevice() {
    const QDir dri(QStringLiteral("/dev/dri"));
    return !dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty() ||
           QFileInfo::exists(QStringLiteral("/dev/nvidia0"));
}

// Drops Qt's notice that it made no OpenGL context, said once while the
// application is made when none was wanted.
QtMessageHandler previousHandler = nullptr;
void withoutOpenGLNotice(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("Cannot create platform OpenGL context"))) return;
    if (previousHandler) previousHandler(type, context, text);
}

constexpr char kBundleId[] = "quenrak";

// The recovery offer after repeated crashes, in the interface's language
// (put in force before the offer is asked): true when the user chose to
// empty the local data and sign in again.
bool askRecoveryDialog() {
    // The desktop gives a dialog a title bar, which names the program; the
    // alert's own texts are the four of the recovery offer.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quenrak"), kvm::localized(QStringLiteral("recovery.title")));
    box.setInformativeText(kvm::localized(QStringLiteral("recovery.message")));
    QPushButton* relogin = box.addButton(kvm::localized(QStringLiteral("recovery.re-login")), QMessageBox::AcceptRole);
    box.addButton(kvm::localized(QStringLiteral("recovery.launch")), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == relogin;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

double secondsNow() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

// What each step of the launch does in this program.
class ProgramLaunch final : public biz::AppDelegate::Steps {
public:
    ProgramLaunch(int& argc, char** argv, biz::CommandLine options)
        : argc_(argc), argv_(argv), options_(std::move(options)), bundleId_(QString::fromLatin1(kBundleId)) {}
    // Whatever way the launch ends short of a crash, this run is no crash
    // for the next start to report.
    ~ProgramLaunch() override {
        if (crashes_) crashes_->markCleanQuit();
    }

    // The exit code of a launch that did not start the program.
    int exitCode() const { return exitCode_; }

    void logLocale() override {
        // Only a process that stays opens the log, after the hand-over.
        // The language the interface's texts are shown in.
        shellOptions_.locale = kvm::wan_preferredLanguage();
    }

    bool handOverToFirstInstance() override {
        // A running first process takes this one's documents; nothing else
        // starts here (no window, no core, no database), so no display is
        // needed either.
        QCoreApplication probe(argc_, argv_);
        biz::SingleInstance first(bundleId_);
        return first.handOver(options_.documents);
    }

    bool openApplication() override {
        exitCode_ = 2;
        const biz::SettingsFileLookup settings =
            biz::findSettingsFile(options_.settingsFile, biz::defaultSettingsFiles(biz::dataFolder(bundleId_)));
        if (settings.path.isEmpty()) {
            std::fprintf(stderr, "quenrak: %s\n", qPrintable(settings.error));
            return false;
        }
        // Absolute: a relaunch hands it on, and whoever watches for the
        // program's copies (scripts/run.sh) knows them by it.
        shellOptions_.settingsFile = QFileInfo(settings.path).absoluteFilePath();
        shellOptions_.address = options_.signInAddress;
        shellOptions_.sessionEnded = options_.sessionEnded;
        if (options_.passwordStdin) {
            std::string line;
            if (!std::getline(std::cin, line) || line.empty()) {
                std::fprintf(stderr, "quenrak: no password on standard input\n");
                return false;
            }
            shellOptions_.password = QString::fromStdString(line);
            std::fill(line.begin(), line.end(), '\0');
        } else if (!options_.passwordFile.isEmpty()) {
            QString error;
            if (!biz::readPasswordFile(options_.passwordFile, shellOptions_.password, error)) {
                std::fprintf(stderr, "quenrak: %s\n", qPrintable(error));
                return false;
            }
        }
        exitCode_ = 1;

        zorvel::registerQuenrakUrlScheme();
        zorvel::registerInlineImageUrlSchemes();
        zorvel::registerLoginCallbackScheme();
        // The web engine keeps its pages out of the accessibility tree on
        // Linux unless asked; a mail's body must reach a screen reader. It
        // costs nothing while no assistive technology listens.
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        // Every mail page, editor and the contacts page would otherwise get
        // a renderer process of its own, up to one per page opened: two
        // renderers serve them all, so that memory and processes stay
        // bounded however many conversations are read. A limit the user
        // set is kept.
        QByteArray engineFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        const auto addEngineFlag = [&engineFlags](const char* name, const char* flag) {
            if (engineFlags.contains(name)) return;
            engineFlags += (engineFlags.isEmpty() ? "" : " ") + QByteArray(flag);
        };
        addEngineFlag("--renderer-process-limit", "--renderer-process-limit=2");
        // Pages of one kind share their renderer: every mail page goes to
        // the one that already holds mail pages, instead of the mails being
        // spread over both renderers, each with the engine's per-process
        // cost for them (some 8 MiB while conversations are read).
        addEngineFlag("--process-per-site", "--process-per-site");
        // The pages are mails, editors and our own small pages: the caches
        // and tile budgets the engine sizes for browsing the web let each
        // renderer swell by tens of MiB while conversations are read one
        // after another, for nothing a mail shown again would reuse. The
        // engine's budget for machines with little memory keeps them small.
        addEngineFlag("--enable-low-end-device-mode", "--enable-low-end-device-mode");
        // The engine keeps a second, unsandboxed zygote for helper processes
        // of kinds this program never starts (its network and other
        // services run inside it): some 8 MiB of its own, for nothing.
        // The renderers still come from their zygote.
        addEngineFlag("--no-unsandboxed-zygote", "--no-unsandboxed-zygote");
        // The reading pages ask each renderer for a collection of what the
        // mails shown before left behind once they rest (see
        // IdlePageCollector); the engine offers it to scripts only when told.
        // With the user's own script engine flags none runs.
        addEngineFlag("--js-flags", zorvel::collectGarbageEngineFlag());
        // Without a GPU, OpenGL would be Mesa's rasterizer in software,
        // whose compiler alone keeps some 50 MiB of the program resident
        // while drawing nothing a window needs: no OpenGL is loaded at all.
        // The scene graph then draws in software (below) and the web engine
        // composes its pages without a GPU. What the user set is kept.
        const bool noGpu = !hasGpuDevice();
        if (noGpu) {
            if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
            addEngineFlag("--disable-gpu", "--disable-gpu");
            previousHandler = qInstallMessageHandler(withoutOpenGLNotice);
        }
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", engineFlags);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        if (noGpu) qInstallMessageHandler(previousHandler);
        QApplication::setApplicationName(bundleId_);
        // The web views compose their pages through the Qt Quick scene
        // graph, which makes their whole window go through OpenGL on every
        // repaint: on a rasterizer in software that costs a list scroll
        // its frames. There the scene graph draws in software too. A
        // backend the user chose is kept.
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && (noGpu || openGLIsSoftware())) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        }
        // Closing the last window leaves the program running.
        QApplication::setQuitOnLastWindowClosed(false);
        // Stable text whatever the desktop's fonts.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        // Every icon-only control and unlabelled field gets the name a
        // screen reader speaks.
        kvm::installAccessibleNames(app_.get());
        // A screen reader that asks a scroll area for a part it no longer
        // shows gets none, not a crash.
        kvm::installScrollAreaAccessibility();

        // The first process from here on, or none: a copy that could not
        // hand over and cannot listen either would run a second core over
        // the same databases (and take the running copy's mark for a crash).
        instance_ = std::make_unique<biz::SingleInstance>(bundleId_);
        if (!instance_->listen()) {
            std::fprintf(stderr,
                         "quenrak: Quenrak is already running and did not take this start over; "
                         "%s cannot be used\n",
                         qPrintable(instance_->socketPath()));
            instance_.reset();
            exitCode_ = 3;
            return false;
        }
        // The socket can go while its copy runs (a cleaner of the runtime
        // folder): the data folder's lock, held by a live process until it
        // ends, still keeps a second copy off its databases.
        const QString data = biz::dataFolder(bundleId_);
        QDir().mkpath(data);
        dataLock_ = std::make_unique<QLockFile>(biz::dataLockFile(data));
        // Stale only when its process is gone, however long a run lasts.
        dataLock_->setStaleLockTime(0);
        if (!biz::lockDataFolder(*dataLock_)) {
            qint64 pid = 0;
            QString host;
            QString application;
            dataLock_->getLockInfo(&pid, &host, &application);
            std::fprintf(stderr,
                         "quenrak: Quenrak is already running (process %lld) and cannot be reached through %s; "
                         "this start ends and leaves its data alone\n",
                         static_cast<long long>(pid), qPrintable(instance_->socketPath()));
            dataLock_.reset();
            instance_.reset();
            exitCode_ = 3;
            return false;
        }
        // The desktop's log-out and `kill` end the program as Quit does.
        quitSignals_ = std::make_unique<biz::QuitSignals>();
        QObject::connect(quitSignals_.get(), &biz::QuitSignals::quitRequested, app_.get(), [this](int number) {
            std::fprintf(stderr, "quenrak: signal %d, quitting\n", number);
            runCode_ = 0;
            // As Quit does: the compose windows' drafts are saved first.
            if (shell_) {
                shell_->quit();
            } else {
                QCoreApplication::exit(0);
            }
        });

        // A run that did not end cleanly is a crash report now.
        shellOptions_.store = biz::UISettingCenter::openStore(bundleId_);
        // The language chosen in the preferences, before any text is read.
        if (shellOptions_.store) biz::interface_language::apply(*shellOptions_.store);
        crashes_ = std::make_unique<biz::CrashReporter>(biz::CrashReporter::defaultFolder(kBundleId), shellOptions_.store);
        crashes_->markLaunch();
        // A fatal signal from here on leaves a report with its frames.
        biz::installCrashHandler(biz::CrashReporter::defaultFolder(kBundleId), QUENRAK_SHORT_VERSION);
        return true;
    }

    bool shouldTriggerRecoveryMode() override { return crashes_->shouldTriggerRecoveryMode(secondsNow()); }

    bool askRecovery() override { return askRecoveryDialog(); }

    bool recover() override {
        crashes_->recordRecovery(secondsNow());
        // The settings file may live in the data folder, and this process
        // still holds the folder's lock until it ends: both stay.
        const QString data = biz::dataFolder(bundleId_);
        const bool started =
            biz::wipeAndRelaunch(data, biz::cacheFolder(bundleId_),
                                 {QStringLiteral("--settings"), shellOptions_.settingsFile}, QString(),
                                 biz::keptThroughWipe(data, shellOptions_.settingsFile));
        crashes_->markCleanQuit();
        exitCode_ = started ? 0 : 1;
        return started;
    }

    bool createUILayer() override {
        shell_ = std::make_unique<biz::AppShell>(shellOptions_);
        QObject::connect(shell_.get(), &biz::AppShell::finished, app_.get(), [this](int result) {
            runCode_ = result;
            // Not `quit`, which first asks every window to close: a compose
            // window's question would cancel the end.
            QTimer::singleShot(0, app_.get(), [result] { QCoreApplication::exit(result); });
        });
        return shell_->createUILayer();
    }
    void createBizLayer(std::function<void()> ready) override { shell_->createBizLayer(std::move(ready)); }
    void createContexts() override { shell_->createContexts(); }

    void initAppSettings() override {
        // Automatic spelling correction (the web engine corrects no word by
        // itself), full-screen menu items and the layout and web-inspector
        // defaults are switches of the desktop's toolkit that Qt reads no
        // counterpart of (the developer menu keeps its own). What is left
        // is taking the mail links and files that later processes hand
        // over (the socket listens since the application object was made),
        // through the delegate, which runs the update check before a
        // reopen, and the tool tips' delay.
        QObject::connect(instance_.get(), &biz::SingleInstance::received, shell_.get(),
                         [](const QStringList& documents) {
                             if (biz::AppDelegate* delegate = biz::AppDelegate::shared())
                                 delegate->handleHandOver(documents);
                         });
        biz::setInitialToolTipDelay();
    }

    void runPatch() override { shell_->runPatch(); }
    void startBizLayer() override { shell_->startBizLayer(); }
    void startUILayer() override { shell_->startUILayer(); }
    void setSDKContextReady() override { shell_->setSDKContextReady(); }
    bool isUpdating() const override { return shell_->isUpdating(); }
    void checkUpdate() override { shell_->checkUpdate(); }
    bool handleReopen() override { return shell_->handleReopen(); }
    void handleDocuments(const QStringList& documents) override { shell_->handleDocuments(documents); }
    biz::UILayer* uiLayer() const override { return shell_ ? shell_->uiLayer() : nullptr; }
    biz::BizLayer* bizLayer() const override { return shell_ ? shell_->bizLayer() : nullptr; }
    biz::SDKContext* sdkContext() const override { return shell_ ? shell_->sdkContext() : nullptr; }
    biz::AppContextData* appContextData() const override { return shell_ ? shell_->appContextData() : nullptr; }

    // The run until the main loop ends, then the window closed and the
    // core's resources given back.
    int run() {
        shell_->handleDocuments(options_.documents);
        QApplication::exec();
        shell_->shutdown();
        shell_.reset();
        instance_.reset();
        quitSignals_.reset();
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        crashes_->markCleanQuit();
        return runCode_;
    }

private:
    int& argc_;
    char** argv_;
    biz::CommandLine options_;
    const QString bundleId_;
    biz::AppShell::Options shellOptions_;
    int exitCode_ = 0;
    int runCode_ = 0;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<biz::CrashReporter> crashes_;
    std::unique_ptr<biz::SingleInstance> instance_;
    std::unique_ptr<QLockFile> dataLock_;
    std::unique_ptr<biz::QuitSignals> quitSignals_;
    std::unique_ptr<biz::AppShell> shell_;
};

}  // namespace

int main(int argc, char** argv) {
    kvm::holdLittleFreedHeap();
    // Asked before anything else, so that it answers with no settings, no
    // display and no data folder (a package's smoke test).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenrak %s (build %s)\n", QUENRAK_SHORT_VERSION, QUENRAK_BUILD_NUMBER);
        return 0;
    }
    biz::CommandLine options;
    QString error;
    if (!biz::CommandLine::parse(argumentsOf(argc, argv), options, error)) {
        std::fprintf(stderr, "quenrak: %s\n%s\n", qPrintable(error), qPrintable(biz::CommandLine::usage()));
        return 2;
    }
    // A relaunch starts once the process it replaces is gone.
    if (options.afterPid > 0) biz::waitForProcessEnd(options.afterPid);

    ProgramLaunch launch(argc, argv, std::move(options));
    int code = 0;
    {
        biz::AppDelegate delegate(launch);
        switch (delegate.applicationDidFinishLaunching()) {
            case biz::AppDelegate::Launch::HandedOver:
                return 0;
            case biz::AppDelegate::Launch::Recovering:
            case biz::AppDelegate::Launch::Failed:
                return launch.exitCode();
            case biz::AppDelegate::Launch::Started:
                break;
        }
        code = launch.run();
    }
    return code;
}
