// The one Qt application object of the shell's test programs, and a run of
// its event loop until a condition holds. It is the interface tests'
// QApplication: a program that runs both kinds of tests in one process must
// not make a plain application first and a second one for the widgets.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "tests/UI/ui_test_app.h"

namespace quenrak::test {

inline QCoreApplication& bizApp() { return uiApp(); }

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
