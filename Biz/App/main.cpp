// The program quenrak: the mail client's window over the SDK.
#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "Biz/App/app_shell.h"
#include "Biz/CrashReporter/crash_reporter.h"
#include "Biz/Launch/command_line.h"
#include "Biz/Launch/single_instance.h"
#include "Biz/System/system_util.h"
#include "platform/linux/main_loop.h"

namespace {

constexpr char kBundleId[] = "quenrak";

// The recovery offer after repeated crashes: true when the user chose to
// empty the local data and sign in again.
bool askRecovery() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quenrak"),
                    QStringLiteral("Quenrak has quit unexpectedly several times."));
    box.setInformativeText(
        QStringLiteral("Sign in again to rebuild the local data from the service, or launch as usual."));
    QPushButton* relogin = box.addButton(QStringLiteral("Sign In Again"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Launch"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == relogin;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    biz::CommandLine options;
    QString error;
    if (!biz::CommandLine::parse(argumentsOf(argc, argv), options, error)) {
        std::fprintf(stderr, "quenrak: %s\n%s\n", qPrintable(error), qPrintable(biz::CommandLine::usage()));
        return 2;
    }
    // A relaunch starts once the process it replaces is gone.
    if (options.afterPid > 0) biz::waitForProcessEnd(options.afterPid);
    {
        // A running first process takes this one's documents; nothing else
        // starts here (no window, no core, no database).
        QCoreApplication probe(argc, argv);
        biz::SingleInstance first(QString::fromLatin1(kBundleId));
        if (first.handOver(options.documents)) return 0;
    }
    if (options.settingsFile.isEmpty()) {
        std::fprintf(stderr, "quenrak: --settings is needed\n%s\n", qPrintable(biz::CommandLine::usage()));
        return 2;
    }
    biz::AppShell::Options shell;
    shell.settingsFile = options.settingsFile;
    shell.address = options.signInAddress;
    shell.tourFolder = options.tourFolder;
    if (options.passwordStdin) {
        std::string line;
        if (!std::getline(std::cin, line) || line.empty()) {
            std::fprintf(stderr, "quenrak: no password on standard input\n");
            return 2;
        }
        shell.password = QString::fromStdString(line);
        std::fill(line.begin(), line.end(), '\0');
    } else if (!options.passwordFile.isEmpty()) {
        if (!biz::readPasswordFile(options.passwordFile, shell.password, error)) {
            std::fprintf(stderr, "quenrak: %s\n", qPrintable(error));
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kBundleId));
    QApplication::setQuitOnLastWindowClosed(false);
    // Stable text whatever the desktop's fonts.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);

    // A run that did not end cleanly is a crash report now; repeated ones
    // offer the recovery before anything else starts.
    const QString bundleId = QString::fromLatin1(kBundleId);
    shell.store = biz::UISettingCenter::openStore(bundleId);
    biz::CrashReporter crashes(biz::CrashReporter::defaultFolder(kBundleId), shell.store);
    crashes.markLaunch();
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    if (crashes.shouldTriggerRecoveryMode(now) && shell.tourFolder.isEmpty() && askRecovery()) {
        crashes.recordRecovery(now);
        const bool started = biz::wipeAndRelaunch(biz::dataFolder(bundleId), biz::cacheFolder(bundleId),
                                                  {QStringLiteral("--settings"), options.settingsFile});
        crashes.markCleanQuit();
        return started ? 0 : 1;
    }

    int code = 0;
    {
        biz::SingleInstance instance(QString::fromLatin1(kBundleId));
        if (!instance.listen()) std::fprintf(stderr, "quenrak: another process holds %s\n", qPrintable(instance.socketPath()));
        biz::AppShell appShell(shell);
        QObject::connect(&instance, &biz::SingleInstance::received, &appShell, &biz::AppShell::handleDocuments);
        QObject::connect(&appShell, &biz::AppShell::finished, &app, [&](int result) {
            code = result;
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
        if (!appShell.start()) return 1;
        appShell.handleDocuments(options.documents);
        QApplication::exec();
        appShell.shutdown();
    }
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    crashes.markCleanQuit();
    return code;
}
