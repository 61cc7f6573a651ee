/*
 * Turns the information text of one session into the values an invitation card shows, using the
 * parser functions in InvitationServices. Most getters go through calendarEvent(), which parses on
 * first need and keeps the result in event_, so they are not const. Those that read only the
 * session, or parse anew each time, are const. Answering goes through responseCalendarEvent, which
 * parses the calendar again and picks a folder before calling the service. Each service function
 * may be unset and is tested before it is called.
 */
#include "UI/Calendar/Invitation/kvm_calendar_session_view_model.h"

#include <QDateTime>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Calendar/Invitation/calendar_invitation_texts.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"

namespace kvm::calendar {

KVMCalendarSessionViewModel::KVMCalendarSessionViewModel(WANSession session, InvitationServices services)
    : services_(std::move(services)), session_(std::move(session)) {}

QString KVMCalendarSessionViewModel::info() const { return session_.isNull() ? QString() : session_.bizExtension(); }

// Returns a reference to the kept member, which stays empty while nothing is found. Callers that
// dereference event_ must call this first, since it is what fills the member.
const std::optional<WANCalendarEvent>& KVMCalendarSessionViewModel::calendarEvent() {
    if (event_ || session_.isNull()) return event_;
    const WANCalendar calendar = services_.parseCalendar ? services_.parseCalendar(info()) : WANCalendar();
    QList<WANCalendarEvent> events = services_.parseEvents ? services_.parseEvents(info()) : QList<WANCalendarEvent>();
    // The stored events are asked only when the text yielded a calendar but no event, because the
    // lookup needs the calendar's item id.
    if (events.isEmpty() && !calendar.isNull() && services_.eventsForItemId) {
        events = services_.eventsForItemId(calendar.itemID());
    }
    // Only the first event counts: if it is null, event_ stays empty even when others follow it.
    if (!events.isEmpty() && !events.first().isNull()) event_ = events.first();
    return event_;
}

QString KVMCalendarSessionViewModel::calendarItemId() {
    // An empty id doubles as "not known yet", so a failed parse is tried again at the next call.
    if (calendarItemId_.isEmpty() && services_.parseCalendar && !session_.isNull()) {
        const WANCalendar parsed = services_.parseCalendar(info());
        if (!parsed.isNull()) calendarItemId_ = parsed.itemID();
    }
    return calendarItemId_;
}

QDateTime KVMCalendarSessionViewModel::start() {
    // Without an event the start is second 0 of the Unix epoch, so the day, month and weekday
    // getters then describe that moment in local time instead of being empty.
    return QDateTime::fromSecsSinceEpoch(calendarEvent() ? event_->startTime() : 0);
}

int KVMCalendarSessionViewModel::dayOfMonth() {
    return static_cast<int>(date::dateComponentsDate(start()).day.value_or(0));
}

QString KVMCalendarSessionViewModel::monthOfYear() {
    static const char* const keys[] = {"common.date.january", "common.date.februrary", "common.date.march",
                                       "common.date.april",   "common.date.may",       "common.date.june",
                                       "common.date.july",    "common.date.august",    "common.date.september",
                                       "common.date.october", "common.date.november",  "common.date.december"};
    // Months count from 1: 3 picks keys[2], "common.date.march". A missing month becomes 0 and
    // gives an empty string.
    const auto month = date::dateComponentsDate(start()).month.value_or(0);
    return month >= 1 && month <= 12 ? localized(QString::fromLatin1(keys[month - 1])) : QString();
}

QString KVMCalendarSessionViewModel::weekDay() {
    static const char* const keys[] = {"CommonSundayAB",   "CommonMondayAB", "CommonTuesdayAB", "CommonWednesdayAB",
                                       "CommonThursdayAB", "CommonFridayAB", "CommonSaturdayAB"};
    // Weekdays count from 1 with Sunday first, so 4 picks keys[3], "CommonWednesdayAB".
    const auto weekday = static_cast<qint64>(date::weekday(start()));
    return weekday >= 1 && weekday <= 7 ? localized(QString::fromLatin1(keys[weekday - 1])) : QString();
}

QString KVMCalendarSessionViewModel::subject() const { return session_.isNull() ? QString() : session_.subject(); }

WANAttendee KVMCalendarSessionViewModel::organizer() { return invitationOrganizer(calendarEvent()); }

WANAttendee KVMCalendarSessionViewModel::from() {
    if (session_.isNull()) return WANAttendee();
    // A variant that holds no attendee casts to a default-made one; when that is null, the
    // organiser is used.
    const WANAttendee own = qvariant_cast<WANAttendee>(session_.from());
    return own.isNull() ? organizer() : own;
}

WANAttendee KVMCalendarSessionViewModel::sender() {
    if (session_.isNull()) return WANAttendee();
    const WANAttendee own = qvariant_cast<WANAttendee>(session_.sender());
    return own.isNull() ? from() : own;
}

QList<WANCalendarAttendee> KVMCalendarSessionViewModel::requiredRecipients() {
    return invitationAttendeesOfRole(calendarEvent(), kRoleRequired);
}

QList<WANCalendarAttendee> KVMCalendarSessionViewModel::optionalRecipients() {
    return invitationAttendeesOfRole(calendarEvent(), kRoleOptional);
}

QString KVMCalendarSessionViewModel::location() { return invitationLocationText(calendarEvent()); }

QString KVMCalendarSessionViewModel::time() { return invitationTimeText(calendarEvent()); }

QString KVMCalendarSessionViewModel::calendarBody() { return calendarEvent() ? event_->body() : QString(); }

int KVMCalendarSessionViewModel::responseStatus() const {
    // Parsed at each call and not kept, unlike the event.
    if (!services_.parseResponseStatus || session_.isNull()) return kResponseNone;
    return normalisedResponseStatus(services_.parseResponseStatus(info()));
}

bool KVMCalendarSessionViewModel::canResponse() {
    const QString organizerEmail = calendarEvent() ? event_->organizerEmail() : QString();
    // Three outcomes: an own address forbids answering, another address allows it, and an
    // undecided check counts as another address, so answering is allowed.
    const std::optional<bool> own = services_.isOwnEmail ? services_.isOwnEmail(organizerEmail) : std::nullopt;
    return !own.value_or(false);
}

QString KVMCalendarSessionViewModel::bizKey() const { return session_.isNull() ? QString() : session_.bizKey(); }

bool KVMCalendarSessionViewModel::isRead() const { return !session_.isNull() && session_.isRead(); }

bool KVMCalendarSessionViewModel::isExpired() { return invitationIsExpired(calendarEvent()); }

void KVMCalendarSessionViewModel::responseCalendarEvent(int status, QObject* receiver,
                                                        InvitationServices::DoneBlock done,
                                                        InvitationServices::FailBlock fail) {
    const WANCalendar calendar = services_.parseCalendar ? services_.parseCalendar(info()) : WANCalendar();
    // calendarEvent() in this test also fills event_, which is dereferenced below. On failure
    // `fail` runs before this method returns, and `done` is not called.
    if (!services_.respond || calendar.isNull() || !calendarEvent()) {
        if (fail) fail(WANError(300, QStringLiteral("invalid argument"), QStringLiteral("calendar")));
        return;
    }
    WANFolder folder = services_.folderOfCalendar ? services_.folderOfCalendar(calendar) : WANFolder();
    // The mailed information names no folder of this account: the answer
    // goes through the folder the invitation was filed in.
    if (folder.isNull() && services_.calendarForItemId && services_.folderOfCalendar) {
        const WANCalendar stored = services_.calendarForItemId(calendar.itemID());
        if (!stored.isNull()) folder = services_.folderOfCalendar(stored);
    }
    // The folder may still be null here when neither lookup found one; it is passed on as it is.
    services_.respond(calendar.mutableCopy(), event_->mutableCopy(), status, folder, receiver, std::move(done),
                      std::move(fail));
}

}  // namespace kvm::calendar
