#include "Biz/Preferences/desktop_integration.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <utility>
#include <memory>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <cstring>
#include <optional>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace biz {

namespace {

// Characters that make the Desktop Entry rules quote an argument.
constexpr char kDesktopReserved[] = " \t\n\"'\\><~|&;$*?#()`";

QString desktopQuoted(const QString& argument) {
    bool reserved = argument.isEmpty();
    for (QChar c : argument) {
        if (c.unicode() < 128 && std::strchr(kDesktopReserved, c.toLatin1())) reserved = true;
    }
    QString out;
    if (!reserved) {
        out = argument;
    } else {
        out = QStringLiteral("\"");
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
            out += c;
        }
        out += u'"';
    }
    // A literal percent sign is doubled (single ones start field codes).
    out.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return out;
}

// The escapes of a string value: backslash, newline, tab, carriage return.
QString desktopStringValue(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else {
            out += c;
        }
    }
    return out;
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

// Runs xdg-mime with the folders' environment; its standard output, or
// nothing when it could not run or failed. `status`, when given, hears its
// exit code (-1 when it did not start, crashed or hung).
std::optional<QString> runXdgMime(const DesktopIntegration::Folders& folders, const QStringList& arguments,
                                  int* status = nullptr) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.configHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folders.dataHome);
    if (!folders.dataDirs.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), folders.dataDirs.join(u':'));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdg-mime"), arguments);
    const bool ran = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
    if (status) *status = ran ? process.exitCode() : -1;
    if (!ran || process.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

DesktopIntegration::Folders DesktopIntegration::currentFolders() {
    const QString home = QDir::homePath();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (config.isEmpty()) config = home + QStringLiteral("/.config");
    if (data.isEmpty()) data = home + QStringLiteral("/.local/share");
    QStringList dirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    if (dirs.isEmpty()) dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return {config, data, dirs};
}

DesktopIntegration::DesktopIntegration(Folders folders, QStringList command)
    : folders_(std::move(folders)), command_(std::move(command)) {}

QString DesktopIntegration::execLine(const QStringList& command) {
    QStringList quoted;
    for (const QString& argument : command) quoted << desktopQuoted(argument);
    return desktopStringValue(quoted.join(u' '));
}

QString DesktopIntegration::autostartPath() const {
    return folders_.configHome + QStringLiteral("/autostart/") + QLatin1String(kEntryName);
}

QString DesktopIntegration::applicationPath() const {
    return folders_.dataHome + QStringLiteral("/applications/") + QLatin1String(kEntryName);
}

QString DesktopIntegration::installedEntryPath() const {
    for (const QString& dir : folders_.dataDirs) {
        const QString path = dir + QStringLiteral("/applications/") + QLatin1String(kEntryName);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QString DesktopIntegration::mimeAppsPath() const { return folders_.configHome + QStringLiteral("/mimeapps.list"); }

QString DesktopIntegration::entryText(bool autostart) const {
    // The mail handler is given the link; the autostart entry nothing.
    QString line = execLine(command_);
    if (!autostart) line += QStringLiteral(" %u");
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quenrak\nExec=") + line + u'\n';
    if (autostart) {
        text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    } else {
        // Mail links, and mail files for the desktop's "Open with".
        text += QStringLiteral("MimeType=") + QLatin1String(kMailtoType) +
                QStringLiteral(";message/rfc822;\nNoDisplay=true\n");
    }
    return text;
}

bool DesktopIntegration::launchAtLogin() const { return QFileInfo::exists(autostartPath()); }

void DesktopIntegration::queryLaunchAtLogin(QObject* context, std::function<void(bool)> done) const {
    if (!done) return;
    // The pool's job holds nothing of this object: only the path and a
    // guard of the context.
    QThreadPool::globalInstance()->start([path = autostartPath(), guard = QPointer<QObject>(context),
                                          done = std::move(done)]() mutable {
        const bool on = QFileInfo::exists(path);
        // Posted to the application, which outlives the context; the guard
        // is looked at on the GUI thread only.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, [guard, done = std::move(done), on] {
                if (guard) done(on);
            }, Qt::QueuedConnection);
        }
    });
}

