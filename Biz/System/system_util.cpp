#include "Biz/System/system_util.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

namespace {

// How long after its making a lock file that holds no owner is taken for one
// its copy never wrote: a live copy writes its owner in the same call.
constexpr qint64 kUnwrittenLockMs = 2000;

// The state letter of a process or thread from its stat file ("pid (name)
// state ..."; the name may hold spaces and ')'), '-' when it is gone, 0 when
// it cannot be told.
char stateIn(const std::string& statFile) {
    const int fd = ::open(statFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ESRCH ? '-' : 0;
    char text[512];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    const int readError = errno;
    ::close(fd);
    // Collected between the open and the read.
    if (size < 0) return readError == ESRCH ? '-' : 0;
    const std::string_view line(text, static_cast<size_t>(size));
    const size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string_view::npos || nameEnd + 2 >= line.size()) return 0;
    return line[nameEnd + 2];
}

bool isDead(char state) { return state == '-' || state == 'Z' || state == 'X'; }

// Whether the process's main thread has ended, or the process is gone;
// nullopt without a /proc to read.
std::optional<bool> mainThreadEnded(qint64 pid) {
    const char state = stateIn("/proc/" + std::to_string(pid) + "/stat");
    if (state == '-' && ::access("/proc/self/stat", F_OK) != 0) return std::nullopt;
    if (state == 0) return false;
    return isDead(state);
}

}  // namespace

bool processEnding(qint64 pid) {
    if (pid <= 0) return true;
    if (const std::optional<bool> ended = mainThreadEnded(pid)) return *ended;
    // No /proc to read: the pid answering is all there is to go by.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool processEnded(qint64 pid) {
    if (!processEnding(pid)) return false;
    // The main thread of a killed or crashed process often ends first and
    // shows as a zombie while the others still end; the last of them
    // closes the process's files (its sockets, its locks) only after it
    // has given back all its memory, which for a big process takes a while.
    std::error_code error;
    const std::filesystem::path tasks("/proc/" + std::to_string(pid) + "/task");
    for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
        if (!isDead(stateIn((it->path() / "stat").string()))) return false;
    }
    return true;
}

bool waitForProcessEnd(qint64 pid, int minimumMs, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!processEnded(pid) || clock.elapsed() < minimumMs) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

bool lockDataFolder(QLockFile& lock, int endingWaitMs) {
    QElapsedTimer clock;
    clock.start();
    // QLockFile itself takes over the lock of a process that is gone or a
    // zombie; one on its way out still holds it with its open file until its
    // last thread has ended.
    for (;;) {
        if (lock.tryLock(0)) return true;
        if (lock.error() != QLockFile::LockFailedError) return false;
        qint64 pid = 0;
        QString host;
        QString application;
        if (!lock.getLockInfo(&pid, &host, &application)) {
            // A copy killed between making the file and writing its owner
            // leaves it empty, and with no stale time QLockFile would refuse
            // it for good. A live copy writes its owner at once, so a file
            // still unreadable a moment after it was made is left by one
            // that is gone. (Removed meanwhile by the copy that held it, the
            // next try takes it.)
            const QFileInfo file(lock.fileName());
            if (file.exists() && file.lastModified().msecsTo(QDateTime::currentDateTime()) > kUnwrittenLockMs) {
                lock.removeStaleLockFile();
            }
            return lock.tryLock(0);
        }
        if (host != QSysInfo::machineHostName() || !processEnding(pid) || clock.elapsed() >= endingWaitMs) {
            return false;
        }
        QThread::msleep(20);
    }
}

}  // namespace biz
