// The mail list's row of the calendar business conversation: a calendar
// avatar, "mail.calendar.publicSender", the newest invitation's subject, and
// its time and place ("mail.calendar.time: …", "mail.calendar.location: …").
// The texts are worked out once per conversation and information and kept
// (a bounded number of rows; a row whose information changed is read again),
// so painting reads nothing again. Whether the answers show is decided at
// each read, since an invitation expires while the list is open. GUI thread.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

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

// What a kept row needs to decide its answers again.
struct CalendarRowEntry {
    QString information;
    CalendarRowTexts texts;
    bool canResponse = false;
    int responseStatus = 0;
    // The invitation's end (seconds since 1970); none without an event.
    std::optional<qint64> endTime;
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
    // The tooltip at `at` in a row: the time's or the place's whole text
    // over its line (an elided line reads whole), empty elsewhere.
    QString toolTipAt(const QRect& row, const WANSession& session, QPoint at);
    // Where the four texts are drawn in a row's rectangle.
    struct TextRects {
        QRect sender, subject, time, location;
    };
    static TextRects textRects(const QRect& row, bool showsAnswers);
    std::function<void(const QString& text)> toast;
    int answersSent() const { return answersSent_; }
    int keptRows() const { return static_cast<int>(rows_.size()); }
    // Rows kept at most; the whole cache is dropped when one more arrives.
    static constexpr int kMaxKeptRows = 200;

private:
    InvitationServices services_;
    QObject receiver_;
    int answersSent_ = 0;
    // By conversation id.
    QHash<QString, CalendarRowEntry> rows_;
};

}  // namespace kvm::calendar
