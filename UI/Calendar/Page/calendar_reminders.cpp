#include "UI/Calendar/Page/calendar_reminders.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Grid/calendar_grid_env.h"

namespace calendarui {

KVMCalendarNotificationAdapter::KVMCalendarNotificationAdapter(ReminderSeams seams, QObject* parent)
    : WANCalendarRemindDataListener(parent), seams_(std::move(seams)) {}

QString KVMCalendarNotificationAdapter::textFor(const QString& subject, const QString& location) {
    QString text;
    if (!subject.isEmpty()) text += QLatin1Char('\n') + subject;
    if (!location.isEmpty()) text += QLatin1Char('\n') + location;
    return text;
}

void KVMCalendarNotificationAdapter::OnReminder(const WANCalendarReminder& reminder) {
    if (!seamSet(bool(seams_.post), "ReminderSeams::post")) return;
    const WANCalendarEvent event = seams_.eventOf ? seams_.eventOf(reminder.instanceRid) : WANCalendarEvent();
    const QString subject = event.isNull() ? reminder.subject : event.subject();
    const QString location = event.isNull() ? QString() : event.location();
    const QVariantMap info{{QStringLiteral("userID"), seams_.userID ? seams_.userID() : QString()},
                           {QStringLiteral("KVMNotificationID"), QVariant::fromValue<quint64>(reminder.instanceRid)},
                           {QStringLiteral("type"), QStringLiteral("calendar")}};
    seams_.post(kvm::localized(QStringLiteral("calendar.reminder.title")), textFor(subject, location), info);
}

}  // namespace calendarui
