// A flat button that paints its own rounded background, border, pressed
// and hover colours, and lays its image and title out with separate
// paddings: the gap between image and title is the larger of the image's
// right and the title's left padding, and the content is centred.
// Without a hover colour (border or background) it never shows hovered.
// Every colour starts unset, every padding, radius and width at 0.
// GUI thread.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include "UI/Components/Common/kvm_buttons.h"

// The layout of an image of one size and a title of another inside a
// button `boundsWidth` wide. A padding counts as zero when its content has
// no width. Rectangles are top-down.
struct KVMButton1Layout {
    QSizeF intrinsicSize;
    QRectF imageRect;
    QRectF titleRect;
};
KVMButton1Layout kvmButton1Layout(QSizeF image, QSizeF title, QMarginsF imagePadding, QMarginsF titlePadding,
                                  double boundsWidth);

class KVMButton1 : public QAbstractButton {
    Q_OBJECT

public:
    explicit KVMButton1(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    QColor backgroundColor, highlightColor, highlightBorderColor, textColor, highlightTextColor, hoverTextColor;
    QColor borderColor, hoverBorderColor, hoverBackgroundColor;
    QImage alternateImage;
    QMarginsF titlePadding, imagePadding;  // left, top, right, bottom
    double cornerRadius = 0;
    double borderWidth = 0;
    bool bordered = true;
    bool subpixelAntialiasing = false;

    bool hovered() const { return hovered_; }
    QFont titleFont() const { return kvmButtonTitleFont(font(), subpixelAntialiasing); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    KVMButton1Layout layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage image_;
    bool hovered_ = false;
};
