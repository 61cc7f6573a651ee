// The one Qt application object of the shell's test programs, and a run of
// its event loop until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace quenrak::test {

inline QCoreApplication& bizApp() {
    static QCoreApplication* const app = [] {
        static int argc = 1;
        static char name[] = "biz-tests";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until `done` holds or `timeoutMs` passes; whether it held.
inline bool runBizUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    bizApp();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace quenrak::test
