/*
 * Draws flat buttons and a tinted check box, and holds the bezel, grey and title font helpers that
 * KVMButton1 also uses. KVMButton passes its colours with its enabled, pressed and hover state to
 * kvmDrawButtonBezel, then picks the title colour separately in its own paintEvent.
 * KVMNonHighlightButton and KVMCircleCheckBox change how their Qt base looks and leave its click
 * handling alone. KVMTrackingMouseButton turns enter and leave events into delegate calls, with a
 * flag that pairs them.
 */
#include "UI/Components/Common/kvm_buttons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <cmath>

void kvmDrawButtonBezel(QPainter& painter, const QRectF& frame, double radius, const KVMButtonColors& c, bool enabled,
                        bool pressed, bool hovered, const QColor& disabledColor) {
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    // Saved and restored so that the antialiasing hint and the pens stay out of the caller's later
    // drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The order of the branches is the precedence, and one branch runs: disabled beats pressed,
    // pressed beats hovered. A press with neither pressed colour set falls through and looks
    // hovered or normal.
    if (!enabled) {
        painter.fillPath(path, disabledColor);
    } else if (pressed && (c.highlightColor.isValid() || c.highlightBorderColor.isValid())) {
        if (c.highlightColor.isValid()) painter.fillPath(path, c.highlightColor);
        if (c.highlightBorderColor.isValid()) painter.strokePath(path, QPen(c.highlightBorderColor, 1));
    } else if (hovered) {
        // A hover border replaces the fill while hovered.
        if (c.hoverBorderColor.isValid()) painter.strokePath(path, QPen(c.hoverBorderColor, 1));
        else if (c.hoverBackgroundColor.isValid()) painter.fillPath(path, c.hoverBackgroundColor);
        else if (c.background.isValid()) painter.fillPath(path, c.background);
    } else if (c.borderBeforeFill) {
        // The stroke is centred on the path, so an opaque fill drawn afterwards hides its inner
        // half. The width here is fixed at 1; borderWidth counts only in the other order.
        if (c.borderColor.isValid()) painter.strokePath(path, QPen(c.borderColor, 1));
        if (c.background.isValid()) painter.fillPath(path, c.background);
    } else {
        if (c.background.isValid()) painter.fillPath(path, c.background);
        // A QPen of width 0 still draws a one-pixel cosmetic line, so a zero width has to be
        // skipped to mean no border.
        if (c.borderColor.isValid() && c.borderWidth > 0) painter.strokePath(path, QPen(c.borderColor, c.borderWidth));
    }
    painter.restore();
}

QColor kvmSecondarySelectedControlColor() { return QColor(232, 232, 232); }

QFont kvmButtonTitleFont(const QFont& font, bool subpixelAntialiasing) {
    if (subpixelAntialiasing) return font;
    QFont smooth = font;
    // The flag is added to the strategy bits already there, so other choices made on the font
    // survive.
    smooth.setStyleStrategy(QFont::StyleStrategy(smooth.styleStrategy() | QFont::NoSubpixelAntialias));
    return smooth;
}

KVMButton::KVMButton(QWidget* parent) : QAbstractButton(parent) {
    colors.background = QColor::fromRgbF(0, 0, 0, 0.3);
    // The pressed fill starts equal to the normal one, so by default a press shows only in the
    // title, whose alpha drops from 0.9 to 0.5.
    colors.highlightColor = colors.background;
    textColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.9f);
    highlightTextColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
}

KVMButton::KVMButton(const QColor& highlight, QWidget* parent) : KVMButton(parent) {
    // The delegated constructor has already run, so its font and other colours stand and only the
    // two pressed colours are replaced.
    colors.highlightColor = highlight;
    highlightTextColor = highlight;
}

QSize KVMButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Text size is rounded up so that a fraction is not cut off: a title 40.3 by 15 with paddings
    // of 10 at the sides and 4 above and below gives 41 + 20 = 61 by 15 + 8 = 23.
    const QSizeF title(std::ceil(metrics.horizontalAdvance(text())), std::ceil(metrics.height()));
    return QSizeF(title.width() + padding.left() + padding.right(), title.height() + padding.top() + padding.bottom())
        .toSize();
}

void KVMButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (!colors.hoverBorderColor.isValid() && !colors.hoverBackgroundColor.isValid()) return;
    hovered_ = true;
    update();
}

void KVMButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void KVMButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool pressed = isDown();
    if (bordered) {
        kvmDrawButtonBezel(painter, QRectF(rect()), cornerRadius, colors, isEnabled(), pressed, hovered_,
                           kvmSecondarySelectedControlColor());
    } else if (pressed && colors.highlightColor.isValid()) {
        // Without a bezel the pressed fill is the only background; the disabled and hovered states
        // paint none.
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(path, colors.highlightColor);
    }
    QColor color = palette().color(QPalette::ButtonText);
    if (hovered_ && hoverTextColor.isValid() && !pressed) color = hoverTextColor;
    else if (textColor.isValid() && !pressed) color = textColor;
    else if (pressed) color = highlightTextColor.isValid() ? highlightTextColor : textColor;
    painter.setPen(color);
    painter.setFont(titleFont());
    // The title is centred in what the padding leaves, so unequal paddings shift it: left 20 and
    // right 0 move it 10 to the right.
    painter.drawText(QRectF(rect()).marginsRemoved(padding), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void KVMNonHighlightButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only this copy of the state, which the style reads, is changed; the button itself still goes
    // down and emits its signals.
    option.state &= ~QStyle::State_Sunken;
    option.state |= QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButton, option);
}

void KVMTrackingMouseButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    // A second enter without a leave between is dropped. The flag is set before the delegate is
    // called, so isEntered() already answers true inside the callback.
    if (entered_) return;
    entered_ = true;
    if (delegate) delegate->mouseDidEntered(this);
}

void KVMTrackingMouseButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    // A leave with no recorded entry is not reported, which keeps the delegate's calls in pairs.
    if (!entered_) return;
    entered_ = false;
    if (delegate) delegate->mouseDidExited(this);
}

QImage KVMCircleCheckBox::imageTintedWithColor(const QImage& image, const QColor& color) {
    if (!color.isValid()) return image;
    // The conversion gives an image of its own to paint on, with an alpha channel, so the caller's
    // image stays unchanged.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceAtop keeps the alpha of the image: under an opaque tint a pixel of alpha 128 takes the
    // colour at alpha 128, and a transparent pixel stays transparent. A translucent tint mixes
    // with the original colours.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

// With a colour set no label is painted, so the hint is the bare picture size and ignores the
// text.
QSize KVMCircleCheckBox::sizeHint() const { return color.isValid() ? QSize(16, 16) : QCheckBox::sizeHint(); }

void KVMCircleCheckBox::paintEvent(QPaintEvent* event) {
    if (!color.isValid()) return QCheckBox::paintEvent(event);
    // The mixed state shows the off image.
    const QImage image(checkState() == Qt::Checked ? QStringLiteral(":/images/folder_checkbox_on.png")
                                                   : QStringLiteral(":/images/folder_checkbox_off.png"));
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched over the whole widget, so a widget that is not square distorts it.
    painter.drawImage(QRectF(rect()), imageTintedWithColor(image, color));
}
