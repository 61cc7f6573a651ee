#include "Biz/System/system_util.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace biz {

bool relaunch(const QStringList& arguments, const QString& program) {
    const QString file = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    QStringList vector{QStringLiteral("--after-pid"), QString::number(::getpid())};
    vector += arguments;
    return QProcess::startDetached(file, vector);
}

QString dataLockFile(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("quenrak.lock")); }

QStringList keptThroughWipe(const QString& dataFolder, const QString& settingsFile) {
    QStringList keep{dataLockFile(dataFolder), QDir(dataFolder).filePath(QStringLiteral("settings.json"))};
    if (!settingsFile.isEmpty()) keep.append(settingsFile);
    return keep;
}

namespace {

// Empties `folder` but the kept paths (absolute, cleaned). A folder is
// entered rather than removed when a kept path lies inside it.
void removeAllBut(const QString& folder, const QStringList& keep) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (keep.contains(path)) continue;
        if (entry.isDir() && !entry.isSymLink()) {
            const QString inside = path + u'/';
            const bool leadsToKept =
                std::any_of(keep.begin(), keep.end(), [&](const QString& kept) { return kept.startsWith(inside); });
            if (leadsToKept) {
                removeAllBut(path, keep);
            } else {
                QDir(path).removeRecursively();
            }
        } else {
            QFile::remove(path);
        }
    }
}

}  // namespace

void remakeFolder(const QString& folder, const QStringList& keep) {
    if (folder.isEmpty()) return;
    QStringList cleaned;
    for (const QString& path : keep) {
        if (!path.isEmpty()) cleaned.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    }
    removeAllBut(QFileInfo(folder).absoluteFilePath(), cleaned);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool wipeAndRelaunch(const QString& dataFolder, const QString& cacheFolder, const QStringList& arguments,
                     const QString& program, const QStringList& keep) {
    remakeFolder(cacheFolder, keep);
    remakeFolder(dataFolder, keep);
    return relaunch(arguments, program);
}

bool waitForProcessEnd(qint64 pid, int minimumMs, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    const auto alive = [pid] { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; };
    while (alive() || clock.elapsed() < minimumMs) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace biz
