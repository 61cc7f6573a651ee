// The program's options:
//   quenrak [--settings FILE] [--sign-in ADDRESS (--password-stdin | --password-file FILE)]
//           [--after-pid PID] [--session-ended] [mailto:... | FILE.eml]...
// A password is never an argument: it comes on standard input or from a
// file only its owner may read, so that it never shows in the process list.
// Without --settings the settings file is looked for (settings_file.h).
// Without --sign-in (and no account signed in before) the login window
// opens.
#pragma once

#include <QString>
#include <QStringList>

namespace biz {

struct CommandLine {
    QString settingsFile;
    QString signInAddress;
    bool passwordStdin = false;
    QString passwordFile;
    // A relaunch names the process it replaces; 0: none.
    qint64 afterPid = 0;
    // The relaunch after a sign-out the service forced: the login window
    // says the session ended.
    bool sessionEnded = false;
    // mailto: links and .eml paths to open, in order.
    QStringList documents;

    // The options of `arguments` (the program's name first), or false with
    // the reason in `error`.
    static bool parse(const QStringList& arguments, CommandLine& out, QString& error);
    static QString usage();
};

// The password in `path`: the file must be a regular file of the current
// user that no one else may read or write. The first line, without its end.
bool readPasswordFile(const QString& path, QString& password, QString& error);

}  // namespace biz
