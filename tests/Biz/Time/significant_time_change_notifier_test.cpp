// The day notifier on a fake clock (days in UTC): armed for 00:00:01 and
// every 86400 s after; a clock set two days on posts at once, one set back
// within the day re-arms and posts nothing; a reopen posts only on a new
// day. With the real clock the timerfd is armed for the coming midnight,
// and in a zone with clock changes each firing arms the next local
// midnight, also after the 25-hour and the 23-hour day.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QDateTime>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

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

// The local zone set to `zone` for the life of the object.
class PinnedZone {
public:
    explicit PinnedZone(const char* zone) {
        if (const char* old = ::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~PinnedZone() {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

// The real timer on a clock the test moves to each firing: its midnights
// lie in the past, so each armed one fires at once, and the times it was
// armed for are the local midnights (+1 s) of the days that follow.
TEST(DayNotifier, EachFiringArmsTheNextLocalMidnightAcrossBothClockChanges) {
    quenrak::test::bizApp();
    const PinnedZone berlin("Europe/Berlin");
    const struct {
        const char* days;
        qint64 noonBefore;
        std::vector<qint64> firings;
    } cases[] = {
        // 2024-10-27 has 25 hours (03:00 summer time becomes 02:00).
        {"autumn", 1729936800, {1729980001, 1730070001, 1730156401}},
        // 2024-03-31 has 23 hours (02:00 becomes 03:00 summer time).
        {"spring", 1711796400, {1711839601, 1711922401, 1712008801}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        qint64 now = c.noonBefore;
        auto notifier = std::make_unique<SignificantTimeChangeNotifier>([&] { return now; });
        std::vector<qint64> fired;
        // The clock reads what the timer was armed for when it fires.
        QObject::connect(notifier.get(), &SignificantTimeChangeNotifier::significantTimeChangeOccurs, [&] {
            fired.push_back(notifier->nextFireTime());
            now = notifier->nextFireTime();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() >= c.firings.size(); }, 5000));
        notifier.reset();
        fired.resize(c.firings.size());
        EXPECT_EQ(fired, c.firings);
    }
}

}  // namespace biz_time_notifier_test
