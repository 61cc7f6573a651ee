// The mail list's row of the calendar business conversation: a calendar
// avatar, "mail.calendar.publicSender", the newest invitation's subject, and
// its time and place ("mail.calendar.time: …", "mail.calendar.location: …").
// The texts are worked out once per conversation and information and kept,
// so painting reads nothing again. GUI thread.
#pragma once

#include <QHash>
#include <QString>
#include <functional>

#include "UI/Calendar/Invitation/calendar_invitation_services.h"
#include "bridge/records/wan_session.h"

class QPainter;
class QStyleOptionViewItem;

namespace kvm::calendar {

struct CalendarRowTexts {
    QString sender;
    QString subject;
    QString time;
    QString location;
};

class CalendarBizRowPainter {
public:
    explicit CalendarBizRowPainter(InvitationServices services = bridgeInvitationServices());

    // The row's texts, worked out on first use for the conversation's
    // current information.
    const CalendarRowTexts& textsFor(const WANSession& session);
    bool paint(QPainter* painter, const QStyleOptionViewItem& option, const WANSession& session);

private:
    InvitationServices services_;
    QHash<QString, CalendarRowTexts> texts_;
};

}  // namespace kvm::calendar
