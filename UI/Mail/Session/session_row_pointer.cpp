// The mail list rows' hover and presses: what lies under the pointer (the
// avatar, the read dot, the read-status eye), the tool tips of the date,
// subject, summary and send failure, and the calendar conversation's own
// row with its buttons.
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Mail/Session/session_row_delegate.h"

namespace kvm {

namespace {

// Each holder is a function-local static, built on first use, so a setter called early in start-up
// still finds it. The hooks are shared by the whole program, not kept per delegate, and stay empty
// until set; callers test them before calling.
SessionRowDelegate::CalendarRowPainter& calendarRowPainter() {
    static SessionRowDelegate::CalendarRowPainter painter;
    return painter;
}

SessionRowDelegate::CalendarRowPress& calendarRowPress() {
    static SessionRowDelegate::CalendarRowPress press;
    return press;
}

SessionRowDelegate::CalendarRowToolTip& calendarRowToolTip() {
    static SessionRowDelegate::CalendarRowToolTip tip;
    return tip;
}

}  // namespace

void SessionRowDelegate::setCalendarRowPainter(CalendarRowPainter painter) { calendarRowPainter() = std::move(painter); }
void SessionRowDelegate::setCalendarRowPress(CalendarRowPress press) { calendarRowPress() = std::move(press); }
void SessionRowDelegate::setCalendarRowToolTip(CalendarRowToolTip tip) { calendarRowToolTip() = std::move(tip); }
bool SessionRowDelegate::hasCalendarRowPainter() { return static_cast<bool>(calendarRowPainter()); }

// The checks run left to right: with no hook, or for another kind of row, the record is never
// unpacked as a conversation and the answer is false. Otherwise the hook's own answer is returned.
bool SessionRowDelegate::paintCalendarRow(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QVariant& record) const {
    return calendarRowPainter() && isCalendarSessionRow(record) &&
           calendarRowPainter()(painter, option, record.value<WANSession>());
}

// `rect` and `point` must be in the same coordinates. Group rows are ruled out before the geometry
// and the model are asked for, and the first match wins: avatar, then eye, then dot.
SessionRowDelegate::Hit SessionRowDelegate::hitTest(const QRect& rect, const QModelIndex& index,
                                                     const QPoint& point) const {
    if (!rect.contains(point) || isSessionGroupRow(index.data(objectRole_))) return Hit::None;
    const Geometry g = geometry(rect, index);
    if (g.avatar.contains(point)) return Hit::Avatar;
    for (const auto& [icon, square] : g.icons) {
        if (icon == Icon::ReadStatus && square.contains(point)) return Hit::ReadStatus;
    }
    // The dot is small: a few points around it count.
    const bool failing = modelFor(index)->answers().shouldShowSendError;
    // A dot 6 wide takes presses over 14, 4 more on each side. The avatar and the eye were tested
    // first, so this margin takes no point from them. A row with a send error has no dot to press.
    if (!failing && g.dot.adjusted(-4, -4, 4, 4).contains(point)) return Hit::ReadDot;
    return Hit::None;
}

QString SessionRowDelegate::toolTipAt(const QRect& rect, const QModelIndex& index, const QPoint& point) const {
    const QVariant record = index.data(objectRole_);
    if (isSessionGroupRow(record)) return {};
    // The calendar tip also needs the calendar painter, since its places belong to that painter's
    // drawing. Its answer is final, even when empty: the ordinary tips below are not tried.
    if (calendarRowToolTip() && isCalendarSessionRow(record) && hasCalendarRowPainter())
        return calendarRowToolTip()(rect, record.value<WANSession>(), point);
    const Geometry g = geometry(rect, index);
    const SessionRowAnswers& a = modelFor(index)->answers();
    // The failure mark counts only while the error is shown; otherwise its rectangle is passed
    // over and the texts are tried.
    if (a.shouldShowSendError && g.failIndicator.contains(point)) return a.sendErrorDesc;
    if (g.date.contains(point)) return date::normalDesc(a.sendDate);
    if (g.subject.contains(point)) return a.subject;
    if (g.summary.contains(point)) return a.brief;
    return {};
}

bool SessionRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = toolTipAt(option.rect, index, event->pos());
    if (text.isEmpty()) {
        // An empty text takes down a tip left from the spot before. Returning true keeps the base
        // class from showing a tip of its own.
        QToolTip::hideText();
        return true;
    }
    // Mail texts are shown as written, never as markup.
    QToolTip::showText(event->globalPos(), QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()), view);
    return true;
}

bool SessionRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The calendar hook is asked before the hit test, so its buttons win over the avatar and
        // the dot. When it returns false, the press goes on to the test below.
        if (mouse->button() == Qt::LeftButton && calendarRowPress()) {
            const QVariant record = index.data(objectRole_);
            if (isCalendarSessionRow(record) &&
                calendarRowPress()(option, record.value<WANSession>(), mouse->position().toPoint())) {
                return true;
            }
        }
        if (mouse->button() == Qt::LeftButton) {
            switch (hitTest(option.rect, index, mouse->position().toPoint())) {
                case Hit::Avatar: emit avatarPressed(index); return true;
                case Hit::ReadDot: emit readDotPressed(index); return true;
                // A press on the eye or on plain row space emits nothing here and goes on to the
                // base class.
                default: break;
            }
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onEye = hitTest(option.rect, index, mouse->position().toPoint()) == Hit::ReadStatus;
        const QPersistentModelIndex here(index);
        // Entering is reported once, however many moves follow on the same eye. Going straight
        // from row 3's eye to row 5's emits (3, false) and then (5, true), so listeners never have
        // two eyes entered.
        if (onEye && hoveredEye_ != here) {
            if (hoveredEye_.isValid()) emit readStatusHovered(hoveredEye_, false);
            hoveredEye_ = here;
            emit readStatusHovered(index, true);
        } else if (!onEye && hoveredEye_.isValid() && hoveredEye_ == here) {
            hoveredEye_ = QPersistentModelIndex();
            emit readStatusHovered(index, false);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SessionRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the list leaves the eye too.
    if (event->type() == QEvent::Leave && hoveredEye_.isValid()) {
        const QModelIndex left = hoveredEye_;
        // The index is copied and the member cleared before the signal, so a slot that comes back
        // here finds no eye hovered. A persistent index turns invalid when its row is removed, and
        // then no leave is sent.
        hoveredEye_ = QPersistentModelIndex();
        emit readStatusHovered(left, false);
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace kvm
