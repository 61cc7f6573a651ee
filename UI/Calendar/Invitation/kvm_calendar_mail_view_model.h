// What the reading pane's invitation cell shows of a calendar-invitation
// mail (`bizType` 1), and the user's answer to it. The mail's `bizExtension`
// holds the invitation's calendar information as JSON text; the core's
// parsers turn it into the event and the calendar record, and every text and
// flag is derived from them, the mail and the signed-in user at each read,
// so a view rebuilt after a restart shows the stored answer.
//
// What it asks of the core comes through `InvitationServices`. GUI thread:
// the answer's folder is read where it is asked (a short read), and the
// calendar module answers on the GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "UI/Calendar/Invitation/calendar_invitation_services.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"

namespace kvm::calendar {

class KVMCalendarMailViewModel {
public:
    using DoneBlock = InvitationServices::DoneBlock;
    using FailBlock = InvitationServices::FailBlock;

    using Services = InvitationServices;
    static Services bridgeServices() { return bridgeInvitationServices(); }

    explicit KVMCalendarMailViewModel(WANMail mail, Services services = bridgeServices());

    double viewWidth() const { return viewWidth_; }
    void setViewWidth(double width) { viewWidth_ = width; }
    const WANMail& mail() const { return mail_; }
    // The first event of the information; null when it holds none.
    const std::optional<WANCalendarEvent>& calendarEvent() const { return event_; }
    const WANCalendar& calendar() const { return calendar_; }
    // The calendar's item id, parsed again on each read until one is found.
    QString calendarItemId();

    QString subject() const;
    WANAttendee sender() const;
    WANAttendee from() const;
    WANAttendee organizer() const;
    QList<WANCalendarAttendee> requiredRecipients() const;
    QList<WANCalendarAttendee> optionalRecipients() const;
    QString location() const;
    // "yyyy-M-d  H:mm ~ H:mm", the end's date written too when it falls on
    // another day.
    QString time() const;
    QString calendarBody() const;
    qint64 sendDate() const;
    bool isRead() const;
    bool canResponse() const;
    int responseStatus() const;
    bool isExpired() const;

    // Answers the invitation with 1, 2 or 3; returns at once. `receiver`
    // guards the blocks: nothing runs once it is gone.
    void responseCalendarEvent(int status, QObject* receiver, DoneBlock done, FailBlock fail);
    // Marks the mail read; `done` runs once the mail module has answered,
    // with no error on success and the module's error on failure.
    void markAsRead(QObject* receiver, Services::ReadDone done);

private:
    Services services_;
    WANMail mail_;
    std::optional<WANCalendarEvent> event_;
    WANCalendar calendar_;
    QString calendarItemId_;
    double viewWidth_ = 0;
};

}  // namespace kvm::calendar
