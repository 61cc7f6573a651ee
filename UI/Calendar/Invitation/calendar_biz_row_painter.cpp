/*
 * Paints a calendar invitation as a row of the session list, and answers it from buttons drawn in
 * that row. Painting, presses and tooltips start from the same kept texts, looked up by session
 * id, and take their rectangles from the same geometry functions, so what is drawn and what reacts
 * to the mouse stay in step. The texts are built through a view model and rebuilt when the
 * session's extension changes; whether the buttons show is decided anew on each lookup.
 */
#include "UI/Calendar/Invitation/calendar_biz_row_painter.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QSvgRenderer>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsimage_zorvel.h"
#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"
#include "UI/Calendar/Invitation/calendar_session_list_controller.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view_model.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/session_row_delegate.h"

namespace kvm::calendar {

CalendarBizRowPainter::CalendarBizRowPainter(InvitationServices services) : services_(std::move(services)) {}

// The returned reference points into rows_, so use it before the next lookup: a later call for
// another session may empty the table. The answer state is read from the model only when the entry
// is built; until the extension text changes, the kept values stand.
const CalendarRowTexts& CalendarBizRowPainter::textsFor(const WANSession& session) {
    const QString id = session.sessionID();
    const QString information = session.bizExtension();
    auto found = rows_.find(id);
    if (found == rows_.end() || found->information != information) {
        // Only a new id can make the table grow; a changed extension replaces its own entry. At
        // the limit everything is dropped at once, and rows are rebuilt as they are next asked
        // for.
        if (found == rows_.end() && rows_.size() >= kMaxKeptRows) rows_.clear();
        KVMCalendarSessionViewModel model(session, services_);
        CalendarRowEntry entry;
        entry.information = information;
        entry.texts.sender = localized(QStringLiteral("mail.calendar.publicSender"));
        entry.texts.subject = model.subject();
        entry.texts.time =
            QStringLiteral("%1: %2").arg(localized(QStringLiteral("mail.calendar.time")), model.time());
        entry.texts.location =
            QStringLiteral("%1: %2").arg(localized(QStringLiteral("mail.calendar.location")), model.location());
        entry.canResponse = model.canResponse();
        entry.responseStatus = model.responseStatus();
        // An end time in seconds, compared below with the clock in fractional seconds: for an end
        // of 1000, a clock of 1000.0 is not yet expired and 1000.5 is. Without an event or an end
        // time the row never counts as expired.
        if (const auto& event = model.calendarEvent()) entry.endTime = event->endTime();
        found = rows_.insert(id, entry);
    }
    // Expiry moves with the clock, not with the row.
    const bool expired = found->endTime && uiEnv().now().toMSecsSinceEpoch() / 1000.0 > static_cast<double>(*found->endTime);
    found->texts.showsAnswers = cardAnswerControls(found->canResponse, expired, found->responseStatus) ==
                                CardAnswerControls::Buttons;
    return found->texts;
}

namespace {

// The three answers, left to right: accept, tentative, decline (statuses
// 1, 3, 2), as bordered text buttons; decline in the larger font.
struct AnswerButton {
    int status;
    const char* key;
    bool large;
};
// The order matters: answerRects returns its rectangles in this order, and paint pairs rectangle i
// with entry i for the font and the label.
constexpr AnswerButton kAnswers[] = {{1, "calendar.response.accept", false},
                                     {3, "calendar.response.tentative", false},
                                     {2, "calendar.response.decline", true}};

// "avantar_calendar_32" at 40 x 40, cut to a circle; made once per pixel
// ratio.
QImage calendarAvatar(double ratio) {
    static QHash<int, QImage> made;
    // Hundredths of the ratio serve as the key, so 1.25 becomes 125 and its image measures 50 x 50
    // pixels.
    const int key = qRound(ratio * 100);
    if (auto found = made.constFind(key); found != made.constEnd()) return *found;
    QSvgRenderer svg(QStringLiteral(":/calendar/avantar_calendar_32.svg"));
    QImage drawn(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the drawing may not cover every pixel.
    drawn.fill(Qt::transparent);
    QPainter into(&drawn);
    svg.render(&into);
    // Painting must end before the image is read for the circle cut.
    into.end();
    QImage round = kvm::image::circleImage(drawn);
    // Set only after drawing and cutting, which both work in plain pixels; from here on the image
    // measures 40 x 40 logical units.
    round.setDevicePixelRatio(ratio);
    made.insert(key, round);
    return round;
}

// Used both to measure and to draw the buttons, so a label fits the width computed for it.
QFont answerFont(bool large) {
    const auto& ui = KVMUIConfiguration::shared();
    return large ? ui.r16Font() : ui.r14Font();
}

}  // namespace

// Works from the right because each width depends on its translated label. With row.right() at
// 399, the first edge is 381; a 60 px wide decline button then covers 321 to 380, and the next
// button's edge is 315, which leaves a 6 px gap. Prepending restores the left-to-right order.
QList<std::pair<int, QRect>> CalendarBizRowPainter::answerRects(const QRect& row) {
    // On the place's line (the last), from the right edge leftwards: the
    // sender and the subject keep the row's width.
    QList<std::pair<int, QRect>> out;
    int right = row.right() - 18;
    for (int i = 2; i >= 0; --i) {
        const auto& answer = kAnswers[i];
        const int width = QFontMetrics(answerFont(answer.large))
                              .horizontalAdvance(localized(QString::fromLatin1(answer.key))) + 16;
        const QRect r(right - width, row.top() + 75, width, 24);
        out.prepend({answer.status, r});
        right = r.left() - 6;
    }
    return out;
}

// Returns true only when a button took the press. The visibility check comes first because the
// rectangles can be computed even for a row that shows no buttons.
bool CalendarBizRowPainter::press(const QStyleOptionViewItem& option, const WANSession& session, QPoint at) {
    const CalendarRowTexts& texts = textsFor(session);
    if (!texts.showsAnswers) return false;
    for (const auto& [status, rect] : answerRects(option.rect)) {
        if (!rect.contains(at)) continue;
        // Counts presses, not successes: it goes up before the request is made.
        ++answersSent_;
        KVMCalendarSessionViewModel model(session, services_);
        // The callback holds its own copy of the handler, so it needs nothing from this object
        // when the failure is reported.
        auto toastText = toast;
        model.responseCalendarEvent(status, &receiver_, nullptr, [toastText](const WANError&) {
            if (toastText) toastText(localized(QStringLiteral("calendar.response.failed")));
        });
        return true;
    }
    return false;
}

// With a row from 0 to 399, the texts start at 72 and are 311 px wide. If the leftmost button
// starts at 200, the location keeps 200 - 6 - 72 = 122 px; in a narrow row where the buttons reach
// the text's left edge, it gets zero rather than a negative width.
CalendarBizRowPainter::TextRects CalendarBizRowPainter::textRects(const QRect& rect, bool showsAnswers) {
    const int left = rect.left() + 20 + 40 + 12;  // past the avatar
    const int width = rect.right() - 16 - left;
    // The place shares its line with the answers.
    const int locationWidth = showsAnswers ? qMax(0, answerRects(rect).first().second.left() - 6 - left) : width;
    return {QRect(left, rect.top() + 14, width, 20), QRect(left, rect.top() + 36, width, 20),
            QRect(left, rect.top() + 58, width, 18), QRect(left, rect.top() + 78, locationWidth, 18)};
}

// Gives the full line whether or not it was shortened when painted; outside the time and the
// location the string is null.
QString CalendarBizRowPainter::toolTipAt(const QRect& row, const WANSession& session, QPoint at) {
    const CalendarRowTexts& t = textsFor(session);
    const TextRects r = textRects(row, t.showsAnswers);
    if (r.time.contains(at)) return t.time;
    if (r.location.contains(at)) return t.location;
    return {};
}

bool CalendarBizRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const WANSession& session) {
    const CalendarRowTexts& t = textsFor(session);
    const auto& ui = KVMUIConfiguration::shared();
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The list's own selected and hovered looks.
    paintSessionRowCard(painter, option);
    // The calendar's avatar, 40 x 40 and round.
    const QRect avatar(rect.left() + 20, rect.top() + 16, 40, 40);
    painter->drawImage(avatar, calendarAvatar(painter->device() ? painter->device()->devicePixelRatioF() : 1.0));
    const TextRects texts = textRects(rect, t.showsAnswers);
    const int width = texts.sender.width();
    const int locationWidth = texts.location.width();
    if (t.showsAnswers) {
        // Bordered text buttons; the row's presses answer through them.
        const auto answers = answerRects(rect);
        for (int i = 0; i < answers.size(); ++i) {
            // Moves the outline to pixel centres, so that a 1 px antialiased border stays sharp.
            // Presses are still tested against the whole rectangle.
            const QRectF box = QRectF(answers[i].second).adjusted(0.5, 0.5, -0.5, -0.5);
            painter->setPen(QColor(221, 221, 221));
            painter->setBrush(Qt::white);
            painter->drawRoundedRect(box, 4, 4);
            painter->setPen(QColor(99, 99, 99));
            painter->setFont(answerFont(kAnswers[i].large));
            painter->drawText(answers[i].second, Qt::AlignCenter, localized(QString::fromLatin1(kAnswers[i].key)));
        }
        // Clears the white fill so that it does not carry over into later drawing.
        painter->setBrush(Qt::NoBrush);
    }
    // The sender in text style 4, the subject in style 5.
    const QColor grey(51, 51, 51);
    painter->setPen(grey);
    painter->setFont(ui.m14Font());
    painter->drawText(texts.sender, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(ui.m14Font()).elidedText(t.sender, Qt::ElideRight, width));
    painter->setFont(ui.r12Font());
    painter->drawText(texts.subject, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(ui.r12Font()).elidedText(t.subject, Qt::ElideRight, width));
    painter->setPen(ui.t4Color());
    painter->setFont(ui.r12Font());
    const QFontMetrics small(ui.r12Font());
    painter->drawText(texts.time, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(t.time, Qt::ElideRight, width));
    painter->drawText(texts.location, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(t.location, Qt::ElideRight, locationWidth));
    painter->restore();
    return true;
}

}  // namespace kvm::calendar
