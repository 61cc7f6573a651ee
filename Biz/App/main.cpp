// The program quenrak: the mail client's window over the SDK.
#include <QApplication>
#include <QFont>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "Biz/App/app_shell.h"
#include "Biz/Launch/command_line.h"
#include "platform/linux/main_loop.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenrak"));
    biz::CommandLine options;
    QString error;
    if (!biz::CommandLine::parse(QApplication::arguments(), options, error) || options.settingsFile.isEmpty()) {
        std::fprintf(stderr, "quenrak: %s\n%s\n", qPrintable(error.isEmpty() ? QStringLiteral("--settings is needed") : error),
                     qPrintable(biz::CommandLine::usage()));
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
    // Stable text whatever the desktop's fonts.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);

    int code = 0;
    {
        biz::AppShell appShell(shell);
        QObject::connect(&appShell, &biz::AppShell::finished, &app, [&](int result) {
            code = result;
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
        if (!appShell.start()) return 1;
        QApplication::exec();
        appShell.shutdown();
    }
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    return code;
}
