/*
 * Runs the core's main-thread work through one host object: posted tasks are queued calls on it,
 * and timers are its children. Tasks may be posted from other threads, while timers are started
 * and stopped on the thread that made the dispatcher. A table maps handles to running timers, and
 * each timeout handler shares it, so closing the table silences them all.
 */
#include "bridge/foundation/qt_main_dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <chrono>

#include "ZorvelSDK-Depends/common/util/debug_check.h"

namespace bridge {

QtMainDispatcher::QtMainDispatcher() : thread_(QThread::currentThread()), host_(new QObject) {
    ZORVEL_DCHECK(QCoreApplication::instance() != nullptr, "the Qt main dispatcher needs the application object");
    ZORVEL_DCHECK(thread_ == QCoreApplication::instance()->thread(), "the Qt main dispatcher is made on the GUI thread");
}

QtMainDispatcher::~QtMainDispatcher() {
    table_->open = false;
    if (!host_) return;
    if (QThread::currentThread() == host_->thread()) {
        // Takes the timers, its children, and the calls still queued on it along.
        delete host_.data();
    } else {
        // Calls queued before this deletion can still run; only timers are silenced, by the closed
        // table.
        host_->deleteLater();
    }
}

void QtMainDispatcher::post(std::function<void()> task) {
    QObject* host = host_.data();
    if (!host || !task) return;
    QMetaObject::invokeMethod(host, std::move(task), Qt::QueuedConnection);
}

bool QtMainDispatcher::isCurrentThread() const { return QThread::currentThread() == thread_; }

void QtMainDispatcher::runPosted() {
    if (!host_ || !isCurrentThread()) return;
    // Limited to queued calls on the host, so deferred deletions and other objects' events stay
    // pending.
    QCoreApplication::sendPostedEvents(host_.data(), QEvent::MetaCall);
}

uint64_t QtMainDispatcher::startTimer(zorvel::platform::Clock::duration interval, bool repeat,
                                      std::function<void()> fire) {
    ZORVEL_DCHECK(isCurrentThread(), "timers are started on the main thread");
    // Handles start at 1, so 0 means no timer was started, and stopping 0 does nothing.
    if (!host_) return 0;
    const uint64_t handle = nextHandle_++;
    auto* timer = new QTimer(host_.data());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    // Rounded up, so that a timer never fires before its interval.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(interval).count();
    // 1.2 ms becomes 2; a negative interval becomes 0.
    timer->setInterval(static_cast<int>(std::max<long long>(0, ms)));
    QObject::connect(timer, &QTimer::timeout, timer, [table = table_, handle, repeat, fire = std::move(fire)] {
        if (!table->open) return;
        if (!repeat) {
            // Gone from the table before it fires, so that `fire` may start
            // timers and a later stop of this handle does nothing.
            auto found = table->timers.find(handle);
            if (found != table->timers.end()) {
                // Not deleted at once, because this handler and its `fire` belong to the timer.
                found->second->deleteLater();
                table->timers.erase(found);
            }
        }
        fire();
    });
    table_->timers[handle] = timer;
    timer->start();
    return handle;
}

void QtMainDispatcher::stopTimer(uint64_t handle) {
    ZORVEL_DCHECK(isCurrentThread(), "timers are stopped on the main thread");
    auto found = table_->timers.find(handle);
    if (found == table_->timers.end()) return;
    found->second->stop();
    // Later: the timer may be the one whose timeout is running now.
    found->second->deleteLater();
    table_->timers.erase(found);
}

}  // namespace bridge
