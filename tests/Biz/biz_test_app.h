// The one Qt application object of the shell's test programs, and a run of
// its event loop until a condition holds. In a program that also tests
// widgets it is the interface tests' QApplication: one process must not make
// a plain application first and a second one for the widgets. The programs
// without the widgets (the desktop's) keep a plain one.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#if __has_include(<QApplication>)
#include "tests/UI/ui_test_app.h"
#define QUENRAK_BIZ_TEST_WIDGETS 1
#endif

namespace quenrak::test {

#ifdef QUENRAK_BIZ_TEST_WIDGETS
inline QCoreApplication& bizApp() { return uiApp(); }
#else
inline QCoreApplication& bizApp() {
    static QCoreApplication* const app = [] {
        static int argc = 1;
        static char name[] = "biz-tests";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}
#endif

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
