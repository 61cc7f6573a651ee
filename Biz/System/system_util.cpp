#include "Biz/System/system_util.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cerrno>

namespace biz {

bool relaunch(const QStringList& arguments, const QString& program) {
    const QString file = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    QStringList vector{QStringLiteral("--after-pid"), QString::number(::getpid())};
    vector += arguments;
    return QProcess::startDetached(file, vector);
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
