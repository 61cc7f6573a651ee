#include "UI/Calendar/Invitation/kvm_calendar_mail_view_model.h"

#include "UI/Calendar/Invitation/calendar_invitation_texts.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"

namespace kvm::calendar {


KVMCalendarMailViewModel::KVMCalendarMailViewModel(WANMail mail, Services services)
    : services_(std::move(services)), mail_(std::move(mail)) {
    const QString info = mail_.isNull() ? QString() : mail_.bizExtension();
    if (services_.parseEvents) {
        const QList<WANCalendarEvent> events = services_.parseEvents(info);
        if (!events.isEmpty() && !events.first().isNull()) event_ = events.first();
    }
    if (services_.parseCalendar) calendar_ = services_.parseCalendar(info);
}

QString KVMCalendarMailViewModel::calendarItemId() {
    if (calendarItemId_.isEmpty() && services_.parseCalendar && !mail_.isNull()) {
        const WANCalendar parsed = services_.parseCalendar(mail_.bizExtension());
        if (!parsed.isNull()) calendarItemId_ = parsed.itemID();
    }
    return calendarItemId_;
}

QString KVMCalendarMailViewModel::subject() const { return mail_.isNull() ? QString() : mail_.subject(); }

WANAttendee KVMCalendarMailViewModel::sender() const {
    return mail_.isNull() ? WANAttendee() : qvariant_cast<WANAttendee>(mail_.sender());
}

WANAttendee KVMCalendarMailViewModel::from() const {
    return mail_.isNull() ? WANAttendee() : qvariant_cast<WANAttendee>(mail_.from());
}

WANAttendee KVMCalendarMailViewModel::organizer() const { return invitationOrganizer(event_); }

QList<WANCalendarAttendee> KVMCalendarMailViewModel::requiredRecipients() const {
    return invitationAttendeesOfRole(event_, kRoleRequired);
}

QList<WANCalendarAttendee> KVMCalendarMailViewModel::optionalRecipients() const {
    return invitationAttendeesOfRole(event_, kRoleOptional);
}

QString KVMCalendarMailViewModel::location() const { return invitationLocationText(event_); }

QString KVMCalendarMailViewModel::time() const { return invitationTimeText(event_); }

QString KVMCalendarMailViewModel::calendarBody() const { return event_ ? event_->body() : QString(); }

qint64 KVMCalendarMailViewModel::sendDate() const { return mail_.isNull() ? 0 : mail_.sendDate(); }

bool KVMCalendarMailViewModel::isRead() const { return !mail_.isNull() && mail_.isRead(); }

bool KVMCalendarMailViewModel::canResponse() const {
    const QString organizer = event_ ? event_->organizerEmail() : QString();
    const std::optional<bool> own = services_.isOwnEmail ? services_.isOwnEmail(organizer) : std::nullopt;
    return !own.value_or(false);
}

int KVMCalendarMailViewModel::responseStatus() const {
    if (!services_.parseResponseStatus || mail_.isNull()) return kResponseNone;
    return normalisedResponseStatus(services_.parseResponseStatus(mail_.bizExtension()));
}

bool KVMCalendarMailViewModel::isExpired() const { return invitationIsExpired(event_); }

// Started on the calling (GUI) thread rather than from a background queue:
// the folder is one row read by its id, the calendar module does the work on
// its own threads, and its answer comes back to `receiver` on the GUI thread,
// where the cells that show it live.
void KVMCalendarMailViewModel::responseCalendarEvent(int status, QObject* receiver, DoneBlock done, FailBlock fail) {
    // The calendar record is read afresh: the stored one may predate an
    // update of the same invitation.
    const WANCalendar calendar =
        services_.parseCalendar && !mail_.isNull() ? services_.parseCalendar(mail_.bizExtension()) : WANCalendar();
    if (!services_.respond || calendar.isNull() || !event_) {
        if (fail) fail(WANError(300, QStringLiteral("invalid argument"), QStringLiteral("calendar")));
        return;
    }
    WANFolder folder =
        services_.folderWithRid ? services_.folderWithRid(static_cast<qint64>(calendar.folderRID())) : WANFolder();
    // An invitation's own information names no folder of this account: the
    // answer goes through the folder the invitation was filed in (without
    // one the calendar module refuses every answer).
    if (folder.isNull() && services_.calendarForItemId && services_.folderOfCalendar) {
        const WANCalendar stored = services_.calendarForItemId(calendar.itemID());
        if (!stored.isNull()) folder = services_.folderOfCalendar(stored);
    }
    services_.respond(calendar.mutableCopy(), event_->mutableCopy(), status, folder, receiver, std::move(done),
                      std::move(fail));
}

void KVMCalendarMailViewModel::markAsRead(QObject* receiver, Services::ReadDone done) {
    if (!services_.markRead) {
        if (done) done(WANError(-1, QStringLiteral("no mail module to mark the mail read"), {}));
        return;
    }
    services_.markRead(mail_, receiver, std::move(done));
}

}  // namespace kvm::calendar
