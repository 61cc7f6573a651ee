#include "UI/Components/Common/kvm_popup_button.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPopUpTitleInset = 8;

const QImage& kvmPopUpArrow(bool pulldown) {
    static const QImage down(QStringLiteral(":/images/folder_expand_down_8.png"));
    static const QImage arrow(QStringLiteral(":/images/expand_arrow_12.png"));
    return pulldown ? down : arrow;
}

}  // namespace

KVMPopUpButtonGeometry kvmPopUpButtonGeometry(QSizeF size, bool pulldown) {
    const double w = size.width();
    const double h = size.height();
    KVMPopUpButtonGeometry out;
    out.frame = QRectF(0, (h - 24) / 2, w, 24);
    out.arrow = pulldown ? QRectF(w - 12, (h - 8) / 2, 8, 8) : QRectF(w - 14, (h - 12) / 2 + 1, 12, 12);
    return out;
}

KVMPopUpButton::KVMPopUpButton(QWidget* parent) : QComboBox(parent) {}

void KVMPopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KVMPopUpButtonGeometry g = kvmPopUpButtonGeometry(QSizeF(size()), forcePulldown);
    if (bordered) {
        QPainterPath path;
        path.addRoundedRect(g.frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.strokePath(path, QPen(QColor(221, 221, 221), 1));
    }
    const QRectF arrow = arrowRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(arrow, arrowImage());
    const QRectF titleRect(kPopUpTitleInset, 0, qMax(0.0, arrow.left() - kPopUpTitleInset - 4), height());
    painter.setPen(textColor.isValid() ? textColor : palette().color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, titleRect.width()));
}

QRectF KVMPopUpButton::arrowRect() const { return kvmPopUpButtonGeometry(QSizeF(size()), forcePulldown).arrow; }

const QImage& KVMPopUpButton::arrowImage() const { return kvmPopUpArrow(forcePulldown); }

void KVMCustomPopUpButton::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole button's rectangle, so a partial repaint keeps the arrow
    // at the right edge.
    painter.drawImage(QRectF(width() - 14, 6, 12, 12), kvmPopUpArrow(false));
}
