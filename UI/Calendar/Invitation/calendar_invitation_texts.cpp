/*
 * Turns an invitation's optional event into the texts, people and expiry the views show. Each
 * function takes a missing event without failing: the times read as 0, the place as the "no
 * location" text, the attendees as an empty list, and the invitation as not over. Nothing is kept
 * between calls, and apart from the interface's clock, zone and language the results depend on the
 * event alone.
 */
#include "UI/Calendar/Invitation/calendar_invitation_texts.h"

#include <QDateTime>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "Infrastructure/Category/ui_env.h"
#include "bridge/calendar/wan_calendar_rows.h"

namespace kvm::calendar {

namespace {

QString startPattern() { return QStringLiteral("yyyy-M-d  H:mm"); }

// Compares calendar dates, not elapsed time: 23:30 and 0:30 an hour later are different days.
bool sameDay(const date::Date& a, const date::Date& b) {
    const auto x = date::dateComponentsDate(a);
    const auto y = date::dateComponentsDate(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

}  // namespace

QString invitationTimeText(const std::optional<WANCalendarEvent>& event) {
    // Calendar questions and formats answer in the interface's zone.
    const date::Date start = QDateTime::fromSecsSinceEpoch(event ? event->startTime() : 0);
    const date::Date end = QDateTime::fromSecsSinceEpoch(event ? event->endTime() : 0);
    // From 9:00 to 10:30 on 5 March 2024 gives "2024-3-5  9:00 ~ 10:30"; an end at 1:00 the next
    // day gives "2024-3-5  9:00 ~ 2024-3-6  1:00".
    const QString endPattern = sameDay(start, end) ? QStringLiteral("H:mm") : startPattern();
    return QStringLiteral("%1 ~ %2").arg(date::stringWithFormat(start, startPattern()),
                                         date::stringWithFormat(end, endPattern));
}

QString invitationLocationText(const std::optional<WANCalendarEvent>& event) {
    const QString location = event ? event->location() : QString();
    return location.isEmpty() ? localized(QStringLiteral("mail.calendar.nolocation")) : location;
}

QList<WANCalendarAttendee> invitationAttendeesOfRole(const std::optional<WANCalendarEvent>& event, qint32 role) {
    QList<WANCalendarAttendee> attendees;
    if (!event) return attendees;
    for (const WANCalendarAttendee& attendee : bridge::calendar::attendeeList(*event)) {
        if (attendee.role() == role) attendees.append(attendee);
    }
    return attendees;
}

WANAttendee invitationOrganizer(const std::optional<WANCalendarEvent>& event) {
    WANMutableAttendee organizer;
    if (event) {
        organizer.setName(event->organizerName());
        organizer.setEmail(event->organizerEmail());
    }
    return organizer;
}

bool invitationIsExpired(const std::optional<WANCalendarEvent>& event) {
    if (!event) return false;
    // Dividing by 1000.0 keeps the milliseconds: with an end of 100, a clock at 100.001 is past
    // it, where whole seconds would wait until 101.
    const double now = uiEnv().now().toMSecsSinceEpoch() / 1000.0;
    return now > static_cast<double>(event->endTime());
}

}  // namespace kvm::calendar
