// The one view date every calendar view shows, and the notice that tells
// them it moved. Views never talk to each other: they follow
// "KVMCalendarViewDateChange" on the shell's bus, whose userInfo carries
// "viewDate" (QDateTime), "focusEvent" (a `WANCalendarEvent`, only when one
// was given) and "object" (the sender, a `QObject*`, only when given; the
// bus has no object of its own). GUI thread.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <QVariantMap>
#include <functional>

#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"

namespace calendarui {

inline constexpr char kViewDateChange[] = "KVMCalendarViewDateChange";
inline constexpr char kFolderColorChange[] = "KVMCalendarFolderColorChangeNotification";
inline constexpr char kMonthlyViewWheelEnd[] = "KVMCalendarMonthlyViewWheelEnd";
inline constexpr char kSpotlightEventClick[] = "KVMSpotlightEventClick";

// The notice's parts, read back.
QDateTime viewDateOf(const QVariantMap& userInfo);
QObject* senderOf(const QVariantMap& userInfo);
// Null when the notice carried none.
WANCalendarEvent focusEventOf(const QVariantMap& userInfo);

class KVMCalendarNotificationManager {
public:
    using Post = std::function<void(const QString& name, const QVariantMap& userInfo)>;
    using Now = std::function<QDateTime()>;
    // `post` defaults to the shell's bus, `now` to the local wall clock.
    explicit KVMCalendarNotificationManager(Post post = {}, Now now = {});
    static KVMCalendarNotificationManager& sharedInstance();

    // The lock is set: the next rested month scroll is dropped, so a
    // scroll that settles after "today" does not move the date away again.
    void changeAppViewToToday();
    void changeAppViewDate(const QDateTime& date, QObject* sender = nullptr,
                           const WANCalendarEvent& focusEvent = WANCalendarEvent());
    void changeAppViewFromMonthViewDelayUpdateToDate(const QDateTime& date);
    QDateTime currentViewDate() const { return viewDate_; }
    // Plain setters: nothing is posted.
    void setViewDate(const QDateTime& date) { viewDate_ = date; }
    bool lockForToday() const { return lockForToday_; }
    void setLockForToday(bool on) { lockForToday_ = on; }

private:
    void publish(QObject* sender, const WANCalendarEvent& focusEvent);

    Post post_;
    Now now_;
    QDateTime viewDate_;
    bool lockForToday_ = false;
};

// What the week and month views hand to the detail: deleting (after asking,
// when `shouldConfirm`) and forwarding an occurrence. The requesting view
// is not passed: the detail acts the same for either view. No do-nothing
// view-date hook is declared beside it, since nothing would call one.
class KVMCalendarOperationDelegate {
public:
    virtual ~KVMCalendarOperationDelegate() = default;
    virtual void didDeleteCalendar(const WANCalendar& calendar, const WANCalendarEvent& event,
                                   const WANCalendarInstance& instance, bool shouldConfirm) = 0;
    virtual void didForwardCalendar(const WANCalendar& calendar, const WANCalendarEvent& event,
                                    const WANCalendarInstance& instance) = 0;
};

// Calendar-day arithmetic in the local zone (weeks start on Sunday).
QDateTime startOfDay(const QDateTime& date);
QDateTime startOfWeek(const QDateTime& date);
QDateTime startOfMonth(const QDateTime& date);
QDateTime fromSeconds(qint64 seconds);
// The local zone, followed when TZ changes.
const QTimeZone& localZone();

}  // namespace calendarui
