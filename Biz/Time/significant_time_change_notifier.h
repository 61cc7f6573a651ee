// Tells the screens that show relative dates when the day changes:
// "kSignificantTimeChangeOccurs" on the notification bus one second after
// each local midnight, when the system clock is set across a day boundary,
// and on a reopen on a new day. The midnight timer is a timerfd on the
// real-time clock that also wakes when the clock is set
// (TFD_TIMER_CANCEL_ON_SET), so it is re-armed at once; the clock and the
// start of a day are injectable for tests.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace biz {

class SignificantTimeChangeNotifier : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;               // seconds since 1970
    using StartOfDay = std::function<qint64(qint64 t)>;  // the local midnight of t's day
    static constexpr char kNotification[] = "kSignificantTimeChangeOccurs";
    // Posted on the bus first whenever the system clock is set, for the
    // screens that show the time of day (the calendar's time line).
    static constexpr char kSystemClockDidChange[] = "kSystemClockDidChange";

    // `armTimer` false: no timerfd (the owner calls `beginOfDayFired`).
    SignificantTimeChangeNotifier(Clock clock = {}, StartOfDay startOfDay = {}, bool armTimer = true,
                                  QObject* parent = nullptr);
    ~SignificantTimeChangeNotifier() override;

    // One second after the coming midnight: where the timer is armed.
    qint64 nextFireTime() const { return nextFire_; }
    qint64 lastInvokeDate() const { return lastInvokeDate_; }

    void beginOfDayFired();
    void systemClockChanged();
    void appReopened();

signals:
    void significantTimeChangeOccurs();

private:
    void updateNewDayTimer();
    void isNewDayCheck();
    void onTimerReadable();

    Clock clock_;
    StartOfDay startOfDay_;
    qint64 lastInvokeDate_ = 0;
    qint64 nextFire_ = 0;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace biz
