#include "UI/Calendar/Editor/calendar_editor_drawing.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace kvm {

namespace {

constexpr double kTitleInset = 8;

const QImage& calendarArrow() {
    static const QImage arrow(QStringLiteral(":/images/folder_expand_down_8.png"));
    return arrow;
}

}  // namespace

QRectF KVMCalendarPopUpButton::arrowRect(QSizeF size) {
    return QRectF(size.width() - 24, (size.height() - 12) / 2 - 2, 12, 12);
}

void KVMCalendarPopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The landed button's frame and title; its own arrow gives way to ours.
    const QRectF arrow = arrowRect(QSizeF(size()));
    if (bordered) {
        const QRectF frame = kvmPopUpButtonGeometry(QSizeF(size()), forcePulldown).frame;
        QPainterPath path;
        path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.strokePath(path, QPen(QColor(221, 221, 221), 1));
    }
    const QRectF title(kTitleInset, 0, qMax(0.0, arrow.left() - kTitleInset - 4), height());
    painter.setPen(textColor.isValid() ? textColor : palette().color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, title.width()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(arrow, calendarArrow());
}

KVMCalendarComposeBackgroundView::KVMCalendarComposeBackgroundView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

void KVMCalendarComposeBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, kSeparatorY, width(), kSeparatorHeight), QColor(221, 221, 221));
}

}  // namespace kvm
