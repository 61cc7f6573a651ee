#include "UI/Components/Common/kvm_table_row_view.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

KVMTableRowView::KVMTableRowView(const QColor& color, double insetValue, double radiusValue, int type)
    : selectionColor(color), inset(insetValue), radius(radiusValue), separatorType(type),
      sepratorInset(28, 0, 0, 0) {}

KVMTableRowView::KVMTableRowView(const QColor& color, const QMarginsF& edge, double radiusValue, int type)
    : selectionColor(color), edgeInset(edge), radius(radiusValue), separatorType(type), sepratorInset(28, 0, 0, 0) {}

QRectF KVMTableRowView::separateTopLineRect(const QRectF& b) const {
    return QRectF(b.x() + sepratorInset.left(), b.y(), b.width() - sepratorInset.left() - sepratorInset.right(), 0.5);
}

QRectF KVMTableRowView::separateMiddleLineRect(const QRectF& b) const {
    return QRectF(b.x() + sepratorInset.left(), b.y() + b.height() * 0.5,
                  b.width() - sepratorInset.left() - sepratorInset.right(), 0.5);
}

QRectF KVMTableRowView::separateBottomLineRect(const QRectF& b) const {
    return QRectF(b.x() + sepratorInset.left(), b.y() + b.height() - 0.5,
                  b.width() - sepratorInset.left() - sepratorInset.right(), 0.5);
}

QRectF KVMTableRowView::selectionRect(const QRectF& b) const {
    if (inset != 0) return b.adjusted(inset, inset, -inset, -inset);
    // Relative to the row's own rectangle, wherever the delegate paints it.
    return QRectF(b.x() + edgeInset.left(), b.y() + edgeInset.top(), b.width() - edgeInset.left() - edgeInset.right(),
                  b.height() - edgeInset.top() - edgeInset.bottom());
}

void KVMTableRowView::drawBackground(QPainter& painter, const QRectF& bounds, const QRectF& dirty) const {
    if (normalColor.isValid()) painter.fillRect(dirty, normalColor);
    // Half-pixel lines vanish or jump a row unless blended.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (separatorType & Top) painter.fillRect(separateTopLineRect(bounds), separatorColor1);
    if (separatorType & Middle) painter.fillRect(separateMiddleLineRect(bounds), separatorColor1);
    if (separatorType & Bottom) painter.fillRect(separateBottomLineRect(bounds), separatorColor1);
    painter.restore();
}

bool KVMTableRowView::drawSelection(QPainter& painter, const QRectF& bounds, bool highlightNone) const {
    if (highlightNone) return true;
    if (!selectionColor.isValid()) return false;
    drawDraggingDestinationFeedback(painter, bounds);
    return true;
}

void KVMTableRowView::drawDraggingDestinationFeedback(QPainter& painter, const QRectF& bounds) const {
    if (!selectionColor.isValid()) return;
    QPainterPath path;
    path.addRoundedRect(selectionRect(bounds), radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, selectionColor);
    painter.strokePath(path, QPen(selectionColor, 1));
    painter.restore();
}

KVMTableView::KVMTableView(QWidget* parent) : QTableView(parent) { viewport()->installEventFilter(this); }

bool KVMTableView::validateProposedFirstResponder(QWidget* proposed, QEvent* event) const {
    if (approver && approver(proposed, event)) return true;
    return proposed && (proposed->focusPolicy() & Qt::ClickFocus);
}

void KVMTableView::enableScroll(bool on) {
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
}

bool KVMTableView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        // Row widgets and theirs are watched for the clicks that focus them.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
        return false;
    }
    if (watched != viewport() && watched->isWidgetType() && event->type() == QEvent::MouseButtonPress) {
        auto* widget = static_cast<QWidget*>(watched);
        if (!validateProposedFirstResponder(widget, event)) return true;
        if (!(widget->focusPolicy() & Qt::ClickFocus)) widget->setFocus(Qt::MouseFocusReason);
    }
    return QTableView::eventFilter(watched, event);
}
