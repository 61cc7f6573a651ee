#pragma once
// What the memory benchmarks of the whole program share: the proportional
// set size of this process and the processes it started, and the real
// program over the local test service (started as its own process, not
// counted), signed in to its demo account through the launch's steps of
// the program's main. The including target defines QUENRAK_TEST_SERVICE
// (the service program) and QUENRAK_SOURCE_DIR.
#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Biz/App/app_shell.h"
#include "bench/support/tree_pss.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/Login/login_callback_scheme.h"

namespace quenrak::bench {

// ---- the process the program runs in

// What the program's main sets before its QApplication exists: its folders
// (data, cache, settings, logs) in `home`, a folder of this run; offscreen;
// and its URL schemes, which the web engine takes only before it starts.
inline void prepareProgramProcess(const QTemporaryDir& home) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        qputenv(name, path.toLocal8Bit());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    zorvel::registerQuenrakUrlScheme();
    zorvel::registerInlineImageUrlSchemes();
    zorvel::registerLoginCallbackScheme();
}

// And once it exists: the program's name (its folders are named after it),
// no quitting with the last window, and one font on every machine.
inline void setUpProgramApplication() {
    QApplication::setApplicationName(QStringLiteral("quenrak"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
}

inline void pump(int milliseconds) {
    QDeadlineTimer until(milliseconds);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline bool runUntil(const std::function<bool()>& ready, int milliseconds) {
    QDeadlineTimer until(milliseconds);
    while (!ready()) {
        if (until.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// ---- the program over the service

struct ProgramOverService {
    QTemporaryDir folder;
    QProcess service;
    // More arguments of the service (seed data of a benchmark's own).
    QStringList serviceArguments;
    std::unique_ptr<biz::AppShell> shell;
    QString failure;

    TreePss sample() {
        std::vector<TreePss> samples;
        for (int i = 0; i < 5; ++i) {
            samples.push_back(treePss(static_cast<pid_t>(service.processId())));
            pump(200);
        }
        std::sort(samples.begin(), samples.end(), [](const TreePss& a, const TreePss& b) { return a.kib < b.kib; });
        return samples[2];
    }

    bool startService(QString& email, QString& password) {
        const QString settings = folder.filePath(QStringLiteral("settings.json"));
        QFile::remove(settings);
        if (!QFile::copy(QStringLiteral(QUENRAK_SOURCE_DIR "/config/quenrak-settings.json"), settings)) {
            failure = QStringLiteral("the shipped settings were not found");
            return false;
        }
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(QStringLiteral(QUENRAK_TEST_SERVICE),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--write-settings"),
                                  settings} +
                          serviceArguments);
        QByteArray output;
        const QRegularExpression account(QStringLiteral("^account: (\\S+) password: (.*)$"),
                                         QRegularExpression::MultilineOption);
        QDeadlineTimer until(30000);
        // The service makes its password key first: on a loaded machine
        // that takes a few seconds.
        while (!output.contains("client settings:") && !until.hasExpired() && service.state() != QProcess::NotRunning) {
            service.waitForReadyRead(500);
            output += service.readAll();
        }
        const QRegularExpressionMatch match = account.match(QString::fromUtf8(output));
        if (!match.hasMatch()) {
            failure = QStringLiteral("the local test service did not start: ") + QString::fromUtf8(output);
            return false;
        }
        email = match.captured(1);
        password = match.captured(2).trimmed();
        // Its request log goes nowhere from here on.
        service.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&service, &QProcess::readyRead, &service, [this] { service.readAll(); });
        return true;
    }

    // The launch's steps in the order of the program's main.
    bool signIn() {
        QString email;
        QString password;
        if (!startService(email, password)) return false;
        biz::AppShell::Options options;
        options.settingsFile = folder.filePath(QStringLiteral("settings.json"));
        options.address = email;
        options.password = password;
        options.store = biz::UISettingCenter::openStore(QStringLiteral("quenrak"));
        shell = std::make_unique<biz::AppShell>(options);
        QObject::connect(shell.get(), &biz::AppShell::finished, shell.get(), [this](int code) {
            if (code != 0) failure = QStringLiteral("the program finished with %1").arg(code);
        });
        if (!shell->createUILayer()) {
            failure = QStringLiteral("the start-up settings were not read");
            return false;
        }
        biz::AppShell* made = shell.get();
        shell->createBizLayer([made] {
            QMetaObject::invokeMethod(
                made,
                [made] {
                    made->startUILayer();
                    made->setSDKContextReady();
                },
                Qt::QueuedConnection);
        });
        shell->createContexts();
        shell->runPatch();
        shell->startBizLayer();
        return true;
    }

    // The program goes before the service it talks to.
    void stop() {
        shell.reset();
        service.terminate();
        service.waitForFinished(5000);
    }
};

// The main of a benchmark over the program: the process set up as the
// program's is, the benchmarks run while `running` points at one `P` (a
// ProgramOverService), `report()` printing what they measured, and the
// program stopped before the application goes.
template <typename P>
inline int runOverProgram(int argc, char** argv, P*& running, const std::function<void()>& report) {
    QTemporaryDir home;
    prepareProgramProcess(home);
    QApplication app(argc, argv);
    setUpProgramApplication();
    benchmark::Initialize(&argc, argv);
    {
        P program;
        running = &program;
        benchmark::RunSpecifiedBenchmarks();
        report();
        program.stop();
        running = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace quenrak::bench
