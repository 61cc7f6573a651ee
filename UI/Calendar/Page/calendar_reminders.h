// The desktop's calendar reminders. The account's reminder schedule (the
// calendar service's: rebuilt at start and each midnight, following moves
// and deletions, a reminder recorded as fired once handed over) calls this
// listener when one is due; it posts one desktop notification: the title
// "calendar.reminder.title", the text "\n" + subject and "\n" + place (each
// only when not empty), and as context the occurrence's "userID",
// "KVMNotificationID" (its row id) and "type" "calendar". Hidden folders
// remind too; a click opens nothing. GUI thread.
#pragma once

#include <QVariantMap>
#include <functional>

#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/records/wan_calendar_event.h"

namespace calendarui {

struct ReminderSeams {
    std::function<void(const QString& title, const QString& body, const QVariantMap& userInfo)> post;
    // The occurrence's event (null when it is gone).
    std::function<WANCalendarEvent(quint64 instanceRid)> eventOf;
    std::function<QString()> userID;
};

class KVMCalendarNotificationAdapter : public WANCalendarRemindDataListener {
public:
    explicit KVMCalendarNotificationAdapter(ReminderSeams seams, QObject* parent = nullptr);
    void OnReminder(const WANCalendarReminder& reminder) override;
    static QString textFor(const QString& subject, const QString& location);

private:
    ReminderSeams seams_;
};

}  // namespace calendarui
