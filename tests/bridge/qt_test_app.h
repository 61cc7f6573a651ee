// The application object of the bridge's test programs and a way to run
// its event loop until something holds.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <ostream>
#include <QString>

namespace quenrak::test {

// The one QCoreApplication of the program, made on first use on the
// calling (main) thread and kept for the program's life.
inline QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "quenrak-bridge-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop of the application already made (whichever kind it
// is) until `done()` holds or `timeout` has passed; returns whether `done()`
// held. Waits for events rather than spinning.
inline bool runEventsUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(timeout);
    // Wakes the wait at least every 2 ms, so `done()` is looked at again
    // even when what it waits for sends no event.
    QTimer tick;
    tick.setInterval(2);
    tick.start();
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs whatever is queued now, and what that queues in turn, a few rounds
// deep, without waiting.
inline void drainEvents() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The same on the bridge tests' application, made on first use.
inline bool runQtUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    qtApp();
    return runEventsUntil(done, timeout);
}

inline void drainQt() {
    qtApp();
    drainEvents();
}

}  // namespace quenrak::test

// GoogleTest prints texts of the Qt side as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
