/*
 * Paints a flat button by hand from the colours and paddings that its public fields hold. Pure
 * arithmetic in kvmButton1Layout places the image and title; layout() feeds it the current image,
 * text and width, and both sizeHint() and paintEvent() read the result. The enter and leave
 * handlers keep the hover flag, while the pressed state is read from isDown() at paint time.
 * Assigning a public field schedules no repaint; setImage() does.
 */
#include "UI/Components/Common/kvm_button1.h"

#include "UI/Components/Common/kvm_buttons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>

KVMButton1Layout kvmButton1Layout(QSizeF image, QSizeF title, QMarginsF imagePadding, QMarginsF titlePadding,
                                  double boundsWidth) {
    // Paddings are dropped before the gap is taken, so a missing piece adds no space: without a
    // title the gap is just the image's right padding.
    if (image.width() == 0) imagePadding = QMarginsF();
    if (title.width() == 0) titlePadding = QMarginsF();
    const double gap = std::max(imagePadding.right(), titlePadding.left());
    const double width = imagePadding.left() + image.width() + gap + title.width() + titlePadding.right();
    const double height = std::max(image.height() + imagePadding.top() + imagePadding.bottom(),
                                   title.height() + titlePadding.top() + titlePadding.bottom());
    // Example: left 8, image 16, gap max(4, 6) = 6, title 50, right 8 give a width of 88; in
    // bounds of 100 the offset is 6, the image starts at 14 and the title at 36. Bounds narrower
    // than the content give a negative offset, so both ends overflow equally.
    const double offset = boundsWidth == width ? 0 : (boundsWidth - width) * 0.5;
    KVMButton1Layout out;
    out.intrinsicSize = QSizeF(width, height);
    out.imageRect = QRectF(offset + imagePadding.left(), imagePadding.top(), image.width(), image.height());
    out.titleRect = QRectF(offset + imagePadding.left() + image.width() + gap, titlePadding.top(), title.width(),
                           title.height());
    return out;
}

KVMButton1::KVMButton1(QWidget* parent) : QAbstractButton(parent) {}

void KVMButton1::setImage(const QImage& image) {
    image_ = image;
    // The size hint depends on the image, so the parent layout has to ask for it again; update()
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

KVMButton1Layout KVMButton1::layout() const {
    // Counts in logical pixels: an image 32 pixels wide with a device pixel ratio of 2 takes 16.
    const QSizeF imageSize = image_.isNull() ? QSizeF(0, 0) : image_.deviceIndependentSize();
    QSizeF titleSize(0, 0);
    if (!text().isEmpty()) {
        const QFontMetricsF metrics(font());
        titleSize = QSizeF(std::ceil(metrics.horizontalAdvance(text())), std::ceil(metrics.height()));
    }
    return kvmButton1Layout(imageSize, titleSize, imagePadding, titlePadding, width());
}

// The intrinsic size does not depend on the width that layout() passes in, so the hint does not
// feed back on the current size.
QSize KVMButton1::sizeHint() const { return layout().intrinsicSize.toSize(); }

void KVMButton1::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Returning before the flag is set means that hoverTextColor alone has no effect.
    if (!hoverBorderColor.isValid() && !hoverBackgroundColor.isValid()) return;
    hovered_ = true;
    update();
}

void KVMButton1::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void KVMButton1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius, cornerRadius);
    const bool pressed = isDown();
    if (bordered) {
        // The values follow the field order of KVMButtonColors. The closing false asks for the
        // fill first and then the border, the branch that honours borderWidth.
        KVMButtonColors colors{backgroundColor, highlightColor, highlightBorderColor, borderColor,
                               hoverBorderColor, hoverBackgroundColor, borderWidth, false};
        kvmDrawButtonBezel(painter, frame, cornerRadius, colors, isEnabled(), pressed, hovered_,
                           kvmSecondarySelectedControlColor());
    } else if (pressed && highlightColor.isValid()) {
        painter.fillPath(path, highlightColor);
    }
    const KVMButton1Layout parts = layout();
    // The alternate image is drawn into the rectangle computed from image_, so it is scaled to
    // that size and the title does not shift on a press.
    const QImage& shown = pressed && !alternateImage.isNull() ? alternateImage : image_;
    if (!shown.isNull()) painter.drawImage(parts.imageRect, shown);
    if (text().isEmpty()) return;
    QColor color;
    // A press outranks hovering. Pressed text falls back from highlightTextColor to textColor to
    // white; the palette is used only when the button is not pressed and no other colour applies.
    if (hovered_ && hoverTextColor.isValid() && !pressed) color = hoverTextColor;
    else if (textColor.isValid() && !pressed) color = textColor;
    else if (pressed) color = highlightTextColor.isValid() ? highlightTextColor : textColor.isValid() ? textColor : Qt::white;
    else color = palette().color(QPalette::ButtonText);
    painter.setPen(color);
    painter.setFont(titleFont());
    // Image and title both keep their paddings from the top edge, so that a
    // button taller than its content keeps them side by side.
    painter.drawText(parts.titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
