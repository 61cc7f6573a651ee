// `bridge::deliver`: the one way an answer of the core reaches a receiver on
// the Qt side. Whatever thread the core answers on, the work is queued to
// the GUI thread (the application object's thread) and runs there only if
// the receiver still exists; a receiver deleted meanwhile gets nothing.
// Always queued, also when called on the GUI thread, so that an answer
// never runs inside the call that asked for it. The hop is made here, once,
// rather than by each screen: an answer left on the core's thread reaches
// widgets off the GUI thread wherever a caller forgets to move it.
//
// Receivers live on the GUI thread. The guard is a `QPointer` taken when
// the operation starts (on the receiver's thread) and tested on the GUI
// thread, where the receiver is deleted, so the test cannot race the
// deletion.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <memory>
#include <functional>
#include <utility>

namespace bridge {

// The receiver of an asynchronous operation: null when none was given, and
// null again once the receiver is gone.
using Receiver = QPointer<QObject>;

namespace detail {
// Queues `work` to the GUI thread, to run there while `guard` lives.
template <class Object, class Work>
void queueWhileAlive(const QPointer<Object>& guard, Work&& work) {
    if (guard.isNull()) return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [guard, work = std::forward<Work>(work)]() mutable {
            if (!guard.isNull()) work();
        },
        Qt::QueuedConnection);
}
}  // namespace detail

template <class Work>
void deliver(const Receiver& receiver, Work&& work) {
    detail::queueWhileAlive(receiver, std::forward<Work>(work));
}

// Runs `what(*target)` on the GUI thread while the target lives: how the
// core's delegates over a QObject of the Qt side tell it. The guard is the
// delegate's own, taken on the GUI thread when it was made; the core's
// threads only copy it.
template <class Target, class Tell>
void tell(const QPointer<Target>& target, Tell&& what) {
    detail::queueWhileAlive(target, [target, what = std::forward<Tell>(what)]() mutable { what(*target); });
}

// Runs `work` on the GUI thread: at once when called there, queued from
// another thread.
template <class Work>
void runOnGui(Work&& work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    if (QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::forward<Work>(work), Qt::QueuedConnection);
}

// Runs `what(*target)` on the GUI thread (`runOnGui`), the target held:
// how the core's delegates over a shared object of the Qt side tell it.
template <class Target, class Tell>
void tellNow(const std::shared_ptr<Target>& target, Tell&& what) {
    runOnGui([target, what = std::forward<Tell>(what)] { what(*target); });
}

}  // namespace bridge
