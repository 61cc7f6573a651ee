#include "UI/Components/Common/kvm_small_views.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

KVMSeperatorLineView::KVMSeperatorLineView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(227, 232, 235));
    setPalette(p);
}

QRectF KVMTextFieldCell::titleRectForBounds(const QRectF& base, double textHeight) {
    const double room = (base.height() - textHeight) / 2;
    return QRectF(base.x(), base.y() + room, base.width(), base.height() - room);
}

void KVMTextFieldCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF title = titleRectForBounds(QRectF(contentsRect()), fontMetrics().height());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(title, (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine, text());
}

bool KVTextView::showsPlaceholder() const { return toPlainText().isEmpty() && !hasFocus(); }

void KVTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (!showsPlaceholder() || placeHolderString.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const double margin = document()->documentMargin();
    painter.drawText(QRectF(margin, margin, viewport()->width() - 2 * margin, viewport()->height() - 2 * margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, placeHolderString);
}

void KVTextView::focusInEvent(QFocusEvent* event) {
    viewport()->update();
    QTextEdit::focusInEvent(event);
}

void KVTextView::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QTextEdit::focusOutEvent(event);
}

QRectF KVMDashBorderView::dashRect() const {
    return QRectF(rect()).adjusted(dashHeight, dashHeight, -dashHeight, -dashHeight);
}

void KVMDashBorderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(dashColor, dashHeight);
    pen.setCapStyle(Qt::FlatCap);
    // Qt counts a dash pattern in line widths.
    pen.setDashPattern({dashWidth / dashHeight, dashWidth / dashHeight});
    pen.setDashOffset(0);
    painter.setPen(pen);
    QPainterPath path;
    path.addRoundedRect(dashRect(), dashCornerRaduis, dashCornerRaduis);
    painter.drawPath(path);
}
