#include "UI/Calendar/Invitation/calendar_biz_row_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view_model.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace kvm::calendar {

CalendarBizRowPainter::CalendarBizRowPainter(InvitationServices services) : services_(std::move(services)) {}

const CalendarRowTexts& CalendarBizRowPainter::textsFor(const WANSession& session) {
    const QString key = session.sessionID() + QLatin1Char('\n') + session.bizExtension();
    auto found = texts_.find(key);
    if (found != texts_.end()) return *found;
    KVMCalendarSessionViewModel model(session, services_);
    CalendarRowTexts texts;
    texts.sender = localized(QStringLiteral("mail.calendar.publicSender"));
    texts.subject = model.subject();
    texts.time = QStringLiteral("%1: %2").arg(localized(QStringLiteral("mail.calendar.time")), model.time());
    texts.location = QStringLiteral("%1: %2").arg(localized(QStringLiteral("mail.calendar.location")), model.location());
    return *texts_.insert(key, texts);
}

bool CalendarBizRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const WANSession& session) {
    const CalendarRowTexts& t = textsFor(session);
    const auto& ui = KVMUIConfiguration::shared();
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The list's own selected and hovered looks.
    const QRectF card = QRectF(rect).adjusted(9, 7, -14, -7);
    if (option.state & QStyle::State_Selected) {
        for (int ring = 6; ring >= 1; --ring) {
            QPainterPath glow;
            glow.addRoundedRect(card.adjusted(-ring, -ring, ring, ring), 8 + ring, 8 + ring);
            painter->fillPath(glow, QColor(58, 145, 252, 10 + (6 - ring) * 6));
        }
        QPainterPath path;
        path.addRoundedRect(card, 8, 8);
        painter->fillPath(path, Qt::white);
    } else if (option.state & QStyle::State_MouseOver) {
        QPainterPath path;
        path.addRoundedRect(card, 8, 8);
        painter->fillPath(path, QColor(246, 246, 246));
    }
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
    painter->setPen(QColor(34, 34, 34));
    painter->setFont(ui.m14Font());
    painter->drawText(QRect(left, rect.top() + 14, width, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(ui.m14Font()).elidedText(t.sender, Qt::ElideRight, width));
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
