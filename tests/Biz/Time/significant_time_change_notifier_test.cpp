// The day notifier on a fake clock (days in UTC): armed for 00:00:01 and
// every 86400 s after; a clock set two days on posts at once, one set back
// within the day re-arms and posts nothing; a reopen posts only on a new
// day. With the real clock the timerfd is armed for the coming midnight.
#include <gtest/gtest.h>

#include <QDateTime>

#include "Biz/Time/significant_time_change_notifier.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "tests/Biz/biz_test_app.h"

namespace biz_time_notifier_test {

using biz::SignificantTimeChangeNotifier;

constexpr qint64 kDay = 86400;
constexpr qint64 kMonday = 1767225600;  // a midnight (UTC)

TEST(DayNotifier, PostsAfterMidnightOnClockChangesAndReopens) {
    quenrak::test::bizApp();
    qint64 now = kMonday + kDay - 60;  // 23:59:00
    SignificantTimeChangeNotifier notifier([&] { return now; }, [](qint64 t) { return t - t % kDay; }, false);
    int posts = 0;
    QObject::connect(&notifier, &SignificantTimeChangeNotifier::significantTimeChangeOccurs, [&] { ++posts; });
    EXPECT_EQ(notifier.nextFireTime(), kMonday + kDay + 1);

    now = kMonday + kDay + 1;  // the timer fires at 00:00:01
    notifier.beginOfDayFired();
    EXPECT_EQ(posts, 1);
    notifier.appReopened();  // same day
    EXPECT_EQ(posts, 1);

    // Each setting of the clock is told as such too, before any new day.
    QStringList bus;
    QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::posted, &notifier,
                     [&](const QString& name) { bus << name; });
    now += 2 * kDay + 43200;  // the clock set two days on, to midday
    notifier.systemClockChanged();
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(bus, (QStringList{"kSystemClockDidChange", "kSignificantTimeChangeOccurs"}));
    EXPECT_EQ(notifier.nextFireTime(), kMonday + 4 * kDay + 1);

    now -= 3600;  // set back within the day
    notifier.systemClockChanged();
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(bus.last(), "kSystemClockDidChange");
    EXPECT_EQ(notifier.nextFireTime(), kMonday + 4 * kDay + 1);

    now += kDay;  // reopened on a later day
    notifier.appReopened();
    EXPECT_EQ(posts, 3);
}

TEST(DayNotifier, TheRealTimerIsArmedForTheComingMidnight) {
    quenrak::test::bizApp();
    SignificantTimeChangeNotifier notifier;
    const qint64 midnight = QDate::currentDate().addDays(1).startOfDay().toSecsSinceEpoch();
    EXPECT_EQ(notifier.nextFireTime(), midnight + 1);
}

}  // namespace biz_time_notifier_test
