// An invitation conversation of the calendar business conversation (its
// `bizExtension` holds the invitation's calendar information), as its card
// and the list's calendar row show it. Values are derived at each read; only
// the event, once found, and the calendar's item id are kept. An event not
// in the information is looked up among the stored events of its calendar
// item; while none is found, the next read tries again.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "UI/Calendar/Invitation/calendar_invitation_services.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_calendar_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_session.h"

namespace kvm::calendar {

class KVMCalendarSessionViewModel {
public:
    explicit KVMCalendarSessionViewModel(WANSession session,
                                         InvitationServices services = bridgeInvitationServices());

    const WANSession& session() const { return session_; }
    const std::optional<WANCalendarEvent>& calendarEvent();
    QString calendarItemId();

    // The start's day of month, month name ("common.date.…") and short
    // weekday ("Common…AB").
    int dayOfMonth();
    QString monthOfYear();
    QString weekDay();
    QString subject() const;
    WANAttendee organizer();
    // The conversation's own, else the organiser (`from`), else `from`
    // (`sender`); none without a conversation.
    WANAttendee from();
    WANAttendee sender();
    QList<WANCalendarAttendee> requiredRecipients();
    QList<WANCalendarAttendee> optionalRecipients();
    QString location();
    QString time();
    QString calendarBody();
    int responseStatus() const;
    bool canResponse();
    QString bizKey() const;
    bool isRead() const;
    bool isExpired();

    // Answers with 1, 2 or 3 through the calendar's own folder; returns at
    // once. The new answer shows once the core has stored the reply and the
    // row is read again.
    void responseCalendarEvent(int status, QObject* receiver, InvitationServices::DoneBlock done,
                               InvitationServices::FailBlock fail);

private:
    QString info() const;
    QDateTime start();

    InvitationServices services_;
    WANSession session_;
    std::optional<WANCalendarEvent> event_;
    QString calendarItemId_;
};

}  // namespace kvm::calendar
