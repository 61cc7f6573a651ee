// The mail list's row of the calendar business conversation: a calendar
// avatar, "mail.calendar.publicSender", the newest invitation's subject, and
// its time and place ("mail.calendar.time: …", "mail.calendar.location: …").
// The texts are worked out once per conversation and information and kept,
// so painting reads nothing again. GUI thread.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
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
    // The card's rule: the three answers show only while the invitation
    // may still be answered and has not been.
    bool showsAnswers = false;
};

class CalendarBizRowPainter {
public:
    explicit CalendarBizRowPainter(InvitationServices services = bridgeInvitationServices());

    // The row's texts, worked out on first use for the conversation's
    // current information.
    const CalendarRowTexts& textsFor(const WANSession& session);
    bool paint(QPainter* painter, const QStyleOptionViewItem& option, const WANSession& session);
    // The answer buttons' places in a row's rectangle: accept, tentative,
    // decline (statuses 1, 3, 2).
    static QList<std::pair<int, QRect>> answerRects(const QRect& row);
    // A press at `at` in the row: a shown answer button answers the row's
    // invitation through its view model (the row repaints from the stored
    // reply); true when it took the press.
    bool press(const QStyleOptionViewItem& option, const WANSession& session, QPoint at);
    std::function<void(const QString& text)> toast;
    int answersSent() const { return answersSent_; }

private:
    InvitationServices services_;
    QObject receiver_;
    int answersSent_ = 0;
    QHash<QString, CalendarRowTexts> texts_;
};

}  // namespace kvm::calendar
