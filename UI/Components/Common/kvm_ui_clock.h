// The clock the interface's timed effects run on: fades, self-hiding
// toasts, tooltip checks and spinners schedule their steps here rather than
// on QTimer directly, so that tests move time by hand. The default runs on
// the steady clock and QTimer. GUI thread.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

namespace kvm {

class UiClock {
public:
    virtual ~UiClock() = default;
    virtual qint64 nowMs() = 0;
    // Runs `fire` once, `delayMs` from now, unless `guard` is gone by then.
    virtual void schedule(qint64 delayMs, QObject* guard, std::function<void()> fire) = 0;
};

UiClock& uiClock();
// Installs a clock (null: the real one again).
void setUiClock(std::shared_ptr<UiClock> clock);

// A clock that moves only when told; what falls due runs in due order
// (equal times in the order scheduled).
class ManualUiClock final : public UiClock {
public:
    qint64 nowMs() override { return now_; }
    void schedule(qint64 delayMs, QObject* guard, std::function<void()> fire) override;
    void advance(qint64 byMs);
    size_t pending() const { return queue_.size(); }

private:
    struct Entry {
        QPointer<QObject> guard;
        bool guarded;
        std::function<void()> fire;
    };
    qint64 now_ = 0;
    uint64_t seq_ = 0;
    std::multimap<std::pair<qint64, uint64_t>, Entry> queue_;
};

// Ease-out and ease-in as the system's animations draw them.
QEasingCurve easeOutCurve();
QEasingCurve easeInCurve();

// Moves a value from `from` to `to` over `durationMs` along the curve, in
// steps of about a frame, calling `apply` with each value and `done` once
// the last value is applied. A later fade of the same guard (or the
// guard's end) stops an earlier one, whose `done` is then never called.
void fadeValue(QObject* guard, double from, double to, qint64 durationMs, const QEasingCurve& curve,
               std::function<void(double)> apply, std::function<void()> done = {});
// Stops any fade of the guard.
void stopFade(QObject* guard);

}  // namespace kvm
