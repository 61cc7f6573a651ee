#include "UI/Calendar/Invitation/calendar_biz_row_painter.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"
#include "UI/Calendar/Invitation/calendar_session_list_controller.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view_model.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/session_row_delegate.h"

namespace kvm::calendar {

CalendarBizRowPainter::CalendarBizRowPainter(InvitationServices services) : services_(std::move(services)) {}

const CalendarRowTexts& CalendarBizRowPainter::textsFor(const WANSession& session) {
    const QString id = session.sessionID();
    const QString information = session.bizExtension();
    auto found = rows_.find(id);
    if (found == rows_.end() || found->information != information) {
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
        if (const auto& event = model.calendarEvent()) entry.endTime = event->endTime();
        found = rows_.insert(id, entry);
    }
    // Expiry moves with the clock, not with the row.
    const bool expired = found->endTime && uiEnv().now().toMSecsSinceEpoch() / 1000.0 > static_cast<double>(*found->endTime);
    found->texts.showsAnswers = cardAnswerControls(found->canResponse, expired, found->responseStatus) ==
                                CardAnswerControls::Buttons;
    return found->texts;
}

QList<std::pair<int, QRect>> CalendarBizRowPainter::answerRects(const QRect& row) {
    // On the sender's line, from the right edge leftwards.
    const int widths[] = {24, 24, 24};
    const int statuses[] = {1, 3, 2};
    QList<std::pair<int, QRect>> out;
    int right = row.right() - 18;
    QList<std::pair<int, QRect>> reversed;
    for (int i = 2; i >= 0; --i) {
        const QRect r(right - widths[i], row.top() + 13, widths[i], 22);
        reversed.prepend({statuses[i], r});
        right = r.left() - 4;
    }
    out = reversed;
    return out;
}

bool CalendarBizRowPainter::press(const QStyleOptionViewItem& option, const WANSession& session, QPoint at) {
    const CalendarRowTexts& texts = textsFor(session);
    if (!texts.showsAnswers) return false;
    for (const auto& [status, rect] : answerRects(option.rect)) {
        if (!rect.contains(at)) continue;
        ++answersSent_;
        KVMCalendarSessionViewModel model(session, services_);
        auto toastText = toast;
        model.responseCalendarEvent(status, &receiver_, nullptr, [toastText](const WANError&) {
            if (toastText) toastText(localized(QStringLiteral("calendar.response.failed")));
        });
        return true;
    }
    return false;
}

bool CalendarBizRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const WANSession& session) {
    const CalendarRowTexts& t = textsFor(session);
    const auto& ui = KVMUIConfiguration::shared();
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The list's own selected and hovered looks.
    paintSessionRowCard(painter, option);
    // A calendar leaf on a blue disc for the avatar.
    const QRect avatar(rect.left() + 20, rect.top() + 16, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(58, 145, 252));
    painter->drawEllipse(avatar);
    const QRect leaf = avatar.adjusted(11, 11, -11, -11);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(leaf, 2, 2);
    painter->setBrush(QColor(58, 145, 252));
    painter->drawRect(QRect(leaf.left(), leaf.top() + 4, leaf.width(), 2));
    const int left = avatar.right() + 12;
    const int width = rect.right() - 16 - left;
    int senderWidth = width;
    if (t.showsAnswers) {
        // Painted buttons; the row's presses answer through them.
        const auto answers = answerRects(rect);
        senderWidth = qMax(0, answers.first().second.left() - 6 - left);
        // The answers' own icons, as the pop-up shows them.
        for (const auto& [status, place] : answers) {
            const QRectF box = QRectF(place).adjusted(0.5, 0.5, -0.5, -0.5);
            painter->setPen(QColor(221, 221, 221));
            painter->setBrush(Qt::white);
            painter->drawRoundedRect(box, 4, 4);
            const QPixmap icon(QStringLiteral(":/calendar/%1.png").arg(responseIconName(status)));
            painter->drawPixmap(QRect(place.center() - QPoint(7, 7), QSize(16, 16)), icon);
        }
        painter->setBrush(Qt::NoBrush);
    }
    painter->setPen(QColor(34, 34, 34));
    painter->setFont(ui.m14Font());
    painter->drawText(QRect(left, rect.top() + 14, senderWidth, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(ui.m14Font()).elidedText(t.sender, Qt::ElideRight, senderWidth));
    painter->setFont(ui.r14Font());
    painter->drawText(QRect(left, rect.top() + 36, width, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(ui.r14Font()).elidedText(t.subject, Qt::ElideRight, width));
    painter->setPen(ui.t4Color());
    painter->setFont(ui.r12Font());
    const QFontMetrics small(ui.r12Font());
    painter->drawText(QRect(left, rect.top() + 58, width, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(t.time, Qt::ElideRight, width));
    painter->drawText(QRect(left, rect.top() + 78, width, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(t.location, Qt::ElideRight, width));
    painter->restore();
    return true;
}

}  // namespace kvm::calendar