bool DesktopIntegration::setLaunchAtLogin(bool on) {
    if (!on) return !QFileInfo::exists(autostartPath()) || QFile::remove(autostartPath());
    return writeWhole(autostartPath(), entryText(true).toUtf8());
}

bool DesktopIntegration::namedInMimeApps() const {
    // An installed entry that lists the mailto type is the desktop's last
    // resort for it whether or not the user chose it: only the user's own
    // list makes it the default.
    QFile list(mimeAppsPath());
    if (!list.open(QIODevice::ReadOnly)) return false;
    const QString prefix = QLatin1String(kMailtoType) + u'=';
    bool named = false;
    for (const QString& line : QString::fromUtf8(list.readAll()).split(u'\n')) {
        if (line.startsWith(prefix) &&
            line.mid(prefix.size()).split(u';', Qt::SkipEmptyParts).contains(QLatin1String(kEntryName)))
            named = true;
    }
    return named;
}

bool DesktopIntegration::isDefaultMailClient() const {
    if (!namedInMimeApps()) return false;
    const auto handler =
        runXdgMime(folders_, {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kMailtoType)});
    return handler && *handler == QLatin1String(kEntryName);
}

void DesktopIntegration::queryDefaultMailClient(QObject* context, std::function<void(bool)> done) const {
    if (!done) return;
    if (!namedInMimeApps()) {
        QMetaObject::invokeMethod(context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    // The process belongs to the context: with it gone, nothing answers.
    auto* process = new QProcess(context);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders_.configHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folders_.dataHome);
    if (!folders_.dataDirs.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), folders_.dataDirs.join(u':'));
    process->setProcessEnvironment(environment);
    // One answer whichever of the end, a failure to start or the time
    // limit comes first.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto finish = [process, answer](bool isDefault) {
        if (!*answer) return;
        const auto once = std::exchange(*answer, {});
        if (process->state() != QProcess::NotRunning) process->kill();
        process->deleteLater();
        once(isDefault);
    };
    // A process ended by its owner's end answers nobody.
    QObject::connect(context, &QObject::destroyed, process, [answer] { *answer = {}; });
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        const QString handler = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        finish(status == QProcess::NormalExit && code == 0 && handler == QLatin1String(kEntryName));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(false);
    });
    QTimer::singleShot(10000, process, [finish] { finish(false); });
    process->start(QStringLiteral("xdg-mime"),
                   {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kMailtoType)});
}

bool DesktopIntegration::setDefaultMailClient(bool on) {
    // Every failure, in either direction, is logged with its status:
    // xdg-mime's exit code, or the file's error (-1 for a file that could
    // not be written whole).
    const auto failed = [](int status) {
        zorvel::Logger::error(QStringLiteral("setDefaultMailClient failed: %1").arg(status).toStdString());
        return false;
    };
    const auto removeEntry = [this] {
        QFile entry(applicationPath());
        return !entry.exists() || entry.remove() ? 0 : std::max(1, static_cast<int>(entry.error()));
    };
    if (on) {
        if (!installedEntryPath().isEmpty()) {
            if (const int status = removeEntry()) return failed(status);
        } else if (!writeWhole(applicationPath(), entryText(false).toUtf8())) {
            return failed(-1);
        }
        QDir().mkpath(folders_.configHome);
        int status = 0;
        const bool registered =
            runXdgMime(folders_, {QStringLiteral("default"), QLatin1String(kEntryName), QLatin1String(kMailtoType)},
                       &status)
                .has_value();
        return registered || failed(status);
    }
    // Our entry goes too, or the desktop would still find it as a handler.
    if (const int status = removeEntry()) return failed(status);
    QFile file(mimeAppsPath());
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return failed(std::max(1, static_cast<int>(file.error())));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    file.close();
    QStringList kept;
    const QString prefix = QLatin1String(kMailtoType) + u'=';
    for (const QString& line : lines) {
        if (!line.startsWith(prefix)) {
            kept << line;
            continue;
        }
        QStringList handlers = line.mid(prefix.size()).split(u';', Qt::SkipEmptyParts);
        handlers.removeAll(QLatin1String(kEntryName));
        if (!handlers.isEmpty()) kept << prefix + handlers.join(u';') + u';';
    }
    return writeWhole(mimeAppsPath(), kept.join(u'\n').toUtf8()) || failed(-1);
}

}  // namespace biz
