/*
 * Holds the current view date and announces each requested move as a notice, whose parts the free
 * functions read back. The three change methods differ in how they treat the today lock, then
 * store the date and publish it. The day, week and month helpers work on the calendar day in a
 * cached local zone.
 */
#include "UI/Calendar/Shared/calendar_view_date.h"

#include <QTimeZone>
#include <cstdlib>
#include <string>

#include "Infrastructure/Shell/notification_bus.h"

namespace calendarui {

// A notice without the key gives an invalid date, not today's.
QDateTime viewDateOf(const QVariantMap& userInfo) { return userInfo.value(QStringLiteral("viewDate")).toDateTime(); }

// The map carries a plain pointer and does not own the sender, so it is good only while the sender
// lives.
QObject* senderOf(const QVariantMap& userInfo) {
    return userInfo.value(QStringLiteral("object")).value<QObject*>();
}

WANCalendarEvent focusEventOf(const QVariantMap& userInfo) {
    return userInfo.value(QStringLiteral("focusEvent")).value<WANCalendarEvent>();
}

KVMCalendarNotificationManager::KVMCalendarNotificationManager(Post post, Now now)
    : post_(std::move(post)), now_(std::move(now)) {
    if (!post_) {
        post_ = [](const QString& name, const QVariantMap& userInfo) { biz::NotificationBus::shared().post(name, userInfo); };
    }
    if (!now_) now_ = [] { return QDateTime::currentDateTime(); };
    // Must follow the default above, as an empty clock function cannot be called. The first date
    // keeps its time of day and is not announced.
    viewDate_ = now_();
}

KVMCalendarNotificationManager& KVMCalendarNotificationManager::sharedInstance() {
    static KVMCalendarNotificationManager manager;
    return manager;
}

void KVMCalendarNotificationManager::changeAppViewToToday() {
    // Lock and date are both set before publishing, so a receiver that runs during the post
    // already sees the new state.
    lockForToday_ = true;
    viewDate_ = startOfDay(now_());
    publish(nullptr, WANCalendarEvent());
}

void KVMCalendarNotificationManager::changeAppViewDate(const QDateTime& date, QObject* sender,
                                                       const WANCalendarEvent& focusEvent) {
    // An explicit date ends the wait for a settling scroll, so the next rested month scroll counts
    // again.
    lockForToday_ = false;
    viewDate_ = date;
    publish(sender, focusEvent);
}

void KVMCalendarNotificationManager::changeAppViewFromMonthViewDelayUpdateToDate(const QDateTime& date) {
    // The lock works once: after "today" the first settled scroll is dropped and releases it, and
    // the second moves the date.
    if (lockForToday_) {
        lockForToday_ = false;
        return;
    }
    viewDate_ = date;
    publish(nullptr, WANCalendarEvent());
}

void KVMCalendarNotificationManager::publish(QObject* sender, const WANCalendarEvent& focusEvent) {
    QVariantMap info{{QStringLiteral("viewDate"), viewDate_}};
    if (!focusEvent.isNull()) info.insert(QStringLiteral("focusEvent"), QVariant::fromValue(focusEvent));
    if (sender) info.insert(QStringLiteral("object"), QVariant::fromValue(sender));
    post_(QString::fromLatin1(kViewDateChange), info);
}

// Conversions through the system's local time re-read the zone file on
// every call; the zone object is kept and made again only when TZ changes.
const QTimeZone& localZone() {
    // Each thread keeps its own zone, so no locking is needed. The returned reference belongs to
    // the calling thread and its value may be replaced by a later call there.
    static thread_local std::string key;
    static thread_local QTimeZone zone;
    const char* tz = std::getenv("TZ");
    const std::string now = tz ? tz : "";
    if (!zone.isValid() || now != key) {
        key = now;
        zone = QTimeZone::systemTimeZone();
    }
    return zone;
}

namespace {
QDate localDate(const QDateTime& date) { return date.toTimeZone(localZone()).date(); }
}  // namespace

// Asks for the day's first valid moment instead of assuming 00:00, which some zones skip when
// clocks go forward.
QDateTime startOfDay(const QDateTime& date) { return localDate(date).startOfDay(localZone()); }

QDateTime startOfWeek(const QDateTime& date) {
    const QDate day = localDate(date);
    // Qt counts Monday 1 to Sunday 7; the calendar's weeks start on Sunday.
    return day.addDays(-(day.dayOfWeek() % 7)).startOfDay(localZone());
}

QDateTime startOfMonth(const QDateTime& date) {
    const QDate day = localDate(date);
    return QDate(day.year(), day.month(), 1).startOfDay(localZone());
}

QDateTime fromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, localZone()); }

}  // namespace calendarui
