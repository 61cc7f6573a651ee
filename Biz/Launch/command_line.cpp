/*
 * Turns the argument list into a CommandLine and reads the password file it may name. parse()
 * walks the arguments once, taking option values as it goes and normalising documents, and checks
 * how the sign-in options fit together after the loop. Both public functions that can fail return
 * false with a one-line reason in `error`.
 */
#include "Biz/Launch/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace biz {

namespace {

// What a document argument names for the first process, which runs in a
// folder of its own: a mail link as given, a file (a path or the desktop's
// file: URL) as its absolute path.
QString document(const QString& argument) {
    if (argument.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) return argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile()) return url.toLocalFile();
        return argument;
    }
    // Resolved against this process's current folder, whether or not the file exists: "a.eml"
    // given in /tmp/in becomes "/tmp/in/a.eml".
    return QFileInfo(argument).absoluteFilePath();
}

}  // namespace

QString CommandLine::usage() {
    // Leaves out --after-pid and --session-ended, which parse() accepts for a relaunch.
    return QStringLiteral(
        "usage: quenrak [--settings FILE] [--sign-in ADDRESS (--password-stdin | --password-file FILE)] "
        "[mailto:LINK | FILE.eml]...");
}

bool CommandLine::parse(const QStringList& arguments, CommandLine& out, QString& error) {
    out = CommandLine();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& flag = arguments[i];
        const auto value = [&](QString& into) {
            // An empty value counts as missing, so the isEmpty() tests after the loop can read an
            // empty field as "option not given". On success `i` moves on, and the loop does not
            // see the value as an argument of its own.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                error = flag + QStringLiteral(" needs a value");
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (flag == QLatin1String("--settings")) {
            if (!value(out.settingsFile)) return false;
        } else if (flag == QLatin1String("--sign-in")) {
            if (!value(out.signInAddress)) return false;
        } else if (flag == QLatin1String("--password-stdin")) {
            out.passwordStdin = true;
        } else if (flag == QLatin1String("--password-file")) {
            if (!value(out.passwordFile)) return false;
        } else if (flag == QLatin1String("--after-pid")) {
            QString pid;
            if (!value(pid)) return false;
            bool ok = false;
            out.afterPid = pid.toLongLong(&ok);
            // "12x" fails the conversion; "0" and "-5" convert but are refused, as 0 stands for no
            // process.
            if (!ok || out.afterPid <= 0) {
                error = QStringLiteral("--after-pid needs a process id");
                return false;
            }
        } else if (flag == QLatin1String("--session-ended")) {
            out.sessionEnded = true;
        } else if (flag.startsWith(QLatin1String("--"))) {
            // A mistyped option is refused here instead of being opened as a document. A file
            // whose name starts with two dashes can be given as "./--name.eml".
            error = QStringLiteral("unknown option ") + flag;
            return false;
        } else {
            out.documents.push_back(document(flag));
        }
    }
    // Checked after the loop so that the order of the options does not matter: --password-stdin
    // may come before --sign-in.
    if (out.passwordStdin && !out.passwordFile.isEmpty()) {
        error = QStringLiteral("give the password on standard input or in a file, not both");
        return false;
    }
    if (!out.signInAddress.isEmpty() && !out.passwordStdin && out.passwordFile.isEmpty()) {
        error = QStringLiteral("--sign-in needs --password-stdin or --password-file");
        return false;
    }
    if (out.signInAddress.isEmpty() && (out.passwordStdin || !out.passwordFile.isEmpty())) {
        error = QStringLiteral("a password needs --sign-in");
        return false;
    }
    return true;
}

bool readPasswordFile(const QString& path, QString& password, QString& error) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("the password file is not a readable file");
        return false;
    }
    // The mask covers the group's and others' bits: 0600 & 077 is 0 and passes, as does 0400,
    // while 0640 & 077 leaves 040 and is refused.
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        error = QStringLiteral("the password file must be the user's own, mode 0600");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the password file could not be read");
        return false;
    }
    // readLine() keeps the line end, so it is stripped next; other spaces belong to the password:
    // "abc \r\n" gives "abc ". An empty first line is refused even when text follows it.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    password = QString::fromUtf8(line);
    if (password.isEmpty()) {
        error = QStringLiteral("the password file is empty");
        return false;
    }
    return true;
}

}  // namespace biz
