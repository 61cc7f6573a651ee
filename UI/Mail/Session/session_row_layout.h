// Where the parts of a mail list row sit, and what kind of row a record
// makes. A row is laid out from its view model's answers and its date text
// at the origin, for one width; the delegate keeps the result and moves it
// to the row's place. The fonts and metrics the layout measures with are
// the painter's, made once (`SessionRowLook`). GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

#include "UI/Mail/Session/session_row_view_model.h"

namespace kvm {

// The row's measures, in the row's own coordinates.
namespace session_row {
constexpr int kAvatarLeft = 20, kAvatarTop = 14, kAvatarSize = 40;
constexpr int kContentLeft = 72;
constexpr int kSenderTop = 12, kSenderHeight = 20;
constexpr int kSubjectTop = 36, kSubjectHeight = 18;
constexpr int kSummaryTop = 57, kSummaryHeight = 18;
constexpr int kDateWidth = 40, kDateRight = 16;
constexpr int kDotSize = 8, kDotCentreX = 10;
constexpr int kIconSize = 16, kIconStep = 24;

inline QColor grey(double white) { return QColor::fromRgbF(white, white, white); }
inline QColor grey255(int value) { return QColor(value, value, value); }
}  // namespace session_row

// The status icons of a row, drawn right to left in this order when they
// apply.
enum class SessionRowIcon { ReadStatus, Attachment, Flag, Replied, Forwarded, Tags };

struct SessionRowGeometry {
    QRect avatar, dot, failIndicator, sender, date, subject, summary, badge;
    std::vector<std::pair<SessionRowIcon, QRect>> icons;  // rightmost first
    QRect tagSquares[3];
    int senderTrailing = 0;   // from the row's right edge
    int subjectTrailing = 50;

    // The same parts moved by `by` (empty parts stay empty).
    SessionRowGeometry translated(const QPoint& by) const;
};

// Fonts, colours and metrics of the rows.
struct SessionRowLook {
    SessionRowLook();
    QFont senderRead, senderUnread, subject, summary, date, badge, group;
    QFontMetrics senderReadMetrics, senderUnreadMetrics, subjectMetrics, summaryMetrics, dateMetrics, badgeMetrics,
        groupMetrics;
    QColor senderColor = session_row::grey(0.2);
    QColor subjectColor = session_row::grey(0.2);
    QColor summaryColor = QColor(121, 121, 121);
    QColor dateColor = QColor(142, 142, 147);
    QColor unreadTint;
};

// A row `width` wide at the origin; a business conversation's summary takes
// two lines.
SessionRowGeometry layOutSessionRow(const SessionRowLook& look, int width, bool business, const SessionRowAnswers& a,
                                    const QString& dateText);

// What a row's record is: a number for a date-group row, a business
// conversation (`bizType` other than 0), or the calendar's own
// conversation (`bizType` 1 with no parent).
bool isSessionGroupRow(const QVariant& record);
bool isBusinessSessionRow(const QVariant& record);
bool isCalendarSessionRow(const QVariant& record);

}  // namespace kvm
