#include "Biz/Time/significant_time_change_notifier.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QDateTime>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>

#include "Infrastructure/Shell/notification_bus.h"

namespace biz {

namespace {

constexpr qint64 kDaySeconds = 86400;

qint64 systemNow() { return QDateTime::currentSecsSinceEpoch(); }

qint64 localStartOfDay(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t).date().startOfDay().toSecsSinceEpoch();
}

}  // namespace

SignificantTimeChangeNotifier::SignificantTimeChangeNotifier(Clock clock, StartOfDay startOfDay, bool armTimer,
                                                             QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      startOfDay_(startOfDay ? std::move(startOfDay) : StartOfDay(localStartOfDay)) {
    if (armTimer) {
        fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ >= 0) {
            notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, &SignificantTimeChangeNotifier::onTimerReadable);
        }
    }
    lastInvokeDate_ = startOfDay_(clock_());
    updateNewDayTimer();
}

SignificantTimeChangeNotifier::~SignificantTimeChangeNotifier() {
    if (fd_ >= 0) ::close(fd_);
}

void SignificantTimeChangeNotifier::updateNewDayTimer() {
    // The coming local midnight is the start of the day 36 hours after this
    // one's start, which lies in tomorrow whether today has 23, 24 or 25
    // hours: a fixed 86400 s from today's start misses the midnight after a
    // 25-hour day (and comes an hour late after a 23-hour one).
    nextFire_ = startOfDay_(startOfDay_(clock_()) + kDaySeconds + kDaySeconds / 2) + 1;
    if (fd_ < 0) return;
    // Once, not every 86400 s: each firing arms the next midnight itself.
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(nextFire_);
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr);
}

void SignificantTimeChangeNotifier::onTimerReadable() {
    uint64_t expirations = 0;
    const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    if (got < 0 && errno == ECANCELED) {
        // The clock was set: a cancelled timer must be armed again.
        systemClockChanged();
        return;
    }
    if (got == static_cast<ssize_t>(sizeof expirations)) {
        beginOfDayFired();
        updateNewDayTimer();
    }
}

void SignificantTimeChangeNotifier::beginOfDayFired() {
    lastInvokeDate_ = startOfDay_(clock_());
    emit significantTimeChangeOccurs();
    NotificationBus::shared().post(QString::fromLatin1(kNotification));
}

void SignificantTimeChangeNotifier::systemClockChanged() {
    NotificationBus::shared().post(QString::fromLatin1(kSystemClockDidChange));
    updateNewDayTimer();
    isNewDayCheck();
}

void SignificantTimeChangeNotifier::appReopened() { isNewDayCheck(); }

void SignificantTimeChangeNotifier::isNewDayCheck() {
    if (startOfDay_(clock_()) != lastInvokeDate_) beginOfDayFired();
}

}  // namespace biz
